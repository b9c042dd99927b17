#!/usr/bin/env python3
"""Starts the built kvizbor-lab on an X server of its own (run under xvfb-run) over the lesson
fixture's archive, takes a screenshot of it (kept for a person to look at), moves between its
lists with the keys a teacher would use and ends it with Ctrl+Q."""
import argparse
import os
import shutil
import subprocess
import sys

from x_session import Failure, run, wait_for

TITLE = "изгледът на урока"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lab", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    os.makedirs(args.shots, exist_ok=True)
    archive = os.path.join(args.work, "archive.sqlite")
    run(args.fixture, archive)
    runtime = os.path.join(args.work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    with open(os.path.join(args.work, "stderr.txt"), "w") as stderr:
        lab = subprocess.Popen([args.lab, "--db", archive], env=env, stderr=stderr)
    try:
        def window():
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                                  capture_output=True, text=True, timeout=20)
            return done.stdout.split()[:1]
        [wid] = wait_for("the kvizbor-lab window", window)
        shot = os.path.join(args.shots, "lab-view.png")
        # The first read fills the table before the window is shown; give it one paint.
        wait_for("a painted window", lambda: colours(shot) > 8)
        # Real key presses (XTEST) to the focused window: Qt ignores keys sent to a window.
        run("xdotool", "windowfocus", "--sync", wid)
        run("xdotool", "key", "alt+2", "F5", "alt+1")
        run("xdotool", "key", "ctrl+q")
        status = lab.wait(timeout=30)
        if status != 0:
            raise Failure(f"kvizbor-lab ended with {status}")
        print(f"screenshot: {shot}")
    finally:
        if lab.poll() is None:
            lab.kill()
            lab.wait()


def colours(shot):
    """The number of colours of a fresh screenshot: a window with text has many."""
    run("import", "-window", "root", shot)
    return int(run("identify", "-format", "%k", shot))


if __name__ == "__main__":
    try:
        main()
    except Failure as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)
