#!/usr/bin/env python3
"""kvizbor-report with a lab's archive, against a PostgreSQL 15 server of the test's own and
SQLite: --db-init makes the schema and the roles once (run again it changes nothing), keeps the
passwords where only the user reads them, and the roles can do what they must and nothing else;
the report from PostgreSQL is the report from the files; two machines whose files begin with the
same bytes keep two attempts; tampering events reach tampering.csv and the page, and a file line
changed after archiving is named; two writers of one SQLite archive wait for each other, and one
that waits too long says which program holds the archive."""
import argparse
import hashlib
import os
import pwd
import re
import shutil
import sqlite3
import stat
import subprocess
import threading

from checks import check, open_to_other_accounts
from pg_server import BIN, Pg_Server

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXPECTED = os.path.join(ROOT, "tests", "scenarios", "expected")
TABLES = ("tests.csv", "questions.csv", "attempts.csv", "responses.csv")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Tool:
    def __init__(self, report, home):
        self.report = report
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.env.pop("PGPASSFILE", None)

    def run(self, *arguments, check_ok=True):
        done = subprocess.run([self.report, *arguments], capture_output=True, text=True,
                              timeout=120, env=self.env)
        if check_ok:
            check(done.returncode == 0, f"{arguments}: {done.returncode} {done.stdout} {done.stderr}")
        return done


