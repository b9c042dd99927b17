#!/usr/bin/env python3
"""Runs every benchmark of kvizbor side by side with its reference and prints each figure as a
ratio against it (medians of several runs). bench/run.sh builds the programs and calls this.

  start-up    kvizbor-bench-startup (the program's own start-up) against kvizbor-bench-bare --text
              (the fair reference: a bare Qt window with a menu bar and 50 text children, shown
              maximised) and kvizbor-bench-bare (the same window without any text), all to their
              first painted frame, as whole processes, in turn; peak memory is the children's
              maximum resident set size
  handlers    kvizbor-bench-handlers (Google Benchmark) against the 2 ms an event handler may take,
              the 16 ms of one frame for the penalty flash, a bare write and fdatasync of as many
              bytes for the records, and the start-up budget (0.1 x the fair reference's start-up)
              for loading a bank

  --profile   instead of timing: each start-up once under valgrind --tool=callgrind, whose
              instruction counts hold under any load, and where they go, step by step
  --start-ups the start-ups only
  --load      the handlers only, under full load: a CPU burner on every processor and a writer
              that keeps the disk's cache busy, as a build does; prints the median and the 95th
              percentile of single calls against each budget

usage: bench.py --build DIR [--runs N] [--repetitions N] [--screen WxH] [--start-ups | --profile | --load]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

def screen_of(size):
    width, height = (int(n) for n in size.split("x"))
    return {"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": width, "height": height,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
HANDLER_TARGET_US = 2000.0
FRAME_US = 16000.0
RECORDS_UNDER_LOAD_US = 10000.0  # four syncs on a loaded disk
FAIR_LIMIT = 1.1


def start_once(command, folder, environment):
    """Seconds from the start of the process to its first painted frame and to its end (it leaves
    right after that frame), and its peak memory in KiB."""
    lock = os.path.join(folder, "ZX_TEMA5.0AS")
    if os.path.exists(lock):
        os.remove(lock)  # the run before left it empty, as a killed run does
    started = time.monotonic()
    child = subprocess.Popen(command, cwd=folder, env=environment, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    line = child.stdout.readline().decode()
    _, status, usage = os.wait4(child.pid, 0)
    ended = time.monotonic()
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stdout.close()
    if not line.startswith("first-frame ") or child.returncode != 0:
        sys.exit(f"{' '.join(command)} did not report its first frame (status {child.returncode}, {line!r})")
    return float(line.split()[1]) - started, ended - started, usage.ru_maxrss


def start_up_programs(options):
    """The TEST folder of the start-ups, made afresh, and the programs compared."""
    folder = os.path.join(options.work, "startup", "TEST")
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    os.makedirs(folder)
    settings = os.path.join(options.source, "tools", "kvizbor-cfg", "examples", "demo.settings")
    subprocess.run([os.path.join(options.build, "tools", "kvizbor-cfg", "kvizbor-cfg"), "write", settings,
                    os.path.join(folder, "ZX_TEMA5.CFG")], check=True)
    bare = os.path.join(options.build, "bench", "kvizbor-bench-bare")
    programs = {"fair": [bare, "--text"], "bare": [bare],
                "kvizbor": [os.path.join(options.build, "bench", "kvizbor-bench-startup")]}
    return folder, programs


def start_up(options, environment):
    folder, programs = start_up_programs(options)
    times = {name: [] for name in programs}
    whole = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    for round_number in range(options.runs + 1):
        shift = round_number % len(programs)
        order = list(programs)[shift:] + list(programs)[:shift]
        for name in order:
            seconds, process_seconds, peak = start_once(programs[name], folder, environment)
            if round_number > 0:  # the first round only warms the caches
                times[name].append(seconds * 1e6)
                whole[name].append(process_seconds * 1e6)
                memory[name].append(peak)
    return ({name: statistics.median(values) for name, values in times.items()},
            {name: statistics.median(values) for name, values in whole.items()},
            {name: statistics.median(values) for name, values in memory.items()})


# Steps of a start-up by the functions that run them; instructions include what they call.
# "rest of main" is what main spends outside the other steps of main.
STEPS = [
    ("the whole process", None),
    ("main", "main"),
    ("  QApplication, building the window", "rest of main"),
    ("  load_bank (the compiled-in bank)", "kvizbor::Program::load_bank"),
    ("  Form_Load", "kvizbor::Test_Nach::Form_Load"),
    ("  show_maximised / showMaximized", "QWidget::showMaximized"),
    ("  the event loop to the first frame", "QApplication::exec"),
    ("    Resize", "kvizbor::Test_Nach::Resize"),
    ("    painting the first frame", "QWidgetRepaintManager::paintAndFlush"),
    ("across the steps:", ""),
    ("  fontconfig: the font list", "QFontconfigDatabase::populateFontDatabase"),
    ("  fontconfig: reading its configuration", "FcConfigParseAndLoad"),
    ("  fontconfig: fallbacks of a missing face", "QFontconfigDatabase::fallbacksForFamily"),
    ("  fontconfig: rendering settings of faces", "QFontconfigDatabase::setupFontEngine"),
    ("  laying text out", "QTextLine::layout_helper"),
    ("  rendering glyphs", "QFontEngineFT::loadGlyph"),
]


def profile_once(command, folder, environment, out):
    lock = os.path.join(folder, "ZX_TEMA5.0AS")
    if os.path.exists(lock):
        os.remove(lock)
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command, cwd=folder,
                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                            capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in report.splitlines():
        found = re.match(r"^\s*([\d,]+) (?:\([^)]*\))?\s*(\S.*?):(.*?)(?: \[.*\])?$", line)
        if found is None:
            continue
        name = found.group(3).split("(")[0].split("'")[0]  # no arguments, no recursion mark
        if name:
            counts[name] = max(counts.get(name, 0), int(found.group(1).replace(",", "")))
    total = re.search(r"^\s*([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", report, re.M)
    counts[None] = int(total.group(1).replace(",", ""))
    return counts


def profile(options, environment):
    if shutil.which("valgrind") is None:
        sys.exit("--profile needs valgrind (apt-get install valgrind)")
    folder, programs = start_up_programs(options)
    counts = {name: profile_once(command, folder, environment, os.path.join(options.work, f"callgrind.{name}"))
              for name, command in programs.items()}
    main_steps = [function for _, function in STEPS[STEPS.index(("main", "main")) + 2:] if function][:4]
    for program in counts.values():
        program["rest of main"] = program["main"] - sum(program.get(f, 0) for f in main_steps)
    print("instructions (millions) of one start-up to the first frame, valgrind --tool=callgrind")
    print(f"{'step':42} {'kvizbor':>9} {'menu + 50':>9} {'bare':>9}")
    for label, function in STEPS:
        if function == "":
            print(label)
            continue
        cells = [counts[name].get(function) for name in ("kvizbor", "fair", "bare")]
        print(f"{label:42} " + " ".join(f"{c / 1e6:9.1f}" if c else f"{'-':>9}" for c in cells))
    ratio = counts["kvizbor"][None] / counts["fair"][None]
    print(f"the whole process against the fair reference: {ratio:.3f}")
    print(f"call graphs: {os.path.join(options.work, 'callgrind.*')} (callgrind_annotate --tree=calling)")


def handlers(options, environment):
    program = os.path.join(options.build, "bench", "kvizbor-bench-handlers")
    run = subprocess.run([program, f"--benchmark_repetitions={options.repetitions}",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
                         + options.handler_arguments,
                         cwd=options.work, env=environment, capture_output=True, check=True)
    medians = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("error_occurred"):
            sys.exit(f"{entry['name']}: {entry.get('error_message')}")
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[entry["time_unit"]]
            medians[entry["run_name"].split("/iterations")[0]] = entry["real_time"] * scale
    return medians


# The other work of a loaded machine besides the burners: files written and deleted again, as a
# build does, so that the kernel writes its cache back while the handlers sync.
OTHER_WORK = """
import os, sys, time
block = os.urandom(1 << 20)
while True:
    for n in range(8):
        with open(os.path.join(sys.argv[1], f"other.{n}"), "wb") as f:
            f.write(block)
    for n in range(8):
        os.remove(os.path.join(sys.argv[1], f"other.{n}"))
    time.sleep(0.05)
