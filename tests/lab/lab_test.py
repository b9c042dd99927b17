#!/usr/bin/env python3
"""A lab of student machines, each a real kvizbor-collect in a network namespace of its own, and
one PostgreSQL 15 server on the lab's network; whole attempts run through the real program
(kvizbor-drive) in every machine's TEST folder, during a lesson that meets:

  1. the server stopped for 30 s, then started again;
  2. at the same time, on different machines, for about 30 s: a network partition (nftables on
     the hub's bridge drops every frame of the machine), at least 500 kills of services at random
     instants (each restarted at once), and a full disk under the services' cursors (a small
     tmpfs filled up); throughout the lesson some test programs are killed during their appends
     and started again, which completes or cuts back the broken append;

after which every attempt of every results file must be in the archive exactly once and equal to
the file: per machine and file, batches from offset 0 with no gap and no repeat, their bytes the
file's bytes, each chain the SHA-256 of the file up to the batch's end. Then the live status
must tell a running, a broken-off, an idle and a finished test; a student account can neither
read the service's password file nor write a SQLite archive that a service made (and --check
runs with the service's rights only); and a results file is edited, one cut short, one deleted
and one edited behind a planted journal: the batches stay, a tampering event is recorded for
each and kvizbor-report --db names them in tampering.csv.

The lab's network lives in namespaces this test makes (a bridge in a hub namespace, which also
holds the server and this process, and a veth per machine); no traffic leaves them. Every
namespace, process and mount is removed at the end, whatever happens, and ones left by an
earlier run that was killed are removed at the start. Needs root (CI runs as root): otherwise
exit 77, which CTest counts as skipped.
"""
import argparse
import base64
import ctypes
import hashlib
import json
import os
import pwd
import random
import re
import shutil
import subprocess
import sys
import threading
import time
import traceback
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

from checks import open_to_other_accounts
from driver_session import SYNC, Attempt, Bank, Folder, Run
from pg_server import Pg_Server

PREFIX = "kvl"
SUBNET = "10.77"
SERVER = f"{SUBNET}.0.1"
SERVICE_USER = "daemon"  # the service's own account in the test
STUDENT_USER = "nobody"
CLONE_NEWNET = 0x40000000
BANK = Bank("ZX_TEMA5", 21, None)


def run(*command, check=True, timeout=30, **kwargs):
    return subprocess.run(list(command), check=check, capture_output=True, text=True,
                          timeout=timeout, **kwargs)


def pid_alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


