#!/usr/bin/env python3
"""Kills kvizbor-drive with SIGKILL at random moments of scripted attempts and checks what each
kill leaves behind, as the next start and the teacher see it.

  kill_test.py random ...       many attempts, each killed after a seeded random delay
  kill_test.py second-copy ...  a second copy started while a first one runs

After every kill:
  - the next start stops with message 10 exactly when the lock file is empty, and leaves the lock
    file as it was; it changes the results file only to apply the journal of an append that the
    kill broke off, and leaves no journal;
  - then the results file only grew (what it held before is a prefix of what it holds now), holds
    whole lines only and parses; this attempt added nothing, its header, or its header and all
    of its records;
  - a lock file is empty (a run broke off) or holds the three bytes of a finished run; a run that
    wrote its header always leaves one of the two, unless it had finished in order.
Then the lock file is deleted, as the teacher does after a broken run.

With --burn the machine is kept busy meanwhile by one CPU burner per core: a kill that lands
between two pages of a write is far likelier then, and it must change nothing.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

from driver_session import SYNC, Attempt, Bank, Folder, Run
from results_file import Broken_Results, attempts

def check_results(attempt, before, after):
    """The attempts this run added to the results file; raises Broken_Results on a fault."""
    before = before or b""
    after = after or b""
    if not after.startswith(before):
        raise Broken_Results(f"earlier content was lost or changed ({len(before)} bytes before, {len(after)} now)")
    attempts(after, attempt.separator, attempt.bank.test_id, attempt.bank.questions)
    added = attempts(after[len(before):], attempt.separator, attempt.bank.test_id, attempt.bank.questions)
    if added not in ([], ["H"], ["HR"]):
        raise Broken_Results(f"one attempt added {added}")
    return "".join(added)


def lock_after_end(attempt):
    return None if attempt.end == "exit" else 3


def judge_kill(attempt, run, lock, added):
    """The phase the kill hit; raises on a fault."""
    if run.ended_in_order() or lock == 3:
        # The orderly end was over: results written, the lock file deleted or holding its line.
        if added != "HR":
            raise Broken_Results(f"the run ended in order but added {added!r} to the results")
        if lock != lock_after_end(attempt):
            raise Broken_Results(f"the run ended in order but left a lock file of {lock} bytes")
        return "after the end"
    if lock == 0:
        return {"": "start-up, lock taken", "H": "registered", "HR": "records written"}[added]
    if lock is None:
        if added == "H":
            raise Broken_Results("the attempt had registered, but the kill left no lock file: "
                                 "the next start would let the student in again")
        return "start-up, no lock yet" if added == "" else "exit: records written, lock deleted"
    raise Broken_Results(f"the lock file holds {lock} bytes")


def check_next_start(options, folder, attempt, expect_10):
    results_before = folder.read(attempt.results_name)
    journal = folder.file(attempt.results_name + ".JNL")
    broken_off = os.path.exists(journal)
    lock_before = folder.read(attempt.bank.test_id + ".0AS")
    run = Run(options.drive, folder.path, attempt.bank)
    run.send(["start", SYNC, "quit"])
    status = run.finish()
    codes = run.messages()
    if expect_10:
        if codes != [10] or status != 10:
            raise Broken_Results(f"the next start showed messages {codes} with status {status}, not message 10")
        if folder.read(attempt.bank.test_id + ".0AS") != lock_before:
            raise Broken_Results("the start that stopped with message 10 changed the lock file")
    elif codes or status != 0:
        raise Broken_Results(f"the next start showed messages {codes} with status {status}, not a ready window")
    if os.path.exists(journal):
        raise Broken_Results("the next start left the journal of an append")
    if not broken_off and folder.read(attempt.results_name) != results_before:
        raise Broken_Results("the next start changed the results file, which held no broken append")


def plan(rng):
    end = rng.choices(["min", "exit", "open"], weights=[5, 4, 1])[0]
    # Half of the ending attempts are killed after their last command, when the results are written.
    at_end = end != "open" and rng.random() < 0.5
    return end, at_end


def timing(options, folder, bank, end):
    """Runs one attempt of this kind to its end unkilled: how long all of it and its end take."""
    attempt = Attempt(random.Random(0), bank, end)
    folder.configure(attempt)
    before = folder.read(attempt.results_name)
    started = time.monotonic()
    run = Run(options.drive, folder.path, bank)
    run.send(attempt.body + [SYNC])
    if not run.wait_for("ticks"):
        raise Broken_Results(f"the {end} attempt did not get through its commands: {run.events}")
    synced = time.monotonic()
    run.send(attempt.final)
    run.finish()
    ended = time.monotonic()
    if not run.ended_in_order() or not set(run.messages()) <= {2, 27}:
        raise Broken_Results(f"the {end} attempt did not end in order: {run.events}")
    if check_results(attempt, before, folder.read(attempt.results_name)) != "HR":
        raise Broken_Results(f"the {end} attempt did not write its records")
    folder.reset_lock(bank)
    return ended - started, ended - synced


def worker(options, banks, index, kills):
    rng = random.Random(options.seed * 1000 + index)
    folder = Folder(options, f"random-{index}")
    durations = {(b.test_id, end): timing(options, folder, b, end) for b in banks for end in ("min", "exit")}
    phases = Counter()
    failures = []
    done = 0
    while done < kills:
        bank = rng.choice(banks)
        end, at_end = plan(rng)
        attempt = Attempt(rng, bank, end)
        total, ending = durations[(bank.test_id, "min" if end == "open" else end)]
        folder.configure(attempt)
        before = folder.read(attempt.results_name)

        run = Run(options.drive, folder.path, bank)
        if at_end:
            run.send(attempt.body + [SYNC])
            run.wait_for("ticks")
            run.send(attempt.final)
            delay = rng.uniform(0, 1.3 * ending)
        else:
            run.send(attempt.body + attempt.final)
            delay = rng.uniform(0, 1.2 * total)
        time.sleep(delay)
        killed = run.kill()  # an attempt that had ended before is checked all the same
        done += killed

        lock = folder.lock_size(bank)
        where = f"{'kill' if killed else 'run'} {index}.{done} ({bank.test_id}, {end}{', after the last command' if at_end else ''}, {delay * 1000:.1f} ms)"
        try:
            # The next start first: it completes or cuts back an append that the kill broke off.
            check_next_start(options, folder, attempt, lock == 0)
            added = check_results(attempt, before, folder.read(attempt.results_name))
            phase = judge_kill(attempt, run, lock, added)
            if killed:
                phases[phase + (" (after the last command)" if at_end and phase != "after the end" else "")] += 1
        except Broken_Results as fault:
            failures.append(f"{where}: {fault}")
        folder.reset_lock(bank)
    return phases, failures, done


def burners():
    """One busy process per core, for as long as the kills run."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 1)]


