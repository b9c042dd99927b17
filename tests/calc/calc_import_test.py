#!/usr/bin/env python3
"""The teacher's guide's commands that turn results files into LibreOffice Calc tables, run as
the guide writes them on real results files (those the results scenarios compare byte for
byte), and the tables compared cell by cell with the files. Also the guide's two symptoms of a
wrong character set. Exits with 77 (skipped) where LibreOffice is not installed."""
import argparse
import re
import shutil
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

SKIPPED = 77
TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"


def guide_commands(guide):
    """The indented soffice and tr lines of the guide's section 6."""
    text = open(guide, encoding="utf-8").read()
    section = text[text.index("\n## 6.") : text.index("\n## 7.")]
    return [line.strip() for line in section.splitlines() if re.match(r"^    (soffice|tr) ", line)]


def cell_text(element):
    out = element.text or ""
    for child in element:
        if child.tag == TEXT + "s":
            out += " " * int(child.get(TEXT + "c", "1"))
        elif child.tag == TEXT + "tab":
            out += "\t"
        elif child.tag == TEXT + "line-break":
            out += "\n"
        else:
            out += cell_text(child)
        out += child.tail or ""
    return out


def ods_rows(path):
    """The rows of the first sheet, each without its empty cells at the end."""
    with zipfile.ZipFile(path) as ods:
        root = ET.fromstring(ods.read("content.xml"))
    sheet = next(root.iter(TABLE + "table"))
    rows = []
    for row in sheet.iter(TABLE + "table-row"):
        cells = []
        for cell in row:
            if cell.tag not in (TABLE + "table-cell", TABLE + "covered-table-cell"):
                continue
            text = "\n".join(cell_text(p) for p in cell.findall(TEXT + "p"))
            cells += [text] * int(cell.get(TABLE + "number-columns-repeated", "1"))
        while cells and cells[-1] == "":
            cells.pop()
        rows += [cells] * int(row.get(TABLE + "number-rows-repeated", "1"))
    while rows and not rows[-1]:
        rows.pop()
    return rows


def file_rows(data, separator):
    lines = data.decode("cp1251").split("\r\n")
    if lines[-1] == "":
        lines.pop()
    rows = []
    for line in lines:
        cells = line.split(separator)
        while cells and cells[-1] == "":
            cells.pop()
        rows.append(cells)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guide", required=True)
    parser.add_argument("--results", required=True, help="folder of real results files")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice (soffice) is not installed: skipped")
        return SKIPPED

    shutil.rmtree(options.work, ignore_errors=True)
    work = options.work
    subprocess.run(["mkdir", "-p", work], check=True)

    commands = guide_commands(options.guide)
    # The comma file, the tab file, and the NUL file: tr to tabs, then as a tab file.
    try:
        csv = next(c for c in commands if ":44," in c)
        tabs = [c for c in commands if ":9," in c]
        tr = next(c for c in commands if c.startswith("tr "))
        tabbed = re.search(r"> (\S+)", tr).group(1)
        tab = next(c for c in tabs if not c.endswith(" " + tabbed))
        nul = [tr, next(c for c in tabs if c.endswith(" " + tabbed))]
    except (StopIteration, AttributeError):
        sys.exit("the guide's section 6 lacks a command for the comma, the tab or the NUL file:\n"
                 + "\n".join(commands))
    file_of = lambda command: command.split()[-1]  # the file a command converts
    nul_name = re.search(r"< (\S+)", tr).group(1)

    real = {
        file_of(csv): ("results_csv_bank_order.CSV", ","),
        file_of(tab): ("results_tab_separator.TXT", "\t"),
        nul_name: ("results_nul_separator.TXT", "\0"),
    }
    expected = {}
    for target, (source, separator) in real.items():
        data = open(f"{options.results}/{source}", "rb").read()
        open(f"{work}/{target}", "wb").write(data)
        expected[target] = file_rows(data, separator)
    # Two attempts in one file, by students who typed a quote before and after their names: with
    # '"' as string delimiter, Calc takes everything from the one to the other for one cell.
    quoted = "QUOTE.CSV"
    attempt = open(f"{options.results}/results_csv_bank_order.CSV", "rb").read()
    student = "Петров  Иван".encode("cp1251")
    data = attempt.replace(student, '"Ваньо'.encode("cp1251")) + attempt.replace(
        student, 'Петров"'.encode("cp1251"))
    open(f"{work}/{quoted}", "wb").write(data)
    expected[quoted] = file_rows(data, ",")
    # The symptoms of a wrong character set: Western, and UTF-8.
    western, utf8 = "WESTERN.CSV", "UTF8.CSV"
    for target in (western, utf8):
        shutil.copy(f"{work}/{file_of(csv)}", f"{work}/{target}")

    runs = []

    def run(command):
        # A profile of its own for each run: a LibreOffice that is still closing down takes over
        # a new run on the same profile and may drop it.
        runs.append(command)
        profile = f"-env:UserInstallation=file://{work}/profile{len(runs)}"
        command = command.replace("soffice ", f"soffice {profile} ", 1)
        done = subprocess.run(command, shell=True, cwd=work, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            sys.exit(f"failed ({done.returncode}): {command}\n{done.stdout}{done.stderr}")

    run(csv)
    run(tab)
    for command in nul:
        run(command)
    run(csv.replace(file_of(csv), quoted))
    charset = lambda command, code: re.sub(r"(StarCalc\):\d+,[^,]*,)\d+", rf"\g<1>{code}", command)
    run(charset(csv, 1).replace(file_of(csv), western))  # Windows-1252
    run(charset(csv, 76).replace(file_of(csv), utf8))

    failures = []
    converted = {file_of(csv): file_of(csv), file_of(tab): file_of(tab), nul_name: file_of(nul[1]),
                 quoted: quoted}
    for source, table in converted.items():
        rows = ods_rows(f"{work}/{table.rsplit('.', 1)[0]}.ods")
        if rows != expected[source]:
            first = next((i for i, (a, b) in enumerate(zip(rows, expected[source])) if a != b),
                         min(len(rows), len(expected[source])))
            failures.append(f"{table}: {len(rows)} rows for {len(expected[source])}; row {first + 1} is "
                            f"{rows[first] if first < len(rows) else None}, expected "
                            f"{expected[source][first] if first < len(expected[source]) else None}")
    guide = open(options.guide, encoding="utf-8").read()
    # Western Europe shows the bytes as Latin letters; UTF-8 shows replacement characters.
    for table, symptom, shows in ((western, "Èìå íà òåñòà", lambda cell: cell == "Èìå íà òåñòà"),
                                  (utf8, "���", lambda cell: "\ufffd" in cell)):
        first_cell = ods_rows(f"{work}/{table.rsplit('.', 1)[0]}.ods")[0][0]
        if f"`{symptom}`" not in guide:
            failures.append(f"the guide does not name the symptom {symptom}")
        if not shows(first_cell):
            failures.append(f"{table}: the first cell reads {first_cell!r}, the guide says {symptom!r}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(converted) + 2} conversions as the guide writes them match their results files")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