class Network:
    """The hub namespace with the bridge and the server's address; one namespace per machine."""

    def __init__(self, count):
        tag = os.getpid()
        self.hub = f"{PREFIX}{tag}h"
        self.machines = [f"{PREFIX}{tag}m{i}" for i in range(count)]
        self.made = []

    @staticmethod
    def remove_stale():
        """Namespaces of an earlier run whose process is gone."""
        listed = run("ip", "netns", "list", check=False).stdout
        for name in re.findall(rf"^({PREFIX}(\d+)[hm]\d*)", listed, re.M):
            if not pid_alive(int(name[1])):
                run("ip", "netns", "del", name[0], check=False)

    def _add(self, name):
        run("ip", "netns", "add", name)
        self.made.append(name)
        run("ip", "-n", name, "link", "set", "lo", "up")

    def up(self):
        self._add(self.hub)
        run("ip", "-n", self.hub, "link", "add", "br0", "type", "bridge")
        run("ip", "-n", self.hub, "addr", "add", f"{SERVER}/16", "dev", "br0")
        run("ip", "-n", self.hub, "link", "set", "br0", "up")
        for i, name in enumerate(self.machines):
            self._add(name)
            run("ip", "-n", self.hub, "link", "add", f"v{i}", "type", "veth", "peer", "name",
                "eth0", "netns", name)
            run("ip", "-n", self.hub, "link", "set", f"v{i}", "master", "br0", "up")
            run("ip", "-n", name, "addr", "add", f"{SUBNET}.1.{i + 1}/16", "dev", "eth0")
            run("ip", "-n", name, "link", "set", "eth0", "up")

    def enter_hub(self):
        """This process (and what it starts from now on) joins the hub, where the server runs."""
        libc = ctypes.CDLL(None, use_errno=True)
        fd = os.open(f"/run/netns/{self.hub}", os.O_RDONLY)
        try:
            if libc.setns(fd, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns into the hub namespace")
        finally:
            os.close(fd)

    def partition(self, i):
        """Drops every frame to and from machine i on the hub's bridge, out of the machine's
        sight, as a broken switch or cable would: its own kernel sees no failed send, and its
        connections learn of the cut only from their own time-outs."""
        rules = (f"table bridge kvzlab{i} {{\n"
                 f" chain prerouting {{ type filter hook prerouting priority 0; "
                 f"iifname \"v{i}\" drop; }}\n"
                 f" chain postrouting {{ type filter hook postrouting priority 0; "
                 f"oifname \"v{i}\" drop; }}\n"
                 "}\n")
        run("ip", "netns", "exec", self.hub, "nft", "-f", "-", input=rules)

    def heal(self, i):
        run("ip", "netns", "exec", self.hub, "nft", "delete", "table", "bridge", f"kvzlab{i}",
            check=False)

    def down(self):
        for name in reversed(self.made):
            run("ip", "netns", "del", name, check=False)


class Service:
    """One machine's kvizbor-collect, as the service user, in the machine's namespace."""

    def __init__(self, options, namespace, config, log):
        inside = ["ip", "netns", "exec", namespace] if namespace else []  # none: no network needed
        self.command = inside + ["setpriv", f"--reuid={SERVICE_USER}",
                        f"--regid={SERVICE_USER}", "--clear-groups", "--pdeathsig", "KILL",
                        options.collect, "--config", config]
        self.log = log
        self.process = None

    def start(self):
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log, umask=0o027)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait(30)

    def log_text(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()


class Machine:
    def __init__(self, options, lab, index, archive_url, password_file, state=None):
        self.index = index
        self.name = f"lab-pc{index + 1:02}"
        self.folder = Folder(options, f"m{index + 1:02}")
        self.root = os.path.dirname(self.folder.path)
        self.state = state or os.path.join(self.root, "state")
        os.makedirs(self.state, exist_ok=True)
        service = pwd.getpwnam(SERVICE_USER)
        os.chown(self.state, service.pw_uid, service.pw_gid)
        os.chmod(self.state, 0o750)
        self.config = os.path.join(self.root, "collect.conf")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write(f"[collect]\nfolders = {self.folder.path}\narchive = {archive_url}\n"
                    f"password_file = {password_file}\nmachine = {self.name}\n"
                    f"state = {self.state}\n")
        namespace = lab.machines[index] if lab else None
        self.service = Service(options, namespace, self.config, os.path.join(self.root, "collect.log"))
        self.attempts = 0
        self.killed_programs = 0

    def results(self):
        found = {}
        for name in os.listdir(self.folder.path):
            if name.upper().endswith((".CSV", ".TXT")):
                with open(self.folder.file(name), "rb") as f:
                    found[(self.name, self.folder.file(name))] = f.read()
        return found


class Lesson:
    """Whole attempts through the real program on every machine until stopped; some programs are
    killed during the appends at the end and started again, as the next student would."""

    def __init__(self, options, machines, seed):
        self.options, self.machines, self.seed = options, machines, seed
        self.stop = threading.Event()
        self.slots = threading.Semaphore(options.programs)
        self.faults = []
        self.threads = [threading.Thread(target=self._machine, args=(m,), daemon=True) for m in machines]

    def start(self):
        for thread in self.threads:
            thread.start()

    def finish(self):
        self.stop.set()
        for thread in self.threads:
            thread.join(120)

    def _machine(self, machine):
        rng = random.Random(self.seed * 1000 + machine.index)
        while not self.stop.is_set() and machine.attempts < self.options.attempts:
            try:
                with self.slots:
                    self._attempt(machine, rng)
            except Exception as fault:  # a hung or failed driver is a fault of the lesson
                self.faults.append(f"{machine.name}: {fault!r}")
                return
            self.stop.wait(rng.uniform(0.3, 2.0))

    def _attempt(self, machine, rng):
        attempt = Attempt(rng, BANK, rng.choice(["min", "exit"]))
        machine.folder.configure(attempt)
        program = Run(self.options.drive, machine.folder.path, BANK)
        if rng.random() < 0.2:
            # Killed at a random instant of its last commands: the appends of the records.
            program.send(attempt.body + [SYNC])
            program.wait_for("ticks")
            program.send(attempt.final)
            time.sleep(rng.uniform(0, 0.01))
            if program.kill():
                machine.killed_programs += 1
                # The next start completes or cuts back a broken append (and stops with message
                # 10 at the lock); the teacher then removes the lock file.
                again = Run(self.options.drive, machine.folder.path, BANK)
                again.send(["start", SYNC, "quit"])
                again.finish()
        else:
            program.send(attempt.body + attempt.final)
            program.finish()
            if not program.ended_in_order():
                raise RuntimeError(f"an attempt did not end in order: {program.events[-3:]}")
        machine.folder.reset_lock(BANK)
        machine.attempts += 1


def archive_dump(options, url):
    result = run(options.archive_tool, "dump", url, timeout=60, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"the archive cannot be read: {result.stderr}")
    return json.loads(result.stdout)


def differences(dump, truth):
    """What keeps the archive from holding every results file exactly once, as it is now."""
    rows = defaultdict(list)
    for batch in dump["batches"]:
        rows[(batch["machine"], batch["file"])].append(batch)
    faults = []
    for key, data in truth.items():
        position = 0
        for batch in sorted(rows.get(key, []), key=lambda b: b["offset"]):
            content = base64.b64decode(batch["bytes"])
            if batch["offset"] != position:
                faults.append(f"{key}: a batch at {batch['offset']}, expected {position} "
                              f"({'a repeat' if batch['offset'] < position else 'a gap'})")
                break
            end = position + len(content)
            if data[position:end] != content:
                faults.append(f"{key}: the batch at {position} differs from the file")
                break
            if hashlib.sha256(data[:end]).hexdigest() != batch["chain"]:
                faults.append(f"{key}: the chain of the batch at {position} is wrong")
                break
            position = end
        else:
            if position != len(data):
                faults.append(f"{key}: archived {position} of {len(data)} bytes")
    for key in rows.keys() - truth.keys():
        faults.append(f"{key}: in the archive, but no such results file")
    return faults


def pending(machines):
    """The results files as they are now."""
    truth = {}
    for machine in machines:
        truth.update(machine.results())
    return truth


def wait_until_archived(options, url, machines, deadline_s):
    truth = pending(machines)
    deadline = time.monotonic() + deadline_s
    while True:
        faults = differences(archive_dump(options, url), truth)
        if not faults:
            return truth
        if time.monotonic() > deadline:
            raise RuntimeError(f"after {deadline_s} s the archive still differs from the files:\n  "
                               + "\n  ".join(faults[:20]))
        time.sleep(0.5)


def kill_services(services, count, window_s, rng):
    """count kills at random instants, each service restarted at once; at most window_s long."""
    done = 0
    deadline = time.monotonic() + window_s
    while done < count and time.monotonic() < deadline:
        service = rng.choice(services)
        time.sleep(rng.uniform(0, 0.12))
        service.kill()
        service.start()
        done += 1
    return done


def fill(folder):
    """Fills the file system of folder up to its last byte."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
    return path


def check_tampering(options, url, machines, truth, work):
    """An edited, a cut and a deleted results file: the batches stay, an event each, the report
    names them."""
    before = archive_dump(options, url)
    edited, cut, deleted, behind_journal = [sorted(m.results())[0][1] for m in machines[:3] + machines[4:5]]
    # A journal planted beside a file keeps its appends from being read, but must not hide a
    # change below what was archived.
    with open(behind_journal + ".JNL", "wb") as f:
        f.write(b"KVZJRNL2" + b"\0" * 64)
    with open(behind_journal, "r+b") as f:
        f.seek(10)
        f.write(b"Z")
    with open(edited, "r+b") as f:
        data = f.read()
        at = data.index(b"\r\n") + 2 + 5  # inside the first attempt's records
        f.seek(at)
        f.write(b"X" if data[at:at + 1] != b"X" else b"Y")
    with open(cut, "r+b") as f:
        f.truncate(len(f.read()) // 2)
    os.unlink(deleted)
    files = {edited: "промен", cut: "съкратен", deleted: "изтрит", behind_journal: "промен"}

    deadline = time.monotonic() + 30
    while True:
        after = archive_dump(options, url)
        seen = {e["file"]: e["what"] for e in after["tampering"]}
        if all(file in seen and word in seen[file] for file, word in files.items()):
            break
        if time.monotonic() > deadline:
            raise RuntimeError(f"tampering events missing: expected {files}, found {seen}")
        time.sleep(0.3)
    kept = {(b["machine"], b["file"], b["offset"], b["chain"]) for b in after["batches"]}
    lost = [b for b in before["batches"] if (b["machine"], b["file"], b["offset"], b["chain"]) not in kept]
    if lost:
        raise RuntimeError(f"{len(lost)} archived batches are gone after the changes")
    # What the files hold now is the changer's: none of it may reach the archive as the
    # program's (no attempt runs on these machines any more).
    old = {(b["machine"], b["file"], b["offset"], b["chain"]) for b in before["batches"]}
    forged = [b for b in after["batches"]
              if b["file"] in files and (b["machine"], b["file"], b["offset"], b["chain"]) not in old]
    if forged:
        raise RuntimeError(f"{len(forged)} batches of the changed files were archived: "
                           f"{sorted({b['file'] for b in forged})}")
    report = os.path.join(work, "report")
    made = run(options.report, "--db", url, "-o", report, check=False, timeout=120)
    if made.returncode != 0:
        raise RuntimeError(f"kvizbor-report --db failed: {made.stderr}")
    with open(os.path.join(report, "tampering.csv"), encoding="utf-8") as f:
        listed = f.read()
    missing = [file for file in files if file not in listed]
    if missing:
        raise RuntimeError(f"tampering.csv does not name {missing}:\n{listed}")
    return len(files)


def check_live_status(options, url, machine):
    """What the live view hears of a test's lock file: a program running, killed (the lock left
    empty), the lock removed by the teacher, an attempt that ended in order."""
    lock = machine.folder.file(BANK.test_id + ".0AS")

    def wait_for(state, what):
        deadline = time.monotonic() + 30
        while True:
            heard = {m["machine"]: m["files"] for m in archive_dump(options, url)["machines"]}
            files = heard.get(machine.name, {})
            if any(file.startswith(machine.folder.path) and seen == state for file, seen in files.items()):
                return
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what}: the status never said {state}, but {files}")
            time.sleep(0.3)

    attempt = Attempt(random.Random(9), BANK, "min")
    machine.folder.configure(attempt)
    program = Run(options.drive, machine.folder.path, BANK)
    program.send(attempt.body + [SYNC])
    program.wait_for("ticks")
    wait_for("running", "a program in the middle of its test")
    program.kill()
    wait_for("broken_off", "a program killed during its test")
    os.unlink(lock)
    wait_for("idle", "the lock file removed")
    program = Run(options.drive, machine.folder.path, BANK)
    program.send(attempt.body + attempt.final)
    program.finish()
    wait_for("finished", "an attempt ended in order")
    machine.folder.reset_lock(BANK)


def init_archive(options, superuser_url):
    """kvizbor-report --db-init as the teacher runs it, and its password file copied for the
    services as the guide says (install -m 0600 -o SERVICE)."""
    home = os.path.join(options.work, "teacher")
    os.makedirs(home)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       PGPASSFILE=os.path.join(home, ".pgpass"))
    made = run(options.report, "--db-init", superuser_url, env=environment, timeout=120)
    written = re.search(r"(/\S+\.password)", made.stdout)
    if not written or "[collect]" not in made.stdout:
        raise RuntimeError(f"--db-init said neither the password file nor the settings:\n{made.stdout}")
    if os.stat(written.group(1)).st_mode & 0o077:
        raise RuntimeError(f"--db-init left the password readable by others: {written.group(1)}")
    password_file = os.path.join(options.work, "collect.password")
    run("install", "-m", "0600", "-o", SERVICE_USER, "-g", SERVICE_USER, written.group(1), password_file)
    return password_file


def check_student(options, work, password_file):
    """The student's account cannot read the password nor write a SQLite archive of a service."""
    student = ["runuser", "-u", STUDENT_USER, "--"]
    if run(*student, "cat", password_file, check=False).returncode == 0:
        raise RuntimeError("a student account can read the service's password file")
    machine = Machine(options, None, 99, os.path.join(work, "m100", "state", "archive.sqlite"), "")
    # --check as the service: yes for its own archive, no as root, no for one it cannot write.
    as_service = machine.service.command[:machine.service.command.index(options.collect)]
    checked = run(*as_service, options.collect, "--check", "--config", machine.config, check=False)
    if checked.returncode != 0 or "може да пише" not in checked.stdout:
        raise RuntimeError(f"--check as the service failed: {checked.stdout}{checked.stderr}")
    if run(options.collect, "--check", "--config", machine.config, check=False).returncode == 0:
        raise RuntimeError("--check ran as root")
    elsewhere = os.path.join(work, "elsewhere.conf")
    with open(machine.config, encoding="utf-8") as f, open(elsewhere, "w", encoding="utf-8") as g:
        g.write(f.read().replace(f"archive = {machine.state}", "archive = /var/lib/nowhere"))
    os.chmod(elsewhere, 0o644)
    if run(*as_service, options.collect, "--check", "--config", elsewhere, check=False).returncode != 1:
        raise RuntimeError("--check said yes for an archive the service cannot write")
    machine.service.start()
    try:
        archive = os.path.join(machine.state, "archive.sqlite")
        attempt = Attempt(random.Random(5), BANK, "min")
        machine.folder.configure(attempt)
        program = Run(options.drive, machine.folder.path, BANK)
        program.send(attempt.body + attempt.final)
        program.finish()
        wait_until_archived(options, archive, [machine], 30)
        writes = [["sh", "-c", f"echo x >> '{archive}'"],
                  ["sh", "-c", f"echo x > '{machine.state}/new'"],
                  ["sh", "-c", f"cat '{archive}' > /dev/null"]]
        for command in writes:
            if run(*student, *command, check=False).returncode == 0:
                raise RuntimeError(f"a student account could run {command[-1]!r}")
    finally:
        machine.service.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--collect", required=True)
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--archive-tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--machines", type=int, default=30)
    parser.add_argument("--kills", type=int, default=500)
    parser.add_argument("--attempts", type=int, default=100, help="at most, per machine")
    parser.add_argument("--programs", type=int, default=6, help="test programs running at once")
    parser.add_argument("--outage", type=int, default=30, help="seconds of each outage")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    for tool in ("collect", "drive", "cfg", "report", "archive_tool"):
        setattr(options, tool, os.path.abspath(getattr(options, tool)))
    if os.geteuid() != 0 or not shutil.which("nft") or not shutil.which("setpriv"):
        print("needs root, nft and setpriv: skipped")
        return 77
    os.makedirs(options.work, exist_ok=True)
    if not open_to_other_accounts(options.collect, options.work):
        print(f"the service's account cannot reach {options.collect} or {options.work}: skipped")
        return 77
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    rng = random.Random(options.seed)

    Network.remove_stale()
    options.work = os.path.join(os.path.abspath(options.work), str(os.getpid()))
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    os.chmod(options.work, 0o755)
    network = Network(options.machines)
    server = None
    machines = []
    mounts = []
    lesson = None
    started = time.monotonic()
    try:
        network.up()
        network.enter_hub()
        server = Pg_Server(os.path.join(options.work, "pg"), host=SERVER, port=5432).start()
        server.create_database("kvizbor")
        # The lab's machines reach the server over the lab's network, with their passwords.
        with open(os.path.join(server.data, "pg_hba.conf"), "a") as f:
            f.write(f"host all all {SUBNET}.0.0/16 scram-sha-256\n")
        server.psql("SELECT pg_reload_conf()")
        admin_url = server.socket_url("kvizbor")
        password_file = init_archive(options, admin_url)
        archive_url = f"postgresql://kvizbor_collect@{SERVER}:5432/kvizbor"

        count = options.machines
        partitioned = range(0, count // 5)                       # 6 of 30
        full = range(count - count // 10, count)                 # 3 of 30
        killed = range(count // 5, count - count // 10)          # the other 21
        for i in range(count):
            state = None
            if i in full:
                state = os.path.join(options.work, f"full{i}")
                os.makedirs(state)
                run("mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", state)
                mounts.append(state)
            machines.append(Machine(options, network, i, archive_url, password_file, state))
        for machine in machines:
            machine.service.start()

        lesson = Lesson(options, machines, options.seed)
        lesson.start()
        time.sleep(3)
        print(f"{time.monotonic() - started:.0f} s: the server stops for {options.outage} s")
        before_outage = pending(machines)
        server.stop()
        time.sleep(options.outage)
        written_in_outage = pending(machines) != before_outage
        server.start()
        print(f"{time.monotonic() - started:.0f} s: the server is back; partition of "
              f"{len(partitioned)} machines, kills on {len(killed)}, full disks on {len(full)}")
        for i in partitioned:
            network.partition(i)
        fillers = [fill(machines[i].state) for i in full]
        phase_end = time.monotonic() + options.outage
        kills = kill_services([machines[i].service for i in killed], options.kills, 150, rng)
        time.sleep(max(0.0, phase_end - time.monotonic()))
        waiting_partition = differences(archive_dump(options, server.socket_url("kvizbor")),
                                        pending([machines[i] for i in partitioned]))
        for i in partitioned:
            network.heal(i)
        for filler in fillers:
            os.unlink(filler)
        print(f"{time.monotonic() - started:.0f} s: healed after {kills} kills")
        lesson.finish()
        if lesson.faults:
            raise RuntimeError("the lesson failed: " + "; ".join(lesson.faults[:5]))
        if kills < options.kills:
            raise RuntimeError(f"only {kills} of {options.kills} kills in time")
        journals = [f for m in machines for f in os.listdir(m.folder.path) if f.endswith(".JNL")]
        if journals:
            raise RuntimeError(f"journals left behind: {journals}")
        full_disk_hit = [m.name for i, m in enumerate(machines) if i in full and
                         "не може да се запише" in m.service.log_text()]
        if len(full_disk_hit) != len(full):
            raise RuntimeError(f"the full disk was not met by every machine: {full_disk_hit}")

        # Each fault held something back while it lasted: it was met, not slept through.
        if not waiting_partition:
            raise RuntimeError("the partitioned machines' batches reached the archive meanwhile")
        if not written_in_outage:
            raise RuntimeError("no batch was written while the server was stopped")
        truth = wait_until_archived(options, server.socket_url("kvizbor"), machines, 150)
        attempts = sum(m.attempts for m in machines)
        print(f"{time.monotonic() - started:.0f} s: {len(truth)} results files, {attempts} attempts "
              f"({sum(m.killed_programs for m in machines)} programs killed during their appends) "
              "archived exactly once")
        heard = {m["machine"] for m in archive_dump(options, admin_url)["machines"]}
        missing = [m.name for m in machines if m.name not in heard]
        if missing:
            raise RuntimeError(f"no status from {missing}")

        check_live_status(options, admin_url, machines[3])
        print(f"{time.monotonic() - started:.0f} s: the live status told running, broken off, "
              "idle and finished")
        check_student(options, options.work, password_file)
        print(f"{time.monotonic() - started:.0f} s: a student account can read no password and "
              "write no archive")
        events = check_tampering(options, admin_url, machines, truth, options.work)
        print(f"{time.monotonic() - started:.0f} s: {events} changed files recorded and reported")
        return 0
    except Exception as fault:
        print(f"FAULT: {fault}")
        traceback.print_exc()
        for machine in machines[:3]:
            print(f"--- {machine.name} log:\n{machine.service.log_text()[-2000:]}")
        return 1
    finally:
        if lesson:
            lesson.stop.set()
        for machine in machines:
            machine.service.kill()
        if server:
            server.remove()
        for mount in mounts:
            run("umount", "-l", mount, check=False)
        network.down()
        shutil.rmtree(options.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
