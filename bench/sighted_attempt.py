#!/usr/bin/python3
"""The sighted reference for the keyboard attempt with Orca (tests/atspi/orca_run.py training):
the same 21-question training attempt through kvizbor-drive, as a sighted student with a mouse
takes it: the name typed, number and class picked, each question answered, "Обясни" pressed,
"Оцени" at questions 2, 5 and 21, back to question 1 and forth again at question 2, the last
question's box, the exit. Prints the student's actions
(clicks and typed characters) and the words on screen the student reads (question, options,
explanation), with the minutes they take at a usual silent reading rate.

  bench/sighted_attempt.py BUILD_FOLDER
"""
import json
import os
import re
import shutil
import subprocess
import sys

QUESTIONS = 21
SETTINGS = """\
test_id = ZX_TEMA5
require_registration = 1
single_answer_buttons = 1
answer_numbering = 7
show_grade = 1
training_mode = 1
explanations = 1
allow_going_back = 1
results_output = 0
50 = Среден (3.00)
"""
NAME = "Ivan Petrov Testov"
WORDS_A_MINUTE = 200  # silent reading of a school text
QUESTION = ["Text_otg(0)"] + [f"Text_otg({p})" for p in range(1, 5)]
EXPLAINED = QUESTION + ["Text_otg(7)"]


def bank_key(bank, q):
    with open(os.path.join(bank, f"q{q:02d}.txt"), encoding="utf-8") as f:
        return re.search(r'^key\s*=\s*"([01]{6}.)"', f.read(), re.M).group(1)


def main():
    build = os.path.abspath(sys.argv[1])
    bank = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "banks", "zx_tema5")
    work = os.path.join(build, "bench-work", "sighted", "TEST")
    shutil.rmtree(os.path.dirname(work), ignore_errors=True)
    os.makedirs(work)
    settings = os.path.join(os.path.dirname(work), "run.settings")
    with open(settings, "w", encoding="utf-8") as f:
        f.write(SETTINGS)
    subprocess.run([os.path.join(build, "tools", "kvizbor-cfg", "kvizbor-cfg"), "write", settings,
                    os.path.join(work, "ZX_TEMA5.CFG")], check=True)

    commands = ["start", f"type Text_Dru(0) {NAME}", "choose klas(0) 0", "choose klas(1) 0",
                "click cmdTest(0)"]
    actions = len(NAME) + 2 + 1
    read = []  # what the student reads at each state: the boxes of a question, with its comment
    for q in range(1, QUESTIONS + 1):
        correct = bank_key(bank, q).index("1") + 1
        choice = correct % 4 + 1 if q == 3 else correct
        commands += [f"click Otgowor_E({choice})", "click cmdTest(2)", "state"]
        read.append(EXPLAINED)
        actions += 2
        # Before the compulsory number "Оцени" and after the last question "next" show a box,
        # closed with one more click.
        if q in (2, 5, QUESTIONS):
            commands += (["answer OK"] if q < 5 else []) + ["click cmdTest(1)"]
            actions += 2 if q < 5 else 1
        if q == 2:  # back to the first question and forth again, each read again
            commands += ["click cmdTest(3)", "state", "click cmdTest(4)", "state"]
            read += [QUESTION, QUESTION]
            actions += 2
        commands += (["answer OK"] if q == QUESTIONS else []) + ["click cmdTest(4)"]
        actions += 2 if q == QUESTIONS else 1
    commands += ["answer Yes", "click mnuKrajtest"]
    actions += 2
    done = subprocess.run([os.path.join(build, "tools", "kvizbor-drive", "kvizbor-drive")],
                          input="\n".join(commands) + "\n", capture_output=True, text=True,
                          cwd=work, timeout=120)
    events = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    ended = [e for e in events if e["event"] == "exit"]
    if not ended or ended[0]["status"] != 0:
        sys.exit(f"sighted_attempt: the attempt did not end in order: {done.stdout[-500:]}")
    words = 0
    states = [e for e in events if e["event"] == "state"]
    for boxes, state in zip(read, states):
        for name in boxes:
            words += len(re.findall(r"\w+", state["controls"][name]["text"]))
    print(f"sighted attempt: {actions} actions (clicks and typed characters), {words} words "
          f"read, {words / WORDS_A_MINUTE:.1f} min at {WORDS_A_MINUTE} words a minute")


if __name__ == "__main__":
    main()
