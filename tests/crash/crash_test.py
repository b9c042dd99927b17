#!/usr/bin/env python3
"""Crash points: runs one scripted attempt of a shape under the crash shim, once cleanly to learn
its file calls and then once for every call N, and checks what each run leaves behind.

  crash_test.py kills SHAPE ...   SIGKILL before call N, after it, and (writes) after half of it;
                                  for each kill also the power cut after call N (only what had
                                  been synced is kept) and, for each new state a kill left with a
                                  journal, a repair that is itself killed at each of its calls
  crash_test.py faults SHAPE ...  call N fails with EIO or ENOSPC, once or from then on; after a
                                  single failure the run is also killed before and after each
                                  call of the way that failure sent it (the cut back, the
                                  journal's removal, the retry) until it again makes the clean
                                  run's last calls
  crash_test.py race SHAPE ...    two copies whose start-ups cross at the lock file

After every crash the next start repairs the results file, and then:
  - the file holds what it held before, plus nothing, this attempt's header, or its header and
    all of its records; whole lines and whole batches only, none twice;
  - a batch is there exactly when its journal had been written before the kill (kills only);
  - the next start stops with message 10 exactly when the run had taken the lock and not yet
    finished it; a second start changes nothing (the repair is idempotent).
After every fault: the same file rule; a run that did not save everything said so and leaves
the lock empty for the teacher; after a single fault the retry saved it all; a lock file that
the orderly end could not finish or delete is told in a box that names it. After a kill that
followed a single fault: the rules of the kills, where what the run had done is read from its
calls that were made and did not fail.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from driver_session import SYNC, Bank, Run
from results_file import Broken_Results, attempts

CLOCK = "2026-12-22T09:30:00"
FAILED_WRITE = "Резултатите не бяха записани във файла"


class Shape:
    def __init__(self, name, questions, results, file_number, separator, end, arguments, pages=0,
                 answered=5):
        self.name, self.questions, self.end, self.arguments, self.pages = name, questions, end, arguments, pages
        self.results, self.file_number, self.separator, self.answered = results, file_number, separator, answered
        self.test_id = "ZX_TEMA5" if questions == 21 else "ARITM70"
        extension = ".CSV" if results <= 2 else ".TXT"
        self.results_name = f"{self.test_id}{file_number:02}{extension}"
        self.lock_name = self.test_id + ".0AS"

    def settings_text(self):
        lines = [f"test_id = {self.test_id}", "move_on_unanswered = 1", f"results_output = {self.results}",
                 f"results_file_number = {self.file_number}", f"require_arguments = {int(self.arguments)}"]
        if self.end == "min":
            lines += ["end_at_min_questions = 1", f"min_questions = {self.answered}"]
        if self.end == "time":
            lines += ["time_for_test_minutes = 1"]
        return "\n".join(lines) + "\n"

    def commands(self, retries=""):
        """The whole attempt; retries: answers queued for failed writes (the fault mode)."""
        body = ["start"]
        if retries:
            body.append("answer " + retries)
        body += ["type Text_Dru(0) Петров, =Иван", "type klas(0) 12", "type klas(1) 10б", "click cmdTest(0)"]
        for k in range(1, self.answered + 1):
            body.append(f"click Otgowor_M({k % 4 + 1})")
            if self.arguments:
                body.append(f"type Text_otg(7) довод {k}\\n=SUM(A1);+{k}\\n\"в кавички\" и ред " + "x" * 40 * k)
            if k < self.answered or self.end != "min":
                body.append("click cmdTest(4)")
        if retries:
            body.append("answer " + retries)
        final = {"min": ["click cmdTest(4)"], "exit": ["answer Yes", "click mnuKrajtest"],
                 "time": ["tick Timer1 70"]}[self.end]
        return body + final


SHAPES = {s.name: s for s in [
    Shape("21-csv-min", 21, 1, 0, ",", "min", False),
    Shape("21-tab-exit-arguments", 21, 3, 0, "\t", "exit", True),
    Shape("70-nul-min-arguments-pages", 70, 5, 1, "\0", "min", True, pages=4, answered=6),
    Shape("70-csv-time-arguments", 70, 1, 2, ",", "time", True, answered=3),
]}


FIRST_SHAPE = next(iter(SHAPES.values()))


class Call:
    def __init__(self, line):
        parts = line.split()
        self.number, self.op, self.name = int(parts[0]), parts[1], parts[2]
        self.bytes = int(parts[3]) if len(parts) > 3 else None

    def what(self):
        return self.op, self.name, self.bytes


def empty_call_log(folder):
    """The shim's log of the calls of a run in folder, removed before the run."""
    log = os.path.join(os.path.dirname(folder), "calls.log")
    if os.path.exists(log):
        os.remove(log)
    return log


