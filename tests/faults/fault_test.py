#!/usr/bin/env python3
"""Runs kvizbor-drive against a faulty TEST folder and checks that the program says what went
wrong, never passes a failed write over in silence and never breaks the results file.

  readonly-folder    the lock file cannot be created: a message naming the folder and the
                     reason, a non-zero exit, nothing written
  readonly-results   the results file may not be written: every failed write is reported with
                     the file and the reason and offered again; the file stays as it was
  file-size-limit    the results file reaches the process's file-size limit (EFBIG, as on a
                     full disk): the same, and the program is not killed by SIGXFSZ
  full-disk          a real full disk (a small ext4 image, loop-mounted; skipped where mounting
                     is not allowed): the same with ENOSPC
  special-files      a symbolic link (to a file outside the folder, or to nowhere), a FIFO or a
                     folder in place of the results file, the lock file or the results file's
                     journal: refused with a message that names that file, never followed,
                     never waited on

Permission bits do not stop root: as root the two read-only cases run the driver as the user
nobody (setpriv); where that is not possible they are skipped (exit status 77).
"""
import argparse
import os
import random
import resource
import shutil
import subprocess
import sys

from driver_session import FORMATS, SYNC, Attempt, Bank, Folder, Run
from results_file import Broken_Results, attempts

SKIP = 77
SHIPPED = Bank("ZX_TEMA5", 21, None)
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
FAILED_WRITE = "Резултатите не бяха записани във файла"


class Fault(Exception):
    pass


def skip(why):
    print(f"skipped: {why}")
    sys.exit(SKIP)


def unprivileged(folder):
    """The prefix that runs a command as a user whom permission bits stop, or a reason to skip."""
    if os.geteuid() != 0:
        return []
    if shutil.which("setpriv") is None:
        skip("running as root and setpriv is missing, so permission bits would not stop the program")
    probe = subprocess.run(NOBODY + ["test", "-r", folder], capture_output=True)
    if probe.returncode != 0:
        skip(f"the user nobody cannot reach {folder}: {probe.stderr.decode().strip()}")
    return NOBODY


def attempt_for(end="min"):
    return Attempt(random.Random(3), SHIPPED, end, results_format=FORMATS[0], arguments=False)


def earlier_results(options, folder):
    """An earlier student's complete results in the folder, written by the program itself."""
    attempt = attempt_for()
    folder.configure(attempt)
    run = Run(options.drive, folder.path, SHIPPED)
    run.send(attempt.body + attempt.final)
    if run.finish() != 0 or not run.ended_in_order():
        raise Fault(f"the earlier attempt did not end in order: {run.events[-3:]}")
    folder.reset_lock(SHIPPED)
    return attempt, folder.read(attempt.results_name)


def check_failed_writes(run, path, reason, at_least):
    """Every message is a failed write of path for reason, offered again (Yes/No)."""
    messages = [e for e in run.events if e["event"] == "message"]
    if len(messages) < at_least:
        raise Fault(f"{len(messages)} messages for the failed writes, at least {at_least} expected: {run.events}")
    for message in messages:
        text = message["text"]
        if message["code"] is not None or message["style"] != 260 or not text.startswith(FAILED_WRITE) \
                or path not in text or reason not in text or "Да опитам ли отново?" not in text:
            raise Fault(f"not the failed-write message for {path} ({reason}): {message}")
    return len(messages)


def check_whole(data, attempt, before):
    if not data.startswith(before):
        raise Fault("the earlier results were lost or changed")
    attempts(data, attempt.separator, attempt.bank.test_id, attempt.bank.questions)


