#!/usr/bin/env python3
"""Real attempts on three classroom computers, each writing its own kind of results file, and the
teacher's report over all of them:

  - kvizbor-drive runs the real window: students register, answer the shipped test's 21 questions
    in bank order (some right, some wrong, some twice marked, some skipped, the "?" aid used now
    and then, seconds ticked on the clock) and end at the last question; one attempt is broken
    off after registration;
  - kvizbor-report reads the three TEST folders, and its attempts.csv and responses.csv must say
    exactly what the attempts did; its tables have exactly the columns the teachers' tools load;
  - report.html opens in headless Chromium without a console error or a request beyond the page
    itself, shows every test, table and chart, sorts by a column on a click and prints;
    a screenshot is kept beside the report (docs/images/report.png is made from it).
"""
import argparse
import csv
import io
import math
import os
import random
import re
import shutil
import subprocess

from checks import check, fail
from headless_browser import Headless_Chromium

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BANK = os.path.join(ROOT, "banks", "zx_tema5")
QUESTIONS = 21

COLUMNS = {
    "tests.csv": "test,attempts,unfinished,mean,median,sd,skewness,kurtosis,alpha,sem,alpha_low,alpha_high",
    "questions.csv": "test,question,weight,facility,sd,discrimination,efficiency,no_answer,option1,"
                     "option2,option3,option4,option5,option6,mean_seconds,median_seconds,aid_share,flags",
    "attempts.csv": "test,file,class,number,name,date,time,percent,grade,seconds,aid_used,finished",
    "responses.csv": "test,attempt,class,number,name,question,answer,result,weight,seconds,tries,aid",
}

# Computer, setting 36 (results format), file number, file name.
COMPUTERS = [("pc1", 1, 1, "ZX_TEMA501.CSV"), ("pc2", 3, 2, "ZX_TEMA502.TXT"), ("pc3", 5, 3, "ZX_TEMA503.TXT")]


def bank_keys():
    keys = []
    for q in range(1, QUESTIONS + 1):
        with open(os.path.join(BANK, f"q{q:02}.txt"), encoding="utf-8") as f:
            keys.append(re.search(r'^key = "(\d+)"', f.read(), re.M).group(1)[:4])
    return keys


class Attempt:
    """One student's attempt: what is typed and clicked, and what the results must say."""

    def __init__(self, computer, name, number, class_name, clock, skill, rng, keys):
        self.computer, self.name, self.number, self.class_name, self.clock = computer, name, number, class_name, clock
        self.answers, self.seconds, self.aid = [], [], []
        for q in range(QUESTIONS):
            right = keys[q].index("1") + 1
            roll = rng.random()
            if roll < skill:
                marked = [right]
            elif roll < skill + 0.1:
                marked = []
            elif roll < skill + 0.2:
                marked = sorted({right, right % 4 + 1})  # two marked: wrong
            else:
                marked = [rng.choice([k for k in range(1, 5) if k != right])]
            self.answers.append(marked)
            self.seconds.append(rng.randint(0, 40))
            # The aid removes a wrong answer at random: it is asked only before marking the right one.
            self.aid.append(marked == [right] and rng.random() < 0.2)

    def commands(self):
        body = ["start", f"type Text_Dru(0) {self.name}", f"type klas(0) {self.number}",
                f"type klas(1) {self.class_name}", "click cmdTest(0)"]
        for q in range(QUESTIONS):
            if self.seconds[q]:
                body.append(f"tick Timer1 {self.seconds[q]}")
            if self.aid[q]:
                body += ["answer Yes", "click cmdTest(5)"]
            body += [f"click Otgowor_M({k})" for k in self.answers[q]]
            if not self.answers[q]:
                body.append("answer Yes")  # message 18: leave the question unanswered
            body.append("click cmdTest(4)")  # "next"; after the last question the test ends
        return body

    def codes(self):
        return ["".join("1" if k in marked else "0" for k in range(1, 5)) for marked in self.answers]

    def percent(self, keys):
        right = sum(1 for code, key in zip(self.codes(), keys) if code == key)
        return math.floor(100 * right / QUESTIONS)


def settings_text(results_format, file_number):
    return "\n".join([
        "test_id = ZX_TEMA5", "move_on_unanswered = 1", "end_at_min_questions = 1",
        "min_questions = 21", f"results_output = {results_format}",
        f"results_file_number = {file_number}", "removal_aid = 1", "aid_cost_percent = 0",
        "50 = Среден (3.00)", "65 = Добър (4.00)", "80 = Много добър (5.00)", "90 = Отличен (6.00)",
    ]) + "\n"