def read_calls(log):
    with open(log) as f:
        return [Call(line) for line in f]


class Tester:
    def __init__(self, options, shape):
        self.options, self.shape = options, shape
        self.bank_args = ["--bank", options.bank70] if shape.questions == 70 else []
        self.root = os.path.join(options.work, shape.name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        settings = os.path.join(self.root, "settings.txt")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(shape.settings_text())
        made = os.path.join(self.root, "made.cfg")
        subprocess.run([options.cfg, "write", settings, made], check=True, capture_output=True)
        with open(made, "rb") as f:
            self.config = f.read()
        self.seen, self.mutex, self.repair_kills = set(), threading.Lock(), 0
        self.faulted = {}  # (number, how) of a single fault: the calls of that run
        self.earlier = b""
        if shape.pages:
            folder = self.folder("earlier")
            while len(self.earlier) < shape.pages * 4096:
                self.reset(folder)
                status, _ = self.drive(folder, shape.commands())
                self.earlier = self.read(folder, shape.results_name)
                if status != 0:
                    raise SystemExit(f"the earlier attempts of {shape.name} did not end in order")

    def first_of(self, state, expected=()):
        """Whether no crash point left this folder state before (with this expected outcome);
        many leave the same."""
        key = (tuple(sorted((name, data) for name, (_, data) in state.items())), expected)
        with self.mutex:
            first = key not in self.seen
            self.seen.add(key)
        return first

    # ---- folders and runs ----------------------------------------------------------------------

    def folder(self, name):
        path = os.path.join(self.root, name, "TEST")
        os.makedirs(path, exist_ok=True)
        return path

    def reset(self, folder, results=None):
        for entry in os.listdir(folder):
            os.remove(os.path.join(folder, entry))
        with open(os.path.join(folder, self.shape.test_id + ".CFG"), "wb") as f:
            f.write(self.config)
        content = self.earlier if results is None else results
        if content:
            with open(os.path.join(folder, self.shape.results_name), "wb") as f:
                f.write(content)

    @staticmethod
    def read(folder, name):
        try:
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def drive(self, folder, commands, shim=None):
        """Runs the driver; shim: the crash shim's settings. Returns the status and the events."""
        env = dict(os.environ)
        if shim is not None:
            env.update({"LD_PRELOAD": self.options.shim, "KVIZBOR_CRASH_DIR": os.path.realpath(folder),
                        "ASAN_OPTIONS": env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"})
            env.update({k: str(v) for k, v in shim.items()})
        try:
            done = subprocess.run([self.options.drive, "--clock", CLOCK] + self.bank_args,
                                  input="".join(c + "\n" for c in commands).encode(), cwd=folder, env=env,
                                  capture_output=True, timeout=120)
        except subprocess.TimeoutExpired as expired:
            raise Broken_Results(f"the driver did not end: {expired.stdout[-300:]!r}")
        events = []
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            try:
                events.append(json.loads(line))
            except ValueError:
                pass
        return done.returncode, events

    def calls(self, folder, commands, results=None, prepare=None):
        """The file calls of a clean run; prepare: makes the folder instead of reset."""
        if prepare:
            prepare()
        else:
            self.reset(folder, results)
        log = empty_call_log(folder)
        status, events = self.drive(folder, commands, {"KVIZBOR_CRASH_LOG": log})
        return read_calls(log), status, events

    def next_start(self, folder):
        status, events = self.drive(folder, ["start", SYNC, "quit"])
        return status, [e.get("code") for e in events if e["event"] == "message"]

    # ---- the checks ----------------------------------------------------------------------------

    def added(self, folder, before):
        after = self.read(folder, self.shape.results_name) or b""
        before = before or b""
        if not after.startswith(before):
            raise Broken_Results(f"earlier content was lost or changed ({len(before)} bytes before, {len(after)} now)")
        s = self.shape
        attempts(after, s.separator, s.test_id, s.questions)
        found = attempts(after[len(before):], s.separator, s.test_id, s.questions)
        if found not in ([], ["H"], ["HR"]):
            raise Broken_Results(f"one attempt added {found}")
        return "".join(found)

    def start_twice(self, folder, expect_10):
        """The next start as the teacher's next student meets it, and one more: the repair is
        done by the first and changes nothing the second time. A start that runs is left with
        "quit", as by a kill, and the empty lock it leaves is removed as the teacher would."""
        outcomes = []
        for _ in range(2):
            lock = self.read(folder, self.shape.lock_name)
            status, codes = self.next_start(folder)
            stopped = codes == [10]
            if stopped and self.read(folder, self.shape.lock_name) != lock:
                raise Broken_Results("the start that stopped with message 10 changed the lock file")
            if not stopped:
                if codes or status != 0:
                    raise Broken_Results(f"the next start showed {codes} with status {status}")
                os.remove(os.path.join(folder, self.shape.lock_name))
            if self.read(folder, self.shape.results_name + ".JNL") is not None:
                raise Broken_Results("the journal is still there after the next start")
            outcomes.append((stopped, self.read(folder, self.shape.results_name)))
        if expect_10 is not None and outcomes[0][0] != expect_10:
            raise Broken_Results(f"the next start {'ran' if expect_10 else 'stopped with message 10'}, "
                                 f"{'message 10' if expect_10 else 'a ready window'} expected")
        if outcomes[1] != outcomes[0]:
            raise Broken_Results("a second start changed the results file or the outcome")
        return outcomes[0][0]


def passed(call, number, how):
    """Whether a kill at call `number` (how) came after call `call` was done."""
    return call is not None and (number > call.number or (number == call.number and how in ("after", "partial")))


def landmarks(tester, calls):
    """The calls that decide the outcome of a crash: the lock made and finished, and the write of
    each batch's journal (its commit)."""
    s = tester.shape
    lock_made = next((c for c in calls if c.name == s.lock_name and c.op == "open"), None)
    lock_calls = [c for c in calls if c.name == s.lock_name and c.op == ("unlink" if s.end == "exit" else "pwrite")]
    lock_calls = lock_calls or [c for c in calls if c.name == s.lock_name and c.op == "write"]  # the former code
    commits = [c for c in calls if c.name == s.results_name + ".JNL" and c.op in ("write", "pwrite")]
    return lock_made, (lock_calls[-1] if lock_calls else None), commits


def crash_points(calls):
    points = []
    for call in calls:
        points += [(call.number, "before"), (call.number, "after")]
        if call.op in ("write", "pwrite") and (call.bytes or 0) > 1:
            points.append((call.number, "partial"))
    return points


def power_cut(tester, crash_folder, snapshots, number, initial, into):
    """Rebuilds into the folder as a power cut right after call `number` leaves it: the names of
    the last folder sync, each with the content of its last sync (the folder's state before the
    run counts as synced)."""
    names = {name: inode for name, (inode, _) in initial.items()}
    contents = {inode: data for inode, data in initial.values()}
    index = os.path.join(snapshots, "index")
    if os.path.exists(index):
        for line in open(index):
            parts = line.split()
            if int(parts[0]) > number:
                continue
            if parts[1] == "dir":
                names = {p.rsplit("=", 1)[0]: int(p.rsplit("=", 1)[1]) for p in parts[2:]}
            else:
                with open(os.path.join(snapshots, f"{parts[0]}.{parts[2]}"), "rb") as f:
                    contents[int(parts[2])] = f.read()
    for entry in os.listdir(into):
        os.remove(os.path.join(into, entry))
    for name, inode in names.items():
        with open(os.path.join(into, name), "wb") as f:
            f.write(contents.get(inode, b""))
    rebind_journal(into, tester.shape.results_name)


def rebind_journal(folder, results_name):
    """The checker rebuilds a folder from saved contents as new files, where a real kill or power
    cut leaves the same results file in place: a whole journal is made to name the new file (its
    device and inode), as it named the file it was written for."""
    journal = os.path.join(folder, results_name + ".JNL")
    results = os.path.join(folder, results_name)
    if not (os.path.exists(journal) and os.path.exists(results)):
        return
    with open(journal, "rb") as f:
        data = f.read()
    head = 40
    if len(data) < head + 32 or data[:8] != b"KVZJRNL2" or hashlib.sha256(data[:-32]).digest() != data[-32:]:
        return  # torn or damaged: it was never committed, and stays as the run left it
    status = os.stat(results)
    body = data[:8] + status.st_dev.to_bytes(8, "little") + status.st_ino.to_bytes(8, "little") + data[24:-32]
    with open(journal, "wb") as f:
        f.write(body + hashlib.sha256(body).digest())


def folder_state(folder):
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            state[name] = (os.stat(path).st_ino, f.read())
    return state


def kill_at(tester, worker, calls, point):
    """One crash point: the kill, the power cut after the same call, and the killed repair."""
    s = tester.shape
    number, how = point
    lock_made, lock_end, commits = landmarks(tester, calls)
    folder = tester.folder(f"kill-{worker}")
    tester.reset(folder)
    snapshots = os.path.join(os.path.dirname(folder), "snapshots")
    shutil.rmtree(snapshots, ignore_errors=True)
    os.makedirs(snapshots)
    initial = folder_state(folder)
    status, events = tester.drive(folder, s.commands(), {"KVIZBOR_CRASH_AT": number, "KVIZBOR_CRASH_HOW": how,
                                                         "KVIZBOR_CRASH_SNAPSHOTS": snapshots})
    if status != -9:
        raise Broken_Results(f"the run was not killed (status {status})")
    faults = []
    left_journal = tester.read(folder, s.results_name + ".JNL") is not None
    killed_state = folder_state(folder)

    try:
        done = passed(lock_end, number, how)
        expect_10 = passed(lock_made, number, how) and not done
        tester.start_twice(folder, expect_10)
        added = tester.added(folder, tester.earlier)
        if commits:
            due = "".join(k for k, c in zip("HR", commits) if number > c.number or (number == c.number and how == "after"))
            if added != due:
                raise Broken_Results(f"the file gained {added!r}, {due!r} was committed before the kill")
        elif done and added != "HR":
            raise Broken_Results(f"the run had ended but the file gained {added!r}")
    except Broken_Results as fault:
        faults.append(f"kill {how} call {number} ({calls[number - 1].op} {calls[number - 1].name}): {fault}")
    repaired = tester.read(folder, s.results_name)

    if how == "after":
        cut = tester.folder(f"power-{worker}")
        power_cut(tester, folder, snapshots, number, initial, cut)
        try:
            lock = tester.read(cut, s.lock_name)
            stops = tester.start_twice(cut, lock == b"")
            added = tester.added(cut, tester.earlier)
            if added == "H" and not stops:
                raise Broken_Results("the attempt had registered, yet the next start lets the student in again")
        except Broken_Results as fault:
            faults.append(f"power cut after call {number} ({calls[number - 1].op} {calls[number - 1].name}): {fault}")

    if left_journal and how == "after" and tester.options.killed_repairs and tester.first_of(killed_state):
        faults += killed_repairs(tester, worker, number, killed_state, repaired)
    return faults


def restore(folder, state, results_name):
    for entry in os.listdir(folder):
        os.remove(os.path.join(folder, entry))
    for name, (_, data) in state.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    rebind_journal(folder, results_name)


def killed_repairs(tester, worker, number, killed_state, repaired):
    """The repair after the kill at `number`, itself killed at each of its calls: the start after
    that must leave the same file as a repair that was not interrupted."""
    s = tester.shape
    folder = tester.folder(f"repair-{worker}")
    restore(folder, killed_state, s.results_name)
    log = empty_call_log(folder)
    tester.drive(folder, ["start", SYNC, "quit"], {"KVIZBOR_CRASH_LOG": log})
    repair_calls = read_calls(log)
    with tester.mutex:
        tester.repair_kills += 2 * len(repair_calls)
    faults = []
    for call in repair_calls:
        for how in ("before", "after"):
            restore(folder, killed_state, s.results_name)
            tester.drive(folder, ["start", SYNC, "quit"], {"KVIZBOR_CRASH_AT": call.number, "KVIZBOR_CRASH_HOW": how})
            tester.next_start(folder)
            if tester.read(folder, s.results_name) != repaired or tester.read(folder, s.results_name + ".JNL") is not None:
                faults.append(f"kill after call {number}, repair killed {how} its call {call.number} "
                              f"({call.op} {call.name}): the file differs from a whole repair")
    return faults


def in_an_append(tester, calls, number):
    """Whether call `number` belongs to an append of the results (after the lock is taken, up to
    the results file's last close), where every failure must be told; a failed close is none,
    as everything was synced before it."""
    s = tester.shape
    lock_made = next((c.number for c in calls if c.name == s.lock_name and c.op == "open"), 0)
    first = next((c.number for c in calls if c.name == s.results_name and c.op == "open" and c.number > lock_made), 0)
    last = max((c.number for c in calls if c.name == s.results_name and c.op == "close"), default=0)
    call = calls[number - 1]
    return first <= number < last and call.op != "close" and call.name != s.lock_name


def lock_ending(tester, calls):
    """The calls of an orderly end that finish the lock file (its line written and synced) or
    delete it (and sync the folder after), once the results are closed: a failure of any of them
    would leave the next start stopped as after a broken run."""
    s = tester.shape
    last_results = max((c.number for c in calls if c.name == s.results_name and c.op == "close"), default=0)
    ending, deleted = set(), False
    for c in calls:
        if c.number <= last_results:
            continue
        if c.name == s.lock_name and c.op in ("write", "pwrite", "fdatasync", "fsync", "unlink"):
            ending.add(c.number)
            deleted = deleted or c.op == "unlink"
        elif c.name == "." and c.op in ("open", "fsync") and deleted:
            ending.add(c.number)
    return ending


def fault_at(tester, worker, calls, point):
    s = tester.shape
    number, how = point
    folder = tester.folder(f"fault-{worker}")
    tester.reset(folder)
    log = empty_call_log(folder)
    status, events = tester.drive(folder, s.commands("Yes Yes"),
                                  {"KVIZBOR_CRASH_AT": number, "KVIZBOR_CRASH_HOW": how, "KVIZBOR_CRASH_LOG": log})
    if not how.endswith("-on"):
        with tester.mutex:
            tester.faulted[point] = read_calls(log)
    boxes = [e for e in events if e["event"] == "message"]
    told = [e for e in boxes if (e.get("text") or "").startswith(FAILED_WRITE) or e.get("style") == 16
            or e.get("code") in (1, 10)]
    lock = tester.read(folder, s.lock_name)
    try:
        if status < 0:
            raise Broken_Results(f"the program died of signal {-status}")
        stops = tester.start_twice(folder, None)
        added = tester.added(folder, tester.earlier)
        if in_an_append(tester, calls, number) and not any(
                (e.get("text") or "").startswith(FAILED_WRITE) for e in boxes):
            raise Broken_Results("the failed call of an append was passed over in silence")
        if number in lock_ending(tester, calls) and not any(
                s.lock_name in (e.get("text") or "") for e in boxes):
            raise Broken_Results("the lock file was not finished or deleted at the end, and nothing said so")
        if number in lock_ending(tester, calls) and status == 0:
            raise Broken_Results("the lock file was not finished or deleted at the end, yet the run ended with 0")
        if added != "HR":
            if not told:
                raise Broken_Results(f"the file gained {added!r} only, and nothing said so")
            if lock is not None and not stops:
                raise Broken_Results(f"the file gained {added!r} only, yet the lock lets the next student in")
        if not how.endswith("-on") and status == 0 and added != "HR":
            raise Broken_Results(f"after one failed call and its retry the file gained {added!r} only")
    except Broken_Results as fault:
        return [f"{how} at call {number} ({calls[number - 1].op} {calls[number - 1].name}): {fault}"]
    return []


def file_effects(tester, calls, run, fault, made):
    """What the first `made` calls of a run leave, read from those of them that did not fail (the
    call `fault`): the lock file's content (None: not there, b"": taken and not finished), the batch
    whose journal is there, and the batches written to the results file."""
    s = tester.shape
    journal = s.results_name + ".JNL"
    _, _, commits = landmarks(tester, calls)
    by_journal = {c.bytes: k for k, c in zip("HR", commits)}
    by_write = {c.bytes: k for k, c in zip("HR", (c for c in calls if c.name == s.results_name and c.op in ("write", "pwrite")))}
    lock, journaled, written = None, None, []
    for c in run[:made]:
        if c.number == fault:
            continue
        if c.name == s.lock_name:
            lock = {"open": b"" if lock is None else lock, "write": b"line", "pwrite": b"line", "unlink": None}.get(c.op, lock)
        elif c.name == journal and c.op in ("write", "pwrite"):
            journaled = by_journal[c.bytes]
        elif c.name == journal and c.op == "unlink":
            journaled = None
        elif c.name == s.results_name and c.op in ("write", "pwrite") and by_write[c.bytes] not in written:
            written.append(by_write[c.bytes])
        elif c.name == s.results_name and c.op == "ftruncate" and journaled in written:
            written.remove(journaled)  # cut back to the length the journal recorded
    return lock, journaled, tuple(written)


def undo_points(tester, calls, faulted):
    """The kill points of the runs with a single fault: each call after the failed one up to the
    first from which the run makes the clean run's last calls, starting from what the clean run
    had left at that point; from there on its kill points are the clean run's, which the kills
    have. A fault whose run makes the same calls as one already taken (the other error) adds none."""
    clean = [c.what() for c in calls]
    points, seen = [], set()
    for (number, how), run in sorted(faulted.items()):
        made = [c.what() for c in run]
        if (number, tuple(made)) in seen:
            continue
        seen.add((number, tuple(made)))
        common = 0
        while common < min(len(made), len(clean)) and made[-1 - common] == clean[-1 - common]:
            common += 1
        rejoin = max(len(made) - common, number)  # index in run of the first call of the clean end
        while rejoin < len(made) and file_effects(tester, calls, run, number, rejoin) != file_effects(
                tester, calls, calls, None, rejoin - (len(made) - len(clean))):
            rejoin += 1
        points += [(number, how, c.number, kill) for c in run[number:rejoin + 1] for kill in ("before", "after")]
    return points


def made_by(tester, calls, run, fault, at, kill):
    """What the calls of a run made before its kill (before | after call `at`) leave for the next
    start: whether it stops with message 10, and the batches the results file holds once a
    journal left is applied."""
    lock, journaled, written = file_effects(tester, calls, run, fault, at if kill == "after" else at - 1)
    return lock == b"", "".join(k for k in "HR" if k in written or k == journaled)


def kill_after_fault(tester, worker, calls, point):
    """The run with a single fault at call `number`, killed at a later call; the checks of a kill."""
    s = tester.shape
    number, how, at, kill = point
    run = tester.faulted[(number, how)]
    where = f"{how} at call {number} ({run[number - 1].op} {run[number - 1].name}), " \
            f"kill {kill} call {at} ({run[at - 1].op} {run[at - 1].name})"
    folder = tester.folder(f"undo-{worker}")
    tester.reset(folder)
    log = empty_call_log(folder)
    status, _ = tester.drive(folder, s.commands("Yes Yes"),
                             {"KVIZBOR_CRASH_AT": number, "KVIZBOR_CRASH_HOW": how, "KVIZBOR_CRASH_KILL_AT": at,
                              "KVIZBOR_CRASH_KILL_HOW": kill, "KVIZBOR_CRASH_LOG": log})
    if status != -9 or [c.what() for c in read_calls(log)] != [c.what() for c in run[:at]]:
        return [f"{where}: the run did not make the calls of the faulted run up to the kill (status {status})"]
    expect_10, due = made_by(tester, calls, run, number, at, kill)
    if not tester.first_of(folder_state(folder), (expect_10, due)):
        return []
    try:
        tester.start_twice(folder, expect_10)
        added = tester.added(folder, tester.earlier)
        if added != due:
            raise Broken_Results(f"the file gained {added!r}, the calls made before the kill left {due!r}")
    except Broken_Results as fault:
        return [f"{where}: {fault}"]
    return []


def lock_race(tester):
    """Copy B has looked for the lock file and is held just before it makes one; copy A starts
    meanwhile and takes the lock; then B goes on. B must meet a run in progress (message 10),
    and A must run on unharmed. Once with no lock file, once with the line of a finished run."""
    s = tester.shape
    bank = Bank(s.test_id, s.questions, tester.options.bank70 if s.questions == 70 else None)
    folder = tester.folder("race")
    faults = []
    for lock in (None, b" \r\n"):

        def prepare():
            tester.reset(folder, b"")
            if lock is not None:
                with open(os.path.join(folder, s.lock_name), "wb") as f:
                    f.write(lock)

        # B is held at its first call on the lock file, whatever that is.
        calls, _, _ = tester.calls(folder, ["start", SYNC, "quit"], prepare=prepare)
        lock_open = next(c.number for c in calls if c.name == s.lock_name)
        prepare()
        resume, log = (os.path.join(os.path.dirname(folder), n) for n in ("resume", "race.log"))
        for path in (resume, log):
            if os.path.exists(path):
                os.remove(path)
        env = dict(os.environ, LD_PRELOAD=tester.options.shim, KVIZBOR_CRASH_DIR=os.path.realpath(folder),
                   KVIZBOR_CRASH_AT=str(lock_open), KVIZBOR_CRASH_HOW="pause", KVIZBOR_CRASH_RESUME=resume,
                   KVIZBOR_CRASH_LOG=log, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        second = subprocess.Popen([tester.options.drive] + tester.bank_args, cwd=folder, env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        second.stdin.write(f"start\n{SYNC}\nquit\n".encode())
        second.stdin.close()
        deadline = time.monotonic() + 60
        while not (os.path.exists(log) and any(int(line.split()[0]) == lock_open for line in open(log))):
            if second.poll() is not None or time.monotonic() > deadline:
                break
            time.sleep(0.005)
        first = Run(tester.options.drive, folder, bank)
        first.send(["start", SYNC])
        if not first.wait_for("ticks", timeout=60):
            faults.append(f"the copy that goes first did not get through its start-up: {first.events[-3:]}")
        with open(resume, "w"):
            pass
        out = second.stdout.read()
        second.wait(timeout=60)
        codes = [json.loads(line).get("code") for line in out.decode().splitlines() if '"message"' in line]
        where = "no lock file before" if lock is None else "a finished run's lock file before"
        if second.returncode != 10 or codes != [10]:
            faults.append(f"{where}: the copy that lost the race ended with {second.returncode} after {codes}")
        if first.messages() or first.process.poll() is not None:
            faults.append(f"{where}: the copy that won was stopped: {first.events[-3:]}")
        first.send(["quit"])
        first.finish()
    print(f"lock race: {len(faults)} faults in 2 races")
    for fault in faults:
        print("FAULT", fault)
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["kills", "faults", "race"])
    parser.add_argument("shape", choices=sorted(SHAPES))
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--bank70", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--killed-repairs", action="store_true", help="also kill each repair at each of its calls")
    parser.add_argument("--undo-kills", action="store_true",
                        help="faults: also kill each run with a single fault on the way the fault sent it")
    options = parser.parse_args()
    for path in ("drive", "cfg", "shim", "bank70", "work"):
        setattr(options, path, os.path.abspath(getattr(options, path)))
    options.work = os.path.join(options.work, options.mode)

    shape = SHAPES[options.shape]
    tester = Tester(options, shape)
    if options.mode == "race":
        sys.exit(lock_race(tester))
    calls, status, events = tester.calls(tester.folder("clean"), shape.commands())
    if status != 0 or not {e.get("code") for e in events if e["event"] == "message"} <= {2, 27}:
        raise SystemExit(f"the clean run of {shape.name} did not end in order: status {status}, {events[-3:]}")
    if mode_is_kills := options.mode == "kills":
        points = crash_points(calls)
        check = kill_at
    else:
        # Both errors and both durations in the first shape; one of each in the others.
        variants = ("eio", "enospc", "eio-on", "enospc-on") if shape is FIRST_SHAPE else ("eio", "enospc-on")
        points = [(c.number, how) for c in calls for how in variants]
        check = fault_at

    def run(points, check):
        def work(worker):
            found = []
            for point in points[worker::options.jobs]:
                try:
                    found += check(tester, worker, calls, point)
                except Broken_Results as fault:
                    found.append(f"{point}: {fault}")
            return found

        with ThreadPoolExecutor(options.jobs) as pool:
            return [f for found in pool.map(work, range(options.jobs)) for f in found]

    faults = run(points, check)
    kinds = sorted({c.op for c in calls})
    print(f"{shape.name}: {len(calls)} file calls ({', '.join(kinds)}), "
          f"{len(points)} {'crash points' if mode_is_kills else 'faults'} tried"
          f"{f' (and {tester.repair_kills} kills of the repairs)' if tester.repair_kills else ''}, {len(faults)} found")
    if not mode_is_kills and options.undo_kills:
        later = undo_points(tester, calls, tester.faulted)
        undo_faults = run(later, kill_after_fault)
        print(f"{shape.name}: {len(later)} kills on the way of a single fault tried, {len(undo_faults)} found")
        faults += undo_faults
    for fault in faults:
        print("FAULT", fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
