#!/usr/bin/env python3
"""kvizbor-report over the results of a large school: ATTEMPTS attempts of a 70-question test in 30
files (the three separators in turn), read and reported by the real program, timed as a whole
process (wall time, processor time and peak resident memory from wait4), median of the runs. Also the same
attempts with an argument after every question (files several times larger, the same memory),
a tenth of them (memory grows with the attempts), and the archive (--db) stored once.

Then the report against its floor, kvizbor-bench-report-floor (the same figures from the same
bytes in plain C++), at ATTEMPTS and ten times as many: the two programs alternate, each round
gives a ratio, and the table shows the medians of the times, the median and p95 of the ratios
and the peak memory of each.

    bench/report_bench.py --build build-bench [--attempts 10000] [--runs 5]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def folder_size(path):
    return sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))


def timed(command):
    # The standard error into a file, not a pipe: a pipe read only after the end would stop a
    # process that writes more than it holds.
    with tempfile.TemporaryFile() as error_file:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=error_file)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        error_file.seek(0)
        errors = error_file.read().decode(errors="replace")
    if process.returncode != 0 or errors:
        raise SystemExit(f"{command}: {process.returncode} {errors[:2000]}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(share * (len(ordered) - 1)))]


def files_of(generator, work, attempts, argument):
    files = os.path.join(work, f"{attempts}-{argument}")
    if not os.path.isdir(files):
        os.makedirs(files)
        subprocess.run([generator, files, str(attempts), "30", str(argument)], check=True)
    return files


def against_floor(tool, floor, generator, work, sizes, runs):
    print()
    print("| attempts | report, s | floor, s | ratio, median | ratio, p95 | report memory, MiB | floor memory, MiB |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for attempts in sizes:
        files = files_of(generator, work, attempts, 0)
        report, reference, ratios, report_memory, reference_memory = [], [], [], [], []
        for run in range(runs):
            elapsed, _, peak = timed([tool, files, "-o", os.path.join(work, "out")])
            floor_elapsed, _, floor_peak = timed([floor, files])
            report.append(elapsed)
            reference.append(floor_elapsed)
            ratios.append(elapsed / floor_elapsed)
            report_memory.append(peak / 1024)
            reference_memory.append(floor_peak / 1024)
        print(f"| {attempts} | {statistics.median(report):.3f} | {statistics.median(reference):.3f} | "
              f"{statistics.median(ratios):.2f} | {percentile(ratios, 0.95):.2f} | "
              f"{statistics.median(report_memory):.0f} | {statistics.median(reference_memory):.0f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--attempts", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    tool = os.path.join(options.build, "tools", "kvizbor-report", "kvizbor-report")
    generator = os.path.join(options.build, "bench", "kvizbor-bench-report-files")
    floor = os.path.join(options.build, "bench", "kvizbor-bench-report-floor")
    work = os.path.join(options.build, "bench-work", "report")
    shutil.rmtree(work, ignore_errors=True)

    cases = [("attempts of 70 questions", options.attempts, 0, False),
             ("the same, an argument of 200 characters after every question", options.attempts, 200, False),
             ("a tenth of the attempts", options.attempts // 10, 0, False),
             ("the attempts stored in a new archive (--db)", options.attempts, 0, True)]
    print(f"| case | attempts | files, MB | time, s | processor time, s | peak memory, MiB |")
    print("|---|---:|---:|---:|---:|---:|")
    for label, attempts, argument, archive in cases:
        files = files_of(generator, work, attempts, argument)
        times, processor, memory = [], [], []
        for run in range(options.runs if not archive else 1):
            out = os.path.join(work, "out")
            command = [tool, files, "-o", out]
            if archive:
                database = os.path.join(work, "archive.db")
                if os.path.exists(database):
                    os.remove(database)
                command += ["--db", database]
            elapsed, cpu, peak = timed(command)
            times.append(elapsed)
            processor.append(cpu)
            memory.append(peak / 1024)
        print(f"| {label} | {attempts} | {folder_size(files) / 1e6:.1f} | {statistics.median(times):.2f} | "
              f"{statistics.median(processor):.2f} | {statistics.median(memory):.0f} |")

    against_floor(tool, floor, generator, work, [options.attempts, 10 * options.attempts], options.runs)


main()
