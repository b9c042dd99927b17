#!/usr/bin/env python3
"""kvizbor-report --db: the SQLite archive keeps every attempt once, whatever file it is read from
and however often; the report from the archive alone is the report from the files; a database
that is damaged or not an archive is reported and left byte for byte as it was."""
import argparse
import hashlib
import os
import shutil
import sqlite3
import subprocess

from checks import check, fail

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXPECTED = os.path.join(ROOT, "tests", "scenarios", "expected")
TABLES = ("tests.csv", "questions.csv", "attempts.csv", "responses.csv")


def run(report, *arguments):
    return subprocess.run([report, *arguments], capture_output=True, text=True, timeout=60)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--report", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    lesson = os.path.join(work, "lesson")
    os.makedirs(lesson)
    for name in os.listdir(EXPECTED):
        shutil.copy(os.path.join(EXPECTED, name), lesson)
    # The CSV attempt with an argument of two lines after question 1, and a header alone of a run
    # that was still going when the files were collected.
    csv_file = os.path.join(lesson, "results_csv_bank_order.CSV")
    lines = read(csv_file).split(b"\r\n")
    lines[3:3] = ["по закона за поглъщането".encode("cp1251"), b"A v B"]
    with open(csv_file, "wb") as f:
        f.write(b"\r\n".join(lines))
    running = lines[0].replace(b"09:30:05", b"09:45:00") + b"\r\n"
    with open(os.path.join(lesson, "ZX_TEMA507.CSV"), "wb") as f:
        f.write(running)

    archive = os.path.join(work, "school.db")
    first = run(options.report, "--db", archive, lesson, "-o", os.path.join(work, "from-files"))
    check(first.returncode == 0, f"first read: {first.stderr}")
    check("4 нови" in first.stdout, f"first read: {first.stdout}")
    again = run(options.report, "--db", archive, lesson, "-o", os.path.join(work, "again"))
    check("0 нови" in again.stdout, f"the same files again: {again.stdout}")
    copy = os.path.join(work, "copy-from-usb")
    shutil.copytree(lesson, copy)
    os.rename(os.path.join(copy, "results_tab_separator.TXT"), os.path.join(copy, "ZX_TEMA599.TXT"))
    again = run(options.report, "--db", archive, copy, "-o", os.path.join(work, "copy"))
    check("0 нови" in again.stdout, f"a copy under other names: {again.stdout}")

    # The attempt that was running has ended since: its records replace the header alone.
    with open(os.path.join(copy, "ZX_TEMA507.CSV"), "ab") as f:
        f.write(lines[1].replace(b" 20%", b" 0%") + b"\r\n")
        questions = [lines[2]] + lines[5:-1]  # without the argument
        f.write(b"".join(q.replace("Петров".encode("cp1251"), "Мария".encode("cp1251")) + b"\r\n"
                         for q in questions))
    ended = run(options.report, "--db", archive, copy, "-o", os.path.join(work, "ended"))
    check(ended.returncode == 0 and "1 нови" in ended.stdout, f"the ended attempt: {ended.stdout} {ended.stderr}")
    again = run(options.report, "--db", archive, lesson, "-o", os.path.join(work, "again"))
    check("0 нови" in again.stdout, f"the header alone read again: {again.stdout}")

    with sqlite3.connect(archive) as db:
        # The bytes as the files hold them: the argument of two lines with its CR LF, and every
        # file whole up to its end.
        argument = "по закона за поглъщането\r\nA v B\r\n".encode("cp1251")
        check(db.execute("SELECT count(*) FROM batches WHERE instr(bytes, ?) > 0",
                         (argument,)).fetchone()[0] == 1, "the argument kept as written")
        chains = {row[0] for row in db.execute("SELECT chain FROM batches")}
        for name in os.listdir(copy):
            check(hashlib.sha256(read(os.path.join(copy, name))).digest() in chains,
                  f"{name} archived whole")
        check(db.execute("PRAGMA application_id").fetchone()[0] == 0x4B565A52, "application id")

    # The report from the archive alone is the report of everything read.
    alone = run(options.report, "--db", archive, "-o", os.path.join(work, "from-archive"))
    check(alone.returncode == 0 and "Опити: 4 (завършени 4, незавършени 0)" in alone.stdout,
          f"report from the archive: {alone.stdout} {alone.stderr}")
    everything = run(options.report, lesson, os.path.join(copy, "ZX_TEMA507.CSV"), "-o", os.path.join(work, "everything"))
    check(everything.returncode == 0, everything.stderr)
    for table in TABLES:
        check(read(os.path.join(work, "from-archive", table)) == read(os.path.join(work, "everything", table)),
              f"{table} from the archive differs from the one from the files")
    check(os.path.exists(os.path.join(work, "from-archive", "report.html")), "the page from the archive")

    # A copy cut short read into an archive before or after the whole file: the attempt is kept
    # once, whole. Cut inside its last line the copy is unfinished when read; cut at a line end it
    # looks finished until the whole attempt is beside it.
    whole_bytes = read(os.path.join(EXPECTED, "results_csv_bank_order.CSV"))
    line_end = whole_bytes.rindex(b"\r\n", 0, len(whole_bytes) - 2) + 2
    for cut, order in ((40, "cut first"), (40, "whole first"), (len(whole_bytes) - line_end, "cut first")):
        what = f"{order}, {cut} bytes cut"
        folder = os.path.join(work, "cut", f"{order}-{cut}")
        files = {"short": whole_bytes[:-cut], "whole": whole_bytes}
        for name, data in files.items():
            os.makedirs(os.path.join(folder, name))
            with open(os.path.join(folder, name, "ZX_TEMA500.CSV"), "wb") as f:
                f.write(data)
        cut_archive = os.path.join(folder, "school.db")
        for name in (("short", "whole") if order == "cut first" else ("whole", "short")):
            done = run(options.report, "--db", cut_archive, os.path.join(folder, name), "-o", os.path.join(folder, "r"))
            check(done.returncode == 0, f"{what}: {name}: {done.stderr}")
        with sqlite3.connect(cut_archive) as db:
            check(db.execute("SELECT count(*) FROM batches WHERE chain = ?",
                             (hashlib.sha256(whole_bytes).digest(),)).fetchone()[0] == 1,
                  f"{what}: the archive keeps the whole attempt")
        alone = run(options.report, "--db", cut_archive, "-o", os.path.join(folder, "from-archive"))
        check(alone.returncode == 0 and "Опити: 1 (завършени 1, незавършени 0)" in alone.stdout,
              f"{what}: the report from the archive: {alone.stdout} {alone.stderr}")

    # Two machines' files that differ before an attempt begun on both in the same second with the
    # same answer order: one broke off after its header, the other ended. Stored either way
    # round, the archive keeps both, and neither replaces the other.
    first_line = whole_bytes[:whole_bytes.index(b"\r\n") + 2]
    earlier = {"A": whole_bytes, "B": whole_bytes.replace("Петров  Иван".encode("cp1251"),
                                                         "Колева  Мария".encode("cp1251"))}
    same_second = first_line.replace(b"09:30:05", b"10:15:00")
    machines = {"A": earlier["A"] + same_second,
                "B": earlier["B"] + same_second + whole_bytes[len(first_line):]
                .replace("Петров  Иван".encode("cp1251"), "Колева  Мария".encode("cp1251"))}
    for order in (("A", "B"), ("B", "A")):
        folder = os.path.join(work, "machines", "".join(order))
        lab_archive = os.path.join(folder, "school.db")
        for name in order:
            os.makedirs(os.path.join(folder, name))
            with open(os.path.join(folder, name, "ZX_TEMA501.CSV"), "wb") as f:
                f.write(machines[name])
            stored = run(options.report, "--db", lab_archive, os.path.join(folder, name),
                         "-o", os.path.join(folder, "r"))
            check(stored.returncode == 0, f"{order} {name}: {stored.stderr}")
        alone = run(options.report, "--db", lab_archive, "-o", os.path.join(folder, "all"))
        check("Опити: 4 (завършени 3, незавършени 1)" in alone.stdout,
              f"{order}: two machines in the same second: {alone.stdout} {alone.stderr}")

    # Last year's version of the test had 20 questions, this year's 21: each year's attempt stays
    # finished, as stored, and each version is a test of its own.
    years = os.path.join(work, "years")
    lines = whole_bytes.split(b"\r\n")
    for year, data in (("2025", b"\r\n".join(lines[:-2] + [b""])), ("2026", whole_bytes)):
        os.makedirs(os.path.join(years, year))
        with open(os.path.join(years, year, "ZX_TEMA500.CSV"), "wb") as f:
            f.write(data.replace(b"12-22-2026", f"12-22-{year}".encode()))
        stored = run(options.report, "--db", os.path.join(years, "school.db"), os.path.join(years, year),
                     "-o", os.path.join(years, "r"))
        check(stored.returncode == 0, f"{year}: {stored.stderr}")
    alone = run(options.report, "--db", os.path.join(years, "school.db"), "-o", os.path.join(years, "all"))
    check("Опити: 2 (завършени 2, незавършени 0) в 2 теста" in alone.stdout,
          f"two versions of a test: {alone.stdout} {alone.stderr}")

    # Files that are no archive, or a damaged one, stay as they are.
    damaged = {}
    damaged["garbage"] = b"this is no database\n" * 200
    with sqlite3.connect(os.path.join(work, "foreign.db")) as db:
        db.execute("CREATE TABLE pupils (name TEXT)")
    damaged["foreign"] = read(os.path.join(work, "foreign.db"))
    # An archive of the first kind, which held parsed attempts: refused, told, kept.
    with sqlite3.connect(os.path.join(work, "first-kind.db")) as db:
        db.execute("CREATE TABLE attempts (id INTEGER PRIMARY KEY, content_key TEXT)")
        db.execute("PRAGMA application_id = 1263950418")
        db.execute("PRAGMA user_version = 1")
    damaged["first-kind"] = read(os.path.join(work, "first-kind.db"))
    whole = read(archive)
    damaged["truncated"] = whole[:len(whole) // 2]
    middle = bytearray(whole)
    page = 4096 * 2
    middle[page + 8:page + 400] = b"\xff" * 392
    damaged["overwritten"] = bytes(middle)
    for what, data in damaged.items():
        path = os.path.join(work, f"{what}.db")
        with open(path, "wb") as f:
            f.write(data)
        for arguments in (["--db", path, lesson], ["--db", path]):
            done = run(options.report, *arguments, "-o", os.path.join(work, what))
            check(done.returncode == 1 and path in done.stderr, f"{what} {arguments}: {done.returncode} {done.stderr}")
            check(read(path) == data, f"the {what} database was changed")
            check(not os.path.exists(os.path.join(work, what, "report.html")), f"{what}: a report was written")
            check(what != "first-kind" or "първия вид" in done.stderr, done.stderr)
    missing = run(options.report, "--db", os.path.join(work, "none.db"), "-o", os.path.join(work, "none"))
    check(missing.returncode == 1 and not os.path.exists(os.path.join(work, "none.db")),
          f"a report from an archive that does not exist: {missing.stderr}")
    print("ok")


main()
