"""The editor's figures: its start-up against the test window's (both from the start of the
process to the first painted frame, alternating, on the offscreen screen of bench.py), and the
time from a keypress to the fault marks on a 70-question bank. Medians and 95th percentiles.

    python3 bench/editor_bench.py --build BUILD [--runs N]
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  the start-up measurement and its TEST folder


def p95(values):
    ordered = sorted(values)
    return ordered[int(0.95 * (len(ordered) - 1))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=21)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    options.source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    options.work = os.path.join(options.build, "bench-work")
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                       QT_QPA_OFFSCREEN_CONFIG=bench.json.dumps(bench.SCREEN))
    folder, programs = bench.start_up_programs(options)
    editor_work = os.path.join(options.work, "editor")
    programs = {"test window": programs["kvizbor"],
                "editor": [os.path.join(options.build, "bench", "kvizbor-bench-editor-startup"),
                           editor_work]}
    times = {name: [] for name in programs}
    for round_number in range(options.runs + 1):
        order = list(programs) if round_number % 2 else list(reversed(programs))
        for name in order:
            seconds, _ = bench.start_once(programs[name], folder, environment)
            if round_number > 0:
                times[name].append(seconds * 1e6)
    for name, values in times.items():
        print(f"start-up to the first frame, {name}: median {statistics.median(values):.0f} µs, "
              f"p95 {p95(values):.0f} µs ({len(values)} runs)")
    ratio = statistics.median(times["editor"]) / statistics.median(times["test window"])
    print(f"editor / test window (medians): {ratio:.2f}")
    marks = bench.subprocess.run([os.path.join(options.build, "bench", "kvizbor-bench-editor-marks")],
                                 env=environment, capture_output=True, text=True, check=True)
    print(marks.stdout.strip())


if __name__ == "__main__":
    main()
