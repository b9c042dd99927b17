#!/usr/bin/python3
"""Reads the built kvizbor-lab as a screen reader does: the program on an X server with a window
manager (openbox) over the lesson fixture's archive, read through the accessibility bus (AT-SPI)
with pyatspi and used from the keyboard alone (xdotool). Run under xvfb-run and dbus-run-session.
Exits 77 (skipped) only when the accessibility bus cannot start."""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import atspi_run  # noqa: E402  the screen-reader helpers of the test window's check
from atspi_run import (Failure, run, start_accessibility_bus, start_read_program,  # noqa: E402
                       start_window_manager, wait_for)
from x_session import ahead_of_the_load, end_processes  # noqa: E402

MACHINES = "Машините на урока"
TAMPERING = "Намеса във файловете с резултати: 1"


def cells(table, row):
    return [table.getAccessibleAt(row, c).name for c in range(table.nColumns)]


def read_the_view(reader, program):
    machines = reader.must_find("table", MACHINES).queryTable()
    wait_for("the four machines of the lesson", lambda: machines.nRows == 4)
    headers = [machines.getColumnHeader(c).name for c in range(machines.nColumns)]
    if headers[:6] != ["Машина", "Клас", "№", "Ученик", "Регистриран", "Състояние"]:
        raise Failure(f"column titles {headers}")
    rows = {cells(machines, r)[0]: cells(machines, r) for r in range(machines.nRows)}
    state = headers.index("Състояние")
    for machine, wanted in (("pc-1", "завършил"), ("pc-2", "работи"), ("pc-3", "прекъснат")):
        if rows[machine][state] != wanted:
            raise Failure(f"{machine} reads {rows[machine]}, not {wanted!r}")
    if not rows["pc-10"][-1].startswith("няма връзка от "):
        raise Failure(f"the silent machine reads {rows['pc-10']}")

    def focus_in(name):
        focus = reader.focus()
        while focus is not None and focus.getRoleName() != "table":
            focus = focus.parent
        return focus is not None and focus.name == name

    for keys, name in (("alt+2", TAMPERING), ("alt+1", MACHINES), ("Tab", TAMPERING)):
        run("xdotool", "key", keys)
        wait_for(f"the focus in {name!r} after {keys}", lambda: focus_in(name))
    run("xdotool", "key", "ctrl+q")
    if program.wait(timeout=60) != 0:
        raise Failure(f"kvizbor-lab ended with {program.returncode}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lab", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--bus-launcher", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    ahead_of_the_load()
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("no DISPLAY or session bus: run this under xvfb-run and dbus-run-session")
    subprocess.run(["rm", "-rf", args.work], check=True)
    runtime = os.path.join(args.work, "runtime")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(args.shots, exist_ok=True)
    archive = os.path.join(args.work, "archive.sqlite")
    run(args.fixture, archive)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    children = []
    try:
        start_window_manager(args.work, env, children)
        bus = start_accessibility_bus(args.bus_launcher)
        if bus is None:
            print("lab_atspi: skipped: no accessibility bus in this session", file=sys.stderr)
            return atspi_run.SKIPPED
        children.append(bus)
        reader, program = start_read_program([args.lab, "--db", archive], None, env, children)
        read_the_view(reader, program)
    except (Failure, subprocess.TimeoutExpired) as failure:
        shot = os.path.join(args.shots, "lab-atspi-failure.png")
        subprocess.run(["import", "-window", "root", shot], capture_output=True, timeout=30)
        print(f"last screen: {shot}", file=sys.stderr)
        sys.exit(f"lab_atspi: {failure}")
    finally:
        end_processes(children)
    print("lab_atspi: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