def readonly_folder(options):
    folder = Folder(options, "readonly-folder")
    attempt = attempt_for()
    folder.configure(attempt)
    prefix = unprivileged(folder.path)
    os.chmod(folder.path, 0o555)
    try:
        if subprocess.run(prefix + ["test", "-w", folder.path]).returncode == 0:
            skip(f"{folder.path} stays writable for this user")
        run = Run(options.drive, folder.path, SHIPPED, prefix)
        run.send(["start", SYNC, "quit"])
        status = run.finish()
    finally:
        os.chmod(folder.path, 0o755)
    messages = [e for e in run.events if e["event"] == "message"]
    if status == 0 or len(messages) != 1:
        raise Fault(f"status {status} with messages {messages}: a stop with one message expected")
    text = messages[0]["text"]
    if folder.path not in text or "Permission denied" not in text or messages[0]["style"] != 16:
        raise Fault(f"the message does not name the folder {folder.path} and the reason: {messages[0]}")
    if sorted(os.listdir(folder.path)) != [attempt.bank.test_id + ".CFG"]:
        raise Fault(f"files appeared in the read-only folder: {os.listdir(folder.path)}")
    return f"status {status}: {text!r}"


def readonly_results(options):
    folder = Folder(options, "readonly-results")
    attempt, before = earlier_results(options, folder)
    prefix = unprivileged(folder.path)
    results = folder.file(attempt.results_name)
    os.chmod(results, 0o444)
    os.chmod(folder.path, 0o777)  # the lock file may still be made
    try:
        run = Run(options.drive, folder.path, SHIPPED, prefix)
        # The header: try again once, then give up; the records: give up.
        run.send(["answer Yes No No"] + attempt.body + attempt.final)
        status = run.finish()
    finally:
        os.chmod(folder.path, 0o755)
        os.chmod(results, 0o644)
    shown = check_failed_writes(run, results, "Permission denied", 3)
    if status != 0 or not run.ended_in_order():
        raise Fault(f"the run did not end in order after the failed writes: status {status}")
    if folder.read(attempt.results_name) != before:
        raise Fault("the read-only results file changed")
    return f"{shown} failed writes reported and offered again, results file unchanged"


def limit_file_size(size):
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def file_size_limit(options):
    folder = Folder(options, "file-size-limit")
    attempt, before = earlier_results(options, folder)
    results = folder.file(attempt.results_name)
    # Room for the new header, not for the records after it.
    run = Run(options.drive, folder.path, SHIPPED, limit=limit_file_size(len(before) + 400))
    run.send(["answer Yes No"] + attempt.body + attempt.final)
    status = run.finish()
    if status < 0:
        raise Fault(f"the program was killed by signal {-status} at the file-size limit")
    shown = check_failed_writes(run, results, "File too large", 2)
    if status != 0 or not run.ended_in_order():
        raise Fault(f"the run did not end in order after the failed writes: status {status}")
    after = folder.read(attempt.results_name)
    check_whole(after, attempt, before)
    if attempts(after[len(before):], attempt.separator, SHIPPED.test_id, SHIPPED.questions) != ["H"]:
        raise Fault("the file should hold the earlier results and the new header alone")
    return f"{shown} failed writes reported and offered again, the file holds whole lines"


