#!/usr/bin/env python3
"""The archive with a large school's results: ATTEMPTS attempts of a 70-question test in 30 files,
made by kvizbor-bench-report-files with the program's own writer. Timed as whole processes (wall
time, median and 95th percentile of the runs; peak resident memory from wait4):

  - the plain report from the files, the reference;
  - the first store of the files in a new SQLite archive (kvizbor-report FILES --db), against the
    plain report;
  - the same into PostgreSQL 15 (a server of the benchmark's own, over its Unix socket);
  - the report from the PostgreSQL archive alone, against the report from the files.

    bench/archive_bench.py --build build-bench [--attempts 100000] [--runs 5]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from pg_server import Pg_Server  # noqa: E402


def timed(command):
    with tempfile.TemporaryFile() as error_file:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=error_file)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        error_file.seek(0)
        errors = error_file.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0 or errors:
        raise SystemExit(f"{command}: {status} {errors[:2000]}")
    return elapsed, usage.ru_maxrss / 1024


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def measure(runs, command, before=None):
    times, memory = [], []
    for _ in range(runs):
        if before:
            before()
        elapsed, peak = timed(command)
        times.append(elapsed)
        memory.append(peak)
    return statistics.median(times), percentile(times, 95), max(memory)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--attempts", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    tool = os.path.join(build, "tools", "kvizbor-report", "kvizbor-report")
    generator = os.path.join(build, "bench", "kvizbor-bench-report-files")
    work = os.path.join(build, "bench-work", "archive")
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    subprocess.run([generator, files, str(options.attempts), "30", "0"], check=True)
    out = os.path.join(work, "out")
    sqlite = os.path.join(work, "archive.sqlite")

    def new_sqlite():
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(sqlite + suffix):
                os.remove(sqlite + suffix)

    rows = [("report from the files (reference)", measure(options.runs, [tool, files, "-o", out]))]
    rows.append(("first store in a new SQLite archive",
                 measure(options.runs, [tool, files, "--db", sqlite, "-o", out], new_sqlite)))
    with Pg_Server(os.path.join(work, "pg")) as server:
        database = [0]

        def new_database():
            database[0] += 1
            server.create_database(f"school{database[0]}")
            subprocess.run([tool, "--db-init", server.socket_url(f"school{database[0]}")],
                           check=True, capture_output=True,
                           env=dict(os.environ, HOME=os.path.join(work, "home")))

        os.makedirs(os.path.join(work, "home"), exist_ok=True)
        pg_store = [tool, files, "-o", out, "--db", None]
        store_times, store_memory = [], []
        for _ in range(options.runs):
            new_database()
            pg_store[-1] = server.socket_url(f"school{database[0]}")
            elapsed, peak = timed(pg_store)
            store_times.append(elapsed)
            store_memory.append(peak)
        rows.append(("first store in a new PostgreSQL archive",
                     (statistics.median(store_times), percentile(store_times, 95), max(store_memory))))
        rows.append(("report from the PostgreSQL archive alone",
                     measure(options.runs, [tool, "--db", pg_store[-1], "-o", out])))
    reference = rows[0][1][0]
    print(f"{options.attempts} attempts of 70 questions in 30 files, {options.runs} runs each\n")
    print("| case | median, s | p95, s | × the report from files | peak memory, MiB |")
    print("|---|---:|---:|---:|---:|")
    for label, (median, p95, memory) in rows:
        print(f"| {label} | {median:.2f} | {p95:.2f} | {median / reference:.2f} | {memory:.0f} |")


main()