def run_driver(drive, folder, commands, clock):
    done = subprocess.run([drive, "--clock", clock], cwd=folder, input="\n".join(commands) + "\n",
                          capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout


def read_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(b"\xef\xbb\xbf"), f"{path}: no byte order mark"
    return list(csv.reader(io.StringIO(data[3:].decode("utf-8"), newline="")))


def check_tables(out, attempts, keys):
    for name, header in COLUMNS.items():
        rows = read_csv(os.path.join(out, name))
        check(",".join(rows[0]) == header, f"{name} columns: {rows[0]}")
        for row in rows[1:]:
            check(len(row) == len(rows[0]), f"{name}: a row of {len(row)} cells: {row}")
            check(not any(cell.lower() in ("nan", "inf", "-inf") for cell in row), f"{name}: {row}")

    rows = read_csv(os.path.join(out, "attempts.csv"))[1:]
    check(len(rows) == len(attempts) + 1, f"attempts.csv has {len(rows)} rows")
    finished = [r for r in rows if r[11] == "1"]
    unfinished = [r for r in rows if r[11] == "0"]
    check(len(unfinished) == 1, f"unfinished attempts: {unfinished}")
    check(unfinished[0][0] == "ZX_TEMA5" and unfinished[0][5:8] == ["2026-12-21", "10:00:00", ""],
          f"the broken-off attempt: {unfinished[0]}")
    by_time = {r[6]: r for r in finished}
    for a in attempts:
        row = by_time.get(a.clock[11:])
        check(row is not None, f"no row for the attempt of {a.name} at {a.clock}")
        shown_name = a.name.replace(",", " ")
        if shown_name[0] in "=+-@":
            shown_name = "'" + shown_name  # a spreadsheet must not run it
        expected = ["ZX_TEMA5", os.path.join(out, "..", "classroom", a.computer, "TEST", a.file_name),
                    a.class_name, a.number.strip(), shown_name, a.clock[:10], a.clock[11:],
                    str(a.percent(keys)), a.grade, str(sum(a.seconds)), str(sum(a.aid)), "1"]
        got = row[:1] + [os.path.normpath(row[1])] + row[2:]
        expected[1] = os.path.normpath(expected[1])
        check(got == expected, f"attempts.csv row\n  got      {got}\n  expected {expected}")

    responses = read_csv(os.path.join(out, "responses.csv"))[1:]
    number_of = {r[6]: i + 1 for i, r in enumerate(rows)}
    for a in attempts:
        number = str(number_of[a.clock[11:]])
        mine = [r for r in responses if r[1] == number]
        check(len(mine) == QUESTIONS, f"responses of attempt {number}: {len(mine)}")
        for q, (r, code, key) in enumerate(zip(mine, a.codes(), keys)):
            result = "none" if code == "0000" else "right" if code == key else "wrong"
            marked = " ".join(str(k + 1) for k, digit in enumerate(code) if digit == "1")
            expected = [str(q + 1), marked, result, "1", str(a.seconds[q]), "1" if a.aid[q] else "0"]
            got = [r[5], r[6], r[7], r[8], r[9], r[11]]
            check(got == expected, f"attempt {number} question {q + 1}: got {got}, expected {expected}")

    tests = read_csv(os.path.join(out, "tests.csv"))[1:]
    check([t[:3] for t in tests] == [["ZX_TEMA5", str(len(attempts)), "1"]], f"tests.csv: {tests}")
    percents = [a.percent(keys) for a in attempts]
    check(abs(float(tests[0][3]) - sum(percents) / len(percents)) < 5e-5, f"mean of {percents}: {tests[0]}")


def check_in_calc(out):
    """responses.csv opened in LibreOffice Calc with its default column types: the answers stay as
    written (digits such as "0100" would lose their leading zeros)."""
    soffice = shutil.which("soffice")
    if not soffice:
        print("LibreOffice (soffice) is not installed: responses.csv not opened in Calc")
        return
    calc = os.path.join(out, "..", "calc")
    os.makedirs(calc, exist_ok=True)
    # A profile of its own: another LibreOffice running for another test would take the run over.
    done = subprocess.run([soffice, f"-env:UserInstallation=file://{os.path.abspath(calc)}/profile",
                           "--headless", "--infilter=Text - txt - csv (StarCalc):44,34,76,1",
                           "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", calc,
                           os.path.join(out, "responses.csv")],
                          capture_output=True, text=True, timeout=240)
    check(done.returncode == 0, f"LibreOffice: {done.stdout} {done.stderr}")
    with open(os.path.join(calc, "responses.csv"), encoding="utf-8", newline="") as f:
        shown = [row[6] for row in csv.reader(f)]
    written = [row[6] for row in read_csv(os.path.join(out, "responses.csv"))]
    check(shown == written, f"Calc changed the answers: {[p for p in zip(written, shown) if p[0] != p[1]][:5]}")
    check(any(" " in answer for answer in written), "no answer of several marked")


def check_page(out, attempts, screenshot):
    page = os.path.join(out, "report.html")
    with Headless_Chromium() as browser:
        browser.open("file://" + os.path.abspath(page), width=1200, height=1500)
        check(browser.evaluate("document.querySelectorAll('section.test').length") == 1, "one test on the page")
        check(browser.evaluate("document.querySelectorAll('section.test svg').length") == 3, "three charts")
        check(browser.evaluate("document.querySelectorAll('table.attempts tbody tr').length") == len(attempts),
              "a row per finished attempt")
        check(browser.evaluate("document.querySelectorAll('table.questions tbody tr').length") == QUESTIONS,
              "a row per question")
        names = browser.evaluate("Array.from(document.querySelectorAll('table.attempts tbody tr'))"
                                 ".map(r => r.children[0].textContent + '|' + r.children[2].textContent)")
        check(names == sorted(names, key=lambda n: (n.split("|")[0], n.split("|")[1])),
              f"the attempts come sorted by class and name: {names}")
        check(browser.evaluate("document.body.innerText.includes('NaN')") is False, "NaN on the page")
        check(browser.evaluate("document.body.innerText.includes('само заглавен ред')"),
              "the broken-off attempt is listed as unfinished")
        browser.screenshot(screenshot)
        # A click on the title "Резултат" sorts by the percentage.
        browser.evaluate("document.querySelectorAll('table.attempts th')[5].click()")
        shown = browser.evaluate("Array.from(document.querySelectorAll('table.attempts tbody tr'))"
                                 ".map(r => parseInt(r.children[5].textContent))")
        check(shown == sorted(shown), f"sorted by the percentage: {shown}")
        # The dates (dd.mm.yyyy) by their value, and the seconds by number.
        for column, value in ((3, lambda text: text.split(".")[::-1]), (7, int)):
            browser.evaluate(f"document.querySelectorAll('table.attempts th')[{column}].click()")
            cells = browser.evaluate("Array.from(document.querySelectorAll('table.attempts tbody tr'))"
                                     f".map(r => r.children[{column}].textContent)")
            check(cells == sorted(cells, key=value), f"column {column} sorted by value: {cells}")
        check(browser.pdf().startswith(b"%PDF"), "the page prints")
        errors = browser.errors()
        check(not errors, f"the page has errors: {errors}")
        foreign = [u for u in browser.requested_urls() if u != "file://" + os.path.abspath(page)]
        check(not foreign, f"the page asked for more than itself: {foreign}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    classroom = os.path.join(options.work, "classroom")
    keys = bank_keys()
    rng = random.Random(16)
    students = [
        # Over a new year, so that the dates sort by value, not by their text.
        ("pc1", "Петров, Иван", " 7", "10б", "2026-12-21T08:15:00", 0.85),
        ("pc1", "Мария Колева", "12", "10б", "2027-01-05T08:40:00", 0.6),
        ("pc1", "=1+1", " 3", "10а", "2027-02-10T09:05:00", 0.3),
        ("pc2", "Георги Георгиев", " 5", "10а", "2026-12-22T08:16:00", 0.7),
        ("pc2", "Анна Иванова", " 1", "10а", "2027-01-10T08:41:00", 0.95),
        ("pc3", "Борис Борисов", " 8", "10б", "2026-12-05T08:17:00", 0.5),
        ("pc3", "Весела Димитрова", " 2", "10а", "2027-01-06T08:42:00", 0.75),
    ]
    grades = [(90, "Отличен (6.00)"), (80, "Много добър (5.00)"), (65, "Добър (4.00)"), (50, "Среден (3.00)")]
    attempts = []
    for computer, name, number, class_name, clock, skill in students:
        a = Attempt(computer, name, number, class_name, clock, skill, rng, keys)
        a.file_name = next(c[3] for c in COMPUTERS if c[0] == computer)
        a.grade = next((g for limit, g in grades if a.percent(keys) >= limit), "Слаб (2.00)")
        attempts.append(a)

    for computer, results_format, file_number, _ in COMPUTERS:
        folder = os.path.join(classroom, computer, "TEST")
        os.makedirs(folder)
        settings = os.path.join(options.work, f"{computer}.settings")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(settings_text(results_format, file_number))
        subprocess.run([options.cfg, "write", settings, os.path.join(folder, "ZX_TEMA5.CFG")], check=True)
        for a in (a for a in attempts if a.computer == computer):
            status, events = run_driver(options.drive, folder, a.commands(), a.clock)
            check(status == 0 and '"event":"exit"' in events, f"the attempt of {a.name} did not end: {events[-500:]}")
        if computer == "pc3":
            # Broken off after registration: a header alone, and the lock the teacher removes.
            run_driver(options.drive, folder, ["start", "type Text_Dru(0) Прекъснат", "type klas(0) 9",
                                               "type klas(1) 10б", "click cmdTest(0)", "quit"],
                       "2026-12-21T10:00:00")
            os.remove(os.path.join(folder, "ZX_TEMA5.0AS"))

    out = os.path.join(options.work, "report")
    done = subprocess.run([options.report, classroom, "-o", out], capture_output=True, text=True, timeout=60)
    check(done.returncode == 0, f"kvizbor-report failed: {done.stderr}")
    check(done.stderr == "", f"kvizbor-report reported problems: {done.stderr}")
    check_tables(out, attempts, keys)
    check_in_calc(out)
    check_page(out, attempts, os.path.join(out, "report.png"))
    print(f"ok: {len(attempts)} attempts and one broken off, report in {out}")


main()