def full_disk(options):
    work = os.path.join(options.work, "full-disk")
    image, mount_point = os.path.join(work, "disk.img"), os.path.join(work, "mnt")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(mount_point)
    if shutil.which("mkfs.ext4") is None:
        skip("mkfs.ext4 is missing")
    subprocess.run(["truncate", "-s", "2M", image], check=True)
    subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True, capture_output=True)
    mounted = subprocess.run(["mount", "-o", "loop", image, mount_point], capture_output=True)
    if mounted.returncode != 0:
        skip(f"a disk image cannot be mounted here: {mounted.stderr.decode().strip()}")
    try:
        folder = Folder(argparse.Namespace(work=mount_point, cfg=options.cfg), "disk")
        attempt, before = earlier_results(options, folder)
        with open(os.path.join(mount_point, "filler"), "wb") as filler:
            try:
                while True:
                    filler.write(b"\0" * 4096)
                    filler.flush()
                    os.fsync(filler.fileno())
            except OSError:
                pass
        results = folder.file(attempt.results_name)
        run = Run(options.drive, folder.path, SHIPPED)
        run.send(["answer No No No"] + attempt.body + attempt.final)
        status = run.finish()
        if status != 0 or not run.ended_in_order():
            raise Fault(f"the run did not end in order on the full disk: status {status}, {run.events[-3:]}")
        shown = check_failed_writes(run, results, "No space left on device", 1)
        after = folder.read(attempt.results_name)
        check_whole(after, attempt, before)
        added = attempts(after[len(before):], attempt.separator, SHIPPED.test_id, SHIPPED.questions)
        if added not in ([], ["H"]):
            raise Fault(f"the records cannot fit on the disk, yet the file gained {added}")
        return f"{shown} failed writes reported, the file holds whole lines ({''.join(added) or 'nothing'} added)"
    finally:
        subprocess.run(["umount", mount_point], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


NOT_REGULAR = "а не обикновен файл"


def special_files(options):
    """Each special file in place of the results, the lock file or the journal beside earlier
    results, in a folder of its own."""
    made, faults = [], []
    for role in ("results", "lock", "journal"):
        for kind in ("symlink", "dangling-symlink", "fifo", "folder"):
            folder = Folder(options, f"special-{role}-{kind}")
            attempt = attempt_for()
            # A journal with no results file is only a leftover, removed at the start.
            before = earlier_results(options, folder)[1] if role == "journal" else None
            folder.configure(attempt)
            outside = os.path.join(os.path.dirname(folder.path), "outside.txt")
            with open(outside, "wb") as f:
                f.write(b"not the program's\r\n")
            name = {"results": attempt.results_name, "lock": SHIPPED.test_id + ".0AS",
                    "journal": attempt.results_name + ".JNL"}[role]
            path = folder.file(name)
            {"symlink": lambda: os.symlink(outside, path),
             "dangling-symlink": lambda: os.symlink(outside + ".missing", path),
             "fifo": lambda: os.mkfifo(path),
             "folder": lambda: os.mkdir(path)}[kind]()

            where = f"{kind} as the {role} file"
            try:
                check_special(options, folder, attempt, role, kind, path, outside, where)
                if before is not None and folder.read(attempt.results_name) != before:
                    raise Fault(f"{where}: the earlier results changed")
                made.append(where)
            except (Fault, Broken_Results) as fault:
                faults.append(str(fault))
    if faults:
        raise Fault("; ".join(faults))
    return f"refused and named: {', '.join(made)}"


def check_special(options, folder, attempt, role, kind, path, outside, where):
    run = Run(options.drive, folder.path, SHIPPED)
    run.send(["answer No No No"] + attempt.body + attempt.final)
    try:
        status = run.finish(timeout=30)
    except Broken_Results:
        raise Fault(f"{where}: the program hung")
    messages = [e for e in run.events if e["event"] == "message" and e["code"] is None]
    if not messages or any(path not in m["text"] or NOT_REGULAR not in m["text"] for m in messages):
        raise Fault(f"{where}: no message that names the file and why: {messages}")
    if role != "lock" and (status != 0 or not run.ended_in_order()):
        raise Fault(f"{where}: the run did not end in order: status {status}")
    if role == "lock" and status != 73:
        raise Fault(f"{where}: the start ended with status {status}, not 73")
    with open(outside, "rb") as f:
        if f.read() != b"not the program's\r\n":
            raise Fault(f"{where}: the file outside the folder was written")
    if os.path.exists(outside + ".missing"):
        raise Fault(f"{where}: the link was followed out of the folder")
    if not os.path.islink(path) and kind.endswith("symlink"):
        raise Fault(f"{where}: the link was replaced")


CASES = {"special-files": special_files, "readonly-folder": readonly_folder, "readonly-results": readonly_results,
         "file-size-limit": file_size_limit, "full-disk": full_disk}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    for path in ("drive", "cfg", "work"):
        setattr(options, path, os.path.abspath(getattr(options, path)))
    try:
        print(f"{options.case}: {CASES[options.case](options)}")
    except (Fault, Broken_Results) as fault:
        print(f"FAULT {options.case}: {fault}")
        sys.exit(1)


if __name__ == "__main__":
    main()