def psql_as(server, role, password, sql):
    """sql over TCP as role with its password: the proof that the password works."""
    return subprocess.run(
        [os.path.join(BIN, "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-w",
         "-h", server.host, "-p", str(server.port), "-U", role, "-d", "school", "-c", sql],
        capture_output=True, text=True, timeout=60, env=dict(os.environ, PGPASSWORD=password))


def catalogue(server):
    """The roles with their password verifiers, and the schema with every grant."""
    roles = server.psql("SELECT rolname, rolpassword, rolcanlogin, rolsuper FROM pg_authid "
                        "WHERE rolname LIKE 'kvizbor%' ORDER BY 1").stdout
    schema = subprocess.run([os.path.join(BIN, "pg_dump"), "--schema-only", "-h", server.socket_dir,
                             "-p", str(server.port), "-U", "postgres", "school"],
                            capture_output=True, text=True, timeout=60, check=True).stdout
    # pg_dump fences its output with a key of its own, new on every run.
    schema = "\n".join(line for line in schema.splitlines()
                       if not line.startswith(("\\restrict", "\\unrestrict")))
    rows = server.psql("SELECT * FROM kvizbor.archive_version", database="school").stdout
    return roles + schema + rows


# The guide's way: the teacher's own role owns the database and may create roles; no superuser.
OWNER, OWNER_PASSWORD = "uchitel", "parola-na-uchitelya"


def lab_init(server, tool, home):
    server.psql(f"CREATE ROLE {OWNER} LOGIN CREATEROLE PASSWORD '{OWNER_PASSWORD}'")
    server.psql(f"CREATE DATABASE school OWNER {OWNER}")
    superuser = server.url("school", user=OWNER, password=OWNER_PASSWORD)
    # Nowhere to keep the passwords: nothing is made, so no role is left with a lost password.
    # Root may write anywhere, so as root the tool runs as another account, which must reach it.
    locked_home = os.path.join(home, "locked")
    os.makedirs(locked_home, mode=0o555)
    as_user = {}
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        as_user["preexec_fn"] = lambda: (os.setgid(nobody.pw_gid), os.setuid(nobody.pw_uid))
    if os.geteuid() == 0 and not open_to_other_accounts(tool.report, locked_home):
        print(f"another account cannot reach {tool.report} or {locked_home}: "
              "--db-init without a place for the passwords is left out")
    else:
        refused = subprocess.run([tool.report, "--db-init", superuser], capture_output=True,
                                 text=True, timeout=120,
                                 env=dict(tool.env, HOME=locked_home,
                                          XDG_CONFIG_HOME=os.path.join(locked_home, ".config")),
                                 **as_user)
        check(refused.returncode == 1 and "не може да се създаде" in refused.stderr, refused.stderr)
        check(server.psql("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'kvizbor%'")
              .stdout.strip() == "0", "roles made without a place for their passwords")
    first = tool.run("--db-init", superuser)
    check(OWNER_PASSWORD not in first.stdout + first.stderr, "the owner's password shown")
    check("[collect]\narchive = postgresql://kvizbor_collect@127.0.0.1:" in first.stdout,
          f"the lines of collect.conf: {first.stdout}")
    password_file = next(line.split()[-2] for line in first.stdout.splitlines()
                         if line.strip().startswith("sudo install"))
    pgpass = os.path.join(home, ".pgpass")
    for path in (password_file, pgpass):
        mode = stat.S_IMODE(os.stat(path).st_mode)
        check(mode == 0o600, f"{path}: mode {oct(mode)}")
    collect_password = read(password_file).decode().strip()
    check(collect_password not in first.stdout, "the collector's password printed")
    before = catalogue(server)
    again = tool.run("--db-init", superuser)
    check("вече" in again.stdout and "не е променена" in again.stdout, again.stdout)
    check(catalogue(server) == before, "a second --db-init changed the database")
    check(read(pgpass).count(b"kvizbor_teacher") == 1, "the teacher's password added twice")

    # The collector's password logs in over TCP; it may insert and nothing else.
    check(psql_as(server, "kvizbor_collect", collect_password, "SELECT 1").returncode == 0,
          "the collector cannot log in with its password")
    for sql in ("SELECT count(*) FROM kvizbor.batches", "DELETE FROM kvizbor.tampering",
                "UPDATE kvizbor.machine_status SET state = ''"):
        refused = psql_as(server, "kvizbor_collect", collect_password, sql)
        check(refused.returncode != 0 and "permission denied" in refused.stderr, f"{sql}: {refused}")
    return collect_password


def collector_insert(server, password, machine, file, data, seen=None):
    """What a collector sends: here each file one batch, and a tampering event when given."""
    sql = ("INSERT INTO kvizbor.batches (machine, file, byte_offset, chain, previous_chain, bytes, "
           f"stored_at, read_from) VALUES ('{machine}', '{file}', 0, "
           f"'\\x{hashlib.sha256(data).hexdigest()}', '', '\\x{data.hex()}', "
           "'2027-01-05T09:31:00.000Z', '') ON CONFLICT DO NOTHING")
    if seen:
        sql += (f"; INSERT INTO kvizbor.tampering (machine, file, seen_at, what) VALUES "
                f"('{machine}', '{file}', '{seen[0]}', '{seen[1]}')")
    done = psql_as(server, "kvizbor_collect", password, sql)
    check(done.returncode == 0, f"the collector's insert: {done.stderr}")


def lab_report(server, tool, work, collect_password):
    lesson = os.path.join(work, "lesson")
    shutil.copytree(EXPECTED, lesson)
    superuser = server.url("school", user=OWNER, password=OWNER_PASSWORD)
    teacher = server.url("school", user="kvizbor_teacher")  # its password from ~/.pgpass
    read_only = tool.run(lesson, "--db", teacher, "-o", os.path.join(work, "r0"))
    check("само за четене" in read_only.stdout, f"files with the teacher's role: {read_only.stdout}")
    check(server.psql("SELECT count(*) FROM kvizbor.batches", database="school").stdout.strip() == "0",
          "the teacher's role stored files")
    tool.run(lesson, "--db", superuser, "-o", os.path.join(work, "stored"))
    files = tool.run(lesson, "-o", os.path.join(work, "files"))
    attempts = int(re.search(r"Опити: (\d+) ", files.stdout).group(1))
    tool.run("--db", teacher, "-o", os.path.join(work, "pg"))
    for table in TABLES:
        check(read(os.path.join(work, "pg", table)) == read(os.path.join(work, "files", table)),
              f"{table} from PostgreSQL differs from the one from the files")
    check(read(os.path.join(work, "pg", "tampering.csv")) == b"\xef\xbb\xbfmachine,file,time,what\r\n",
          "tampering.csv of an archive without events")

    # Two machines whose attempts began in the same second with the same answer order: m1's
    # ended (and its file was later edited by hand, which its collector saw), m2's broke off
    # after the header.
    whole = read(os.path.join(EXPECTED, "results_csv_bank_order.CSV")).replace(b"09:30:05", b"11:15:00")
    broken_off = whole[:whole.index(b"\r\n") + 2]
    collector_insert(server, collect_password, "m1", "/TEST/ZX_TEMA501.CSV", whole,
                     ("2027-01-05T10:00:00.000Z", "променени байтове 130–133"))
    collector_insert(server, collect_password, "m2", "/TEST/ZX_TEMA501.CSV", broken_off)
    lab = tool.run("--db", teacher, "-o", os.path.join(work, "lab"))
    check("Промени на файлове след архивирането им: 1 (в tampering.csv)" in lab.stdout, lab.stdout)
    check(f"Опити: {attempts + 2} (завършени {attempts + 1}, незавършени 1)" in lab.stdout,
          f"two machines in the same second: {lab.stdout}")
    events = read(os.path.join(work, "lab", "tampering.csv")).decode("utf-8-sig")
    check(events == "machine,file,time,what\r\nm1,/TEST/ZX_TEMA501.CSV,2027-01-05T10:00:00.000Z,"
                    "променени байтове 130–133\r\n", f"tampering.csv: {events!r}")
    page = read(os.path.join(work, "lab", "report.html")).decode()
    check("променени байтове 130–133" in page, "the page lists the tampering event")

    # The teacher reads m1's file as it is now, with a better grade written in.
    usb = os.path.join(work, "usb")
    os.makedirs(usb)
    with open(os.path.join(usb, "ZX_TEMA501.CSV"), "wb") as f:
        f.write(whole.replace("Слаб (2.00)".encode("cp1251"), "Отличен (6.00)".encode("cp1251")))
    compared = tool.run(usb, "--db", teacher, "-o", os.path.join(work, "usb-report"))
    check("Редове на файловете, различни от архива: 1 " in compared.stdout, compared.stdout)
    page = read(os.path.join(work, "usb-report", "report.html")).decode()
    check(f"{usb}/ZX_TEMA501.CSV:2 (в архива m1:/TEST/ZX_TEMA501.CSV)" in page and
          "Отличен (6.00)" in page, "the page names the changed line of the file")
    check(page.count("(в архива m") == 1, "only the changed line is named")


def two_writers(tool, work):
    folder = os.path.join(work, "sqlite")
    archive = os.path.join(folder, "archive.sqlite")
    lessons = []
    for i in range(2):
        lesson = os.path.join(folder, f"lesson{i}")
        os.makedirs(lesson)
        data = read(os.path.join(EXPECTED, "results_csv_bank_order.CSV"))
        with open(os.path.join(lesson, "ZX_TEMA501.CSV"), "wb") as f:
            f.write(data.replace(b"09:30:05", f"1{i}:30:05".encode()))
        lessons.append(lesson)
    tool.run(lessons[0], "--db", archive, "-o", os.path.join(folder, "first"))
    # Two reports storing at once both finish, round after round.
    for round_ in range(5):
        results = [None, None]

        def store(i):
            results[i] = tool.run(lessons[i], "--db", archive, "-o",
                                  os.path.join(folder, f"r{round_}{i}"), check_ok=False)
        threads = [threading.Thread(target=store, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for r in results:
            check(r.returncode == 0, f"round {round_}: {r.stderr}")
    # Another program holds the archive: a writer waits its time, then names it.
    holder = sqlite3.connect(archive, isolation_level=None)
    holder.execute("BEGIN IMMEDIATE")
    try:
        busy = tool.run(lessons[1], "--db", archive, "--wait", "1", "-o", os.path.join(folder, "b"),
                        check_ok=False)
    finally:
        holder.execute("ROLLBACK")
        holder.close()
    check(busy.returncode == 1 and f"(процес {os.getpid()})" in busy.stderr and "1 s" in busy.stderr,
          f"the holder of the archive: {busy.stderr}")

    # The teacher reads the collector's archive while its service is stopped: the folder is not
    # theirs to write, so SQLite cannot make the WAL index beside the file.
    check(not os.path.exists(archive + "-shm"), "the archive's WAL index left behind")
    report = os.path.join(work, "teacher-report")
    os.makedirs(report)
    os.chmod(report, 0o777)
    as_reader = {}
    if os.geteuid() == 0:
        if not open_to_other_accounts(tool.report, report):
            print(f"another account cannot reach {tool.report} or {report}: "
                  "the reader who may not write is left out")
            return
        nobody = pwd.getpwnam("nobody")
        as_reader["preexec_fn"] = lambda: (os.setgid(nobody.pw_gid), os.setuid(nobody.pw_uid))
    os.chmod(archive, 0o444)
    os.chmod(folder, 0o555)
    try:
        done = subprocess.run([tool.report, "--db", archive, "-o", report], capture_output=True,
                              text=True, timeout=120, env=dict(tool.env, HOME=report), **as_reader)
    finally:
        os.chmod(folder, 0o755)
        os.chmod(archive, 0o644)
    check(done.returncode == 0 and "Опити: 2 (завършени 2" in done.stdout,
          f"a reader who may not write the archive's folder: {done.stdout} {done.stderr}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--report", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    tool = Tool(options.report, home)
    two_writers(tool, work)
    with Pg_Server(os.path.join(work, "pg"), host="127.0.0.1") as server:
        collect_password = lab_init(server, tool, home)
        lab_report(server, tool, work, collect_password)
    print("ok")


main()
