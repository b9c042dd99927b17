"""The editor killed at random moments of editing: after every kill the recovery file opens,
and holds the last change made or the one before it.

The child edits without a pause and prints the number of changes made after each one; P is the
last number it printed before the kill. The change after P may have been made but not printed,
so the file may hold P + 1 changes, P, or, when the kill fell between the change and its
recovery write, P - 1 (at P = 0 it may not exist yet). Kills run in parallel jobs under a bound
on the whole run's time."""
import argparse
import concurrent.futures
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import time


def one_kill(child, work, number, delay):
    folder = os.path.join(work, f"kill-{number}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    output = os.path.join(folder, "printed")
    with open(output, "wb") as printed:
        editing = subprocess.Popen([child, "edit", folder], stdout=printed,
                                   stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while b"ready" not in open(output, "rb").read():
            if editing.poll() is not None or time.monotonic() > deadline:
                editing.kill()
                return f"kill {number}: the editor did not start ({editing.poll()})"
            time.sleep(0.01)
        time.sleep(delay)
        editing.send_signal(signal.SIGKILL)
        editing.wait()
    if editing.returncode != -signal.SIGKILL:
        return f"kill {number}: the editor ended by itself with {editing.returncode}"
    numbers = [int(line) for line in open(output).read().split()[1:] if line.isdigit()]
    printed = numbers[-1] if numbers else 0
    files = glob.glob(os.path.join(folder, "*.recovery"))
    if not files:
        return None if printed <= 1 else f"kill {number}: no recovery file after {printed} changes"
    if len(files) != 1:
        return f"kill {number}: {len(files)} recovery files"
    measured = subprocess.run([child, "measure", files[0]], capture_output=True, text=True,
                              timeout=30)
    if measured.returncode != 0:
        return f"kill {number}: the recovery file does not open: {measured.stderr.strip()}"
    held = int(measured.stdout)
    if not printed - 1 <= held <= printed + 1:
        return f"kill {number}: the recovery file holds {held} changes, {printed} were printed"
    shutil.rmtree(folder, ignore_errors=True)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--child", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--bound", type=float, default=600, help="seconds for the whole run")
    options = parser.parse_args()
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    draw = random.Random(options.seed)
    delays = [draw.uniform(0.0, 0.8) for _ in range(options.kills)]
    started = time.monotonic()
    failures = []
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for failure in pool.map(lambda n: one_kill(options.child, options.work, n, delays[n]),
                                range(options.kills)):
            if failure:
                failures.append(failure)
    spent = time.monotonic() - started
    if spent > options.bound:
        failures.append(f"{options.kills} kills took {spent:.0f} s, over the bound of "
                        f"{options.bound:.0f} s")
    for failure in failures:
        print(failure)
    print(f"{options.kills} kills in {spent:.1f} s, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