"""


def percentile(values, fraction):
    """The nearest-rank percentile of values."""
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, round(fraction * len(ordered)) - 1))]


def under_load(options, environment):
    calls = os.path.join(options.work, "calls.txt")
    if os.path.exists(calls):
        os.remove(calls)
    other = os.path.join(options.work, "other-work")
    os.makedirs(other, exist_ok=True)
    load = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(len(os.sched_getaffinity(0)))]
    load.append(subprocess.Popen([sys.executable, "-c", OTHER_WORK, other]))
    try:
        time.sleep(5)  # the load average climbs
        before = os.getloadavg()[0]
        handlers(options, dict(environment, KVIZBOR_BENCH_CALLS=calls))
        after = os.getloadavg()[0]
    finally:
        for process in load:
            process.kill()
            process.wait()
    times = {}
    with open(calls) as lines:
        for line in lines:
            name, microseconds = line.split()
            times.setdefault(name, []).append(float(microseconds))
    budgets = [("Resize", HANDLER_TARGET_US), ("Timer1_Timer", HANDLER_TARGET_US),
               ("Next_Question/picture:0", HANDLER_TARGET_US),
               ("Next_Question/picture:1", HANDLER_TARGET_US), ("Penalty_Flash", FRAME_US),
               ("Write_Results_Records", RECORDS_UNDER_LOAD_US), ("Append_And_Sync", None)]
    print(f"under full load ({len(load) - 1} burners and a writer; load average {before:.1f} to {after:.1f}): "
          f"single calls of {options.repetitions} repetitions, times in µs")
    print(f"{'handler':26} {'calls':>6} {'median':>9} {'p95':>9} {'worst':>9} {'budget':>9}  p95 < budget")
    for name, budget in budgets:
        values = times[name]
        p95 = percentile(values, 0.95)
        verdict = "" if budget is None else ("holds" if p95 < budget else "DOES NOT HOLD")
        print(f"{name:26} {len(values):6} {statistics.median(values):9.1f} {p95:9.1f} {max(values):9.1f} "
              f"{budget or 0:9.0f}  {verdict}")


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} processors (nproc {len(os.sched_getaffinity(0))}), {model}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=15, help="start-ups of each program")
    parser.add_argument("--repetitions", type=int, default=9, help="repetitions of each handler benchmark")
    parser.add_argument("--profile", action="store_true", help="count instructions of the start-ups instead")
    parser.add_argument("--start-ups", action="store_true", help="the start-ups only, not the handlers")
    parser.add_argument("--screen", default="1920x1080", help="the offscreen screen, WIDTHxHEIGHT")
    parser.add_argument("--load", action="store_true", help="the handlers under full load, p95 of single calls")
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    options.source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    options.work = os.path.join(options.build, "bench-work")
    os.makedirs(options.work, exist_ok=True)
    screen = os.path.join(options.work, "screen.json")
    with open(screen, "w") as f:
        json.dump(screen_of(options.screen), f)
    environment = dict(os.environ, QT_QPA_PLATFORM=f"offscreen:configfile={screen}")

    print(f"machine: {machine()}; offscreen screen {options.screen} at 96 dpi")
    if options.profile:
        return profile(options, environment)
    # Under load every call counts, so the timed ones are not thinned out by aggregates.
    options.handler_arguments = ["--benchmark_filter=^(Resize|Timer1|Next|Penalty|Write|Append)"] if options.load else []
    if options.load:
        return under_load(options, environment)
    startup_us, process_us, peak_kib = start_up(options, environment)
    if options.start_ups:
        for name, label in (("fair", "menu + 50 texts"), ("bare", "bare, no text")):
            print(f"against {label}: first frame {startup_us['kvizbor'] / startup_us[name]:.3f} "
                  f"({startup_us['kvizbor']:.0f} / {startup_us[name]:.0f} µs), whole process "
                  f"{process_us['kvizbor'] / process_us[name]:.3f} ({process_us['kvizbor']:.0f} / "
                  f"{process_us[name]:.0f} µs), peak memory {peak_kib['kvizbor'] / peak_kib[name]:.3f} "
                  f"({peak_kib['kvizbor']:.0f} / {peak_kib[name]:.0f} KiB)")
        return None
    medians = handlers(options, environment)
    budget = (FAIR_LIMIT - 1) * startup_us["fair"]

    # figure, measured, reference, what the reference is, highest ratio that meets the target
    rows = [
        ("start-up to the first frame", startup_us["kvizbor"], startup_us["fair"], "menu + 50 texts", FAIR_LIMIT),
        ("start-up, the whole process", process_us["kvizbor"], process_us["fair"], "menu + 50 texts", FAIR_LIMIT),
        ("peak memory (KiB)", peak_kib["kvizbor"], peak_kib["fair"], "menu + 50 texts", FAIR_LIMIT),
        ("start-up to the first frame", startup_us["kvizbor"], startup_us["bare"], "bare, no text", None),
        ("peak memory (KiB)", peak_kib["kvizbor"], peak_kib["bare"], "bare, no text", None),
        ("Resize, the whole window", medians["Resize"], HANDLER_TARGET_US, "2 ms", 1.0),
        ("Timer1_Timer, one tick", medians["Timer1_Timer"], HANDLER_TARGET_US, "2 ms", 1.0),
        ("Next_Question, no picture", medians["Next_Question/picture:0"], HANDLER_TARGET_US, "2 ms", 1.0),
        ("Next_Question, with picture", medians["Next_Question/picture:1"], HANDLER_TARGET_US, "2 ms", 1.0),
        ("penalty flash (first second)", medians["Penalty_Flash"], FRAME_US, "16 ms", 1.0),
        ("Write_Results_Records, 70 q.", medians["Write_Results_Records"], HANDLER_TARGET_US, "2 ms", 1.0),
        ("Write_Results_Records, 70 q.", medians["Write_Results_Records"], medians["Append_And_Sync"],
         "write+fdatasync", None),
        ("load_bank, 70 questions", medians["Load_Bank/seventy"], budget, "start-up budget", 1.0),
        ("load_bank, shipped (compiled in)", medians["Load_Bank/shipped"], budget, "start-up budget", 1.0),
    ]
    print(f"medians of {options.runs} start-ups and {options.repetitions} handler repetitions; times in µs")
    print(f"{'figure':34} {'measured':>10} {'reference':>10}  {'(reference)':17} {'ratio':>6}  target")
    for name, measured, reference, label, limit in rows:
        ratio = measured / reference
        verdict = "" if limit is None else (f"<= {limit:g}: " + ("holds" if ratio <= limit else "DOES NOT HOLD"))
        print(f"{name:34} {measured:10.1f} {reference:10.1f}  {label:17} {ratio:6.3f}  {verdict}")
    print("start-up budget = 0.1 x the fair reference's start-up, what the program may add to it in all")


if __name__ == "__main__":
    main()