def random_kills(options):
    banks = [Bank("ZX_TEMA5", 21, None), Bank("ARITM70", 70, options.bank70)]
    share = [options.kills // options.jobs + (1 if i < options.kills % options.jobs else 0) for i in range(options.jobs)]
    # The drivers' temporary folder, which a killed one must leave as it found it.
    temporary = os.path.join(options.work, f"tmp-{os.getpid()}")
    os.makedirs(temporary, exist_ok=True)
    os.environ["TMPDIR"] = temporary
    runtime = os.path.join(options.work, f"runtime-{os.getpid()}")  # else Qt makes one in TMPDIR
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    burning = burners() if options.burn else []
    try:
        with ThreadPoolExecutor(options.jobs) as pool:
            outcomes = list(pool.map(lambda i: worker(options, banks, i, share[i]), range(options.jobs)))
    finally:
        for burner in burning:
            burner.kill()
            burner.wait()
    if burning:
        print(f"with {len(burning)} CPU burners, one per core")
    phases = sum((p for p, _, _ in outcomes), Counter())
    failures = [f for _, fs, _ in outcomes for f in fs]
    print(f"{sum(k for _, _, k in outcomes)} kills in {options.jobs} folders, seed {options.seed}; where they hit:")
    for phase, count in sorted(phases.items(), key=lambda item: -item[1]):
        print(f"  {count:4}  {phase}")
    left = os.listdir(temporary)
    if left:
        failures.append(f"the killed drivers left {len(left)} files in {temporary}: {sorted(left)[:3]}")
    else:
        os.rmdir(temporary)
    shutil.rmtree(runtime, ignore_errors=True)
    for failure in failures:
        print("FAULT", failure)
    return 1 if failures else 0


def second_copy(options):
    """A second copy started while a first one runs stops with message 10 and leaves the first
    unharmed; two copies started at the same moment never both run."""
    bank = Bank("ZX_TEMA5", 21, None)
    failures = []
    for end in ("min", "exit"):
        folder = Folder(options, f"second-copy-{end}")
        attempt = Attempt(random.Random(7), bank, end)
        folder.configure(attempt)
        first = Run(options.drive, folder.path, bank)
        first.send(attempt.body + [SYNC])
        first.wait_for("ticks")
        lock = os.stat(folder.file(bank.test_id + ".0AS"))
        results = folder.read(attempt.results_name)

        second = Run(options.drive, folder.path, bank)
        second.send(["start", SYNC, "quit"])
        status = second.finish()
        now = os.stat(folder.file(bank.test_id + ".0AS"))
        if second.messages() != [10] or status != 10:
            failures.append(f"{end}: the second copy showed {second.messages()} with status {status}, not message 10")
        if (now.st_ino, now.st_size) != (lock.st_ino, 0) or folder.read(attempt.results_name) != results:
            failures.append(f"{end}: the second copy changed the lock file or the results")

        first.send(attempt.final)
        status = first.finish()
        try:
            if status != 0 or not first.ended_in_order():
                raise Broken_Results(f"the first copy ended with status {status}: {first.events[-3:]}")
            if check_results(attempt, None, folder.read(attempt.results_name)) != "HR":
                raise Broken_Results("the first copy did not write its records")
            if folder.lock_size(bank) != lock_after_end(attempt):
                raise Broken_Results(f"the first copy left a lock file of {folder.lock_size(bank)} bytes")
        except Broken_Results as fault:
            failures.append(f"{end}: {fault}")

    folder = Folder(options, "same-moment")
    folder.configure(Attempt(random.Random(7), bank, "open"))
    stops = Counter()
    for round_number, copies in ((r, c) for c in (2, 4, 8) for r in range(options.rounds)):
        runs = [Run(options.drive, folder.path, bank) for _ in range(copies)]
        for run in runs:
            run.send(["start", SYNC])
        for run in runs:
            run.wait_for("ticks")
        running = [run for run in runs if run.process.poll() is None and not run.messages()]
        stopped = [run for run in runs if run not in running]
        for run in running:
            run.send(["quit"])
        statuses = [run.finish() for run in runs]
        if len(running) != 1:
            failures.append(f"same moment, {copies} copies, round {round_number}: {len(running)} ran, statuses {statuses}")
        for run in stopped:
            stops[run.process.returncode] += 1
            # A copy that loses the race meets a run in progress, as any second copy does.
            if run.process.returncode != 10 or run.messages() != [10]:
                failures.append(f"same moment, {copies} copies, round {round_number}: a stopped copy ended with "
                                f"{run.process.returncode} after {run.messages()}, not message 10")
        folder.reset_lock(bank)

    for failure in failures:
        print("FAULT", failure)
    print("second copy:", "faults" if failures else "stopped with message 10, the first ended in order")
    print(f"2, 4 and 8 copies at the same moment, {options.rounds} rounds each: the copies that stopped ended with",
          ", ".join(f"status {status} {count} times" for status, count in sorted(stops.items())))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["random", "second-copy"])
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--bank70", required=True, help="the 70-question bank folder")
    parser.add_argument("--work", required=True)
    parser.add_argument("--kills", type=int, default=200)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=10, help="same-moment starts of 2, 4 and 8 copies")
    parser.add_argument("--burn", action="store_true", help="one CPU burner per core while the kills run")
    options = parser.parse_args()
    for path in ("drive", "cfg", "bank70", "work"):
        setattr(options, path, os.path.abspath(getattr(options, path)))
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(random_kills(options) if options.what == "random" else second_copy(options))


if __name__ == "__main__":
    main()
