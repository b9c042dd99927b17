#!/usr/bin/env python3
"""The lab's collector, measured on one machine: MACHINES collectors (kvizbor-collect, each with
its own TEST folder, state folder and machine name) ship into one PostgreSQL 15 server on
loopback, started for the run (tests/support/pg_server.py).

  latency  ROUNDS rounds in which every machine's program appends a batch at the same instant
           (the header and the records of a real attempt in turn, through the program's own
           journaled writer, kvizbor-bench-collect): from the end of the append to the read of
           the archive that first holds the row; median and 99th percentile over all batches.
  idle     then the machines sit idle for IDLE seconds, each TEST folder holding its results
           files: each collector's processor time (user + system, /proc/PID/stat) over that time
           and its resident memory at the end (VmRSS, and the peak VmHWM).

    bench/collect_bench.py --build build [--machines 30] [--rounds 20] [--idle 60]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "support"))
from driver_session import Attempt, Bank, Folder, Run  # noqa: E402
from pg_server import Pg_Server  # noqa: E402


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid):
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                found[key] = int(value.split()[0])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--machines", type=int, default=30)
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--idle", type=int, default=60)
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    tool = lambda *parts: os.path.join(build, *parts)
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    work = tempfile.mkdtemp(prefix="collect-bench-", dir=build)
    os.chmod(work, 0o755)
    services = []
    try:
        server = Pg_Server(os.path.join(work, "pg"), host="127.0.0.1").start()
        server.create_database("kvizbor")
        home = os.path.join(work, "teacher")
        made = subprocess.run([tool("tools", "kvizbor-report", "kvizbor-report"), "--db-init",
                               server.socket_url("kvizbor")], check=True, capture_output=True,
                              text=True, env=dict(os.environ, HOME=home,
                                                  XDG_CONFIG_HOME=os.path.join(home, ".config"),
                                                  PGPASSFILE=os.path.join(home, ".pgpass")))
        password = re.search(r"(/\S+\.password)", made.stdout).group(1)
        url = f"postgresql://kvizbor_collect@127.0.0.1:{server.port}/kvizbor"

        # A real attempt's two batches, written by the program, as the template.
        options.work, options.cfg = work, tool("tools", "kvizbor-cfg", "kvizbor-cfg")
        bank = Bank("ZX_TEMA5", 21, None)
        scratch = Folder(options, "template")
        attempt = Attempt(random.Random(3), bank, "min", results_format=(1, 0, ",", ".CSV"))
        scratch.configure(attempt)
        run = Run(tool("tools", "kvizbor-drive", "kvizbor-drive"), scratch.path, bank)
        run.send(attempt.body + attempt.final)
        run.finish()
        template = scratch.file(attempt.results_name)

        files = []
        for i in range(options.machines):
            folder = Folder(options, f"m{i + 1:02}")
            state = os.path.join(os.path.dirname(folder.path), "state")
            os.makedirs(state)
            config = os.path.join(os.path.dirname(folder.path), "collect.conf")
            with open(config, "w") as f:
                f.write(f"[collect]\nfolders = {folder.path}\narchive = {url}\n"
                        f"password_file = {password}\nmachine = bench-pc{i + 1:02}\nstate = {state}\n")
            services.append(subprocess.Popen([tool("tools", "kvizbor-collect", "kvizbor-collect"),
                                              "--config", config], stderr=subprocess.DEVNULL))
            files.append(folder.file(attempt.results_name))
        time.sleep(2)  # every collector has connected

        # Read back as the teacher would: the collectors' role may not read.
        measured = subprocess.run([tool("bench", "kvizbor-bench-collect"), server.socket_url("kvizbor"),
                                   str(options.rounds),
                                   template, *files], check=True, capture_output=True, text=True)
        lines = measured.stdout.split()
        poll = float(lines[lines.index("poll") + 1])
        latencies = [float(v) for v in lines[:lines.index("poll")]]
        print(f"latency, {options.machines} machines at once, {len(latencies)} batches: "
              f"median {statistics.median(latencies):.1f} ms, p99 {percentile(latencies, 0.99):.1f} ms, "
              f"max {max(latencies):.1f} ms (one read of the archive: {poll:.1f} ms)")

        before = [cpu_seconds(s.pid) for s in services]
        time.sleep(options.idle)
        used = [cpu_seconds(s.pid) - b for s, b in zip(services, before)]
        memory = [memory_kib(s.pid) for s in services]
        print(f"idle {options.idle} s, per collector: processor {statistics.median(used) * 1000:.0f} ms "
              f"median, {max(used) * 1000:.0f} ms max ({statistics.median(used) / options.idle * 100:.3f} % "
              f"of a core); resident {statistics.median(m['VmRSS'] for m in memory):.0f} KiB median, "
              f"peak {max(m['VmHWM'] for m in memory):.0f} KiB max")
    finally:
        for service in services:
            service.kill()
            service.wait()
        try:
            server.remove()
        except NameError:
            pass
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
