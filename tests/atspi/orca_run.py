#!/usr/bin/python3
"""What a blind student hears: the real kvizbor on an X server with a window manager, read by
the real screen reader (Orca) through speech-dispatcher, and driven from the keyboard alone
(xdotool). speech-dispatcher gets a private configuration whose one output module appends every
text it is given to speak to a file, after its own symbol processing at Orca's punctuation
level: the file holds what the synthesiser would say. Run under xvfb-run and dbus-run-session:

  orca_run.py training ...     the whole test with explanations: every question heard from its
                               number to its end after registration, each move and each
                               message box; each option once with its number, text and state,
                               no two alike; the explanation, the percentage and grade after
                               "Оцени", the last question's box, the exit and the end
  orca_run.py evaluating ...   the instructions read whole at their Tab stop; a time limit:
                               the time left at its Tab stop, an unanswered
                               question passed through its message box, the grade, and the
                               end at the compulsory number of questions

Every step waits for what is heard or for the focus, never for a fixed time. The training run
prints the key presses and minutes of the whole attempt. Exits 77 (skipped) only when the
accessibility bus cannot start.
"""
import argparse
import os
import re
import subprocess
import sys
import time

import atspi_run
from atspi_run import (Student, check, start_accessibility_bus, start_read_program,
                       start_window_manager, wait_for)
from x_session import Failure, Work_Folder, ahead_of_the_load, bank_key, end_processes, spoken

TEST_ID = "ZX_TEMA5"
QUESTIONS = 21
ANSWERS = 4
SETTINGS = """\
test_id = {test_id}
require_registration = 1
single_answer_buttons = 1
answer_numbering = 7
show_grade = 1
50 = Среден (3.00)
"""
MODES = {
    "training": "training_mode = 1\nexplanations = 1\nallow_going_back = 1\nresults_output = 0\n",
    "evaluating": "allow_going_back = 0\nmove_on_unanswered = 1\nend_at_min_questions = 1\n"
                  "min_questions = 5\n"
                  "time_for_test_minutes = 10\nshow_time_label = 1\nresults_output = 1\n",
}
NAME = "Ivan Petrov Testov"
SKIPPED = 77
# A synthesiser at espeak-ng's usual rate says about 175 words a minute.
WORDS_A_MINUTE = 175

SPEECHD_CONF = """\
SymbolsPreproc "char"
SymbolsPreprocFile "gender-neutral.dic"
SymbolsPreprocFile "font-variants.dic"
SymbolsPreprocFile "symbols.dic"
SymbolsPreprocFile "emojis.dic"
SymbolsPreprocFile "orca.dic"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
DefaultLanguage "bg"
# The capture module plays nothing, but an output module needs an audio method that opens.
AudioOutputMethod "libao"
"""
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {spoken}"
# Whole utterances, not cut every few hundred characters inside a word.
GenericMaxChunkLength 1000000
AddVoice "bg" "MALE1" "bg"
AddVoice "en" "MALE1" "en"
GenericLanguage "bg" "bg" "utf-8"
GenericLanguage "en" "en" "utf-8"
"""


def words(text):
    return re.findall(r"\w+", text.lower())


def heard_in_order(text, lines):
    """Every word of text heard, in its order, among the lines."""
    remaining = iter(words(" ".join(lines)))
    return all(word in remaining for word in words(text))


class Ear:
    """What the synthesiser was given to say, one utterance a line."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def mark(self):
        return len(self.lines())

    def since(self, mark):
        return self.lines()[mark:]

    def wait(self, what, probe, since):
        try:
            return wait_for(what, lambda: probe(self.since(since)))
        except Failure as failure:
            heard = " | ".join(self.since(since)[-12:])
            raise Failure(f"{failure}; heard: {heard!r}")

    def wait_words(self, what, shown, since):
        """A text shown on screen heard whole, its signs in words."""
        text = spoken(shown)
        self.wait(f"{what} heard whole: {text!r}", lambda lines: heard_in_order(text, lines), since)


class Listening_Student(Student):
    """The keyboard, counting every key pressed and character typed."""

    def __init__(self, reader):
        super().__init__(reader)
        self.presses = 0

    def key(self, *keys):
        self.presses += len(keys)
        super().key(*keys)

    def type(self, text):
        self.presses += len(text)
        super().type(text)


def option_lines(lines, p):
    return [line for line in lines if re.match(rf"\s*Отговор {p}\b", line)]


def heard_with_state(lines, p):
    """Option p heard, then its kind and whether it is selected."""
    found = option_lines(lines, p)
    if not found:
        return False
    after = lines[lines.index(found[0]) + 1:][:3]
    return any("radio button" in line and "selected" in line for line in after)


def option_text(line):
    """An option as heard, without its number."""
    return " ".join(re.sub(r"^\s*Отговор \d+", "", line).split())


class Attempt:
    def __init__(self, student, reader, ear, program, bank):
        self.student, self.reader, self.ear = student, reader, ear
        self.program, self.bank = program, bank
        self.question = None

    def hear_question(self, position, since):
        """The question at position heard whole, from its number to its end."""
        shown = wait_for(f"question {position} on screen",
                         lambda: (lambda text: text if text.strip().startswith(f"{position}.") else None)(
                             self.reader.text(self.question)))
        self.ear.wait_words(f"question {position}", shown, since)

    def register(self):
        student = self.student
        student.wait_focus("text", "Име, презиме, фамилия", what="the focus on the name box")
        student.type(NAME)
        for combo_name in ("Номер в клас", "Клас"):
            since = self.ear.mark()
            student.key("Tab")
            self.ear.wait(f"the combo box {combo_name!r} by its name",
                          lambda lines: any(line.startswith(combo_name) for line in lines), since)
            student.key("Down")
        student.key("Tab")
        student.wait_focus("push button", "Въведи")
        since = self.ear.mark()
        student.key("Return")
        self.question = student.wait_focus("text", "Въпрос", what="the question box after registration")
        self.hear_question(1, since)

    def options_pass(self, position, choose=None):
        """Tab from the question box through its options: each heard once, with its number, its
        text and its state, no two alike. choose: the option marked on the way."""
        since = self.ear.mark()
        names = []
        for p in range(1, ANSWERS + 1):
            self.student.key("Tab")
            names.append(self.student.wait_focus("radio button", prefix=f"Отговор {p}:").name)
            # The student listens to the option with its state before pressing anything.
            self.ear.wait(f"option {p} of question {position} with its state",
                          lambda lines: heard_with_state(lines, p), since)
            if p == choose:
                chosen = self.ear.mark()
                self.student.key("space")
                self.ear.wait(f"option {p} heard as selected",
                              lambda lines: any("selected" in line and "not selected" not in line
                                                for line in lines), chosen)
        self.student.key("Tab")  # off the last option: the comment box
        self.student.wait_focus("text", "Коментар")
        lines = self.ear.since(since)
        heard = []
        for p in range(1, ANSWERS + 1):
            found = option_lines(lines, p)
            check(len(found) == 1, f"question {position}: option {p} heard {len(found)} times: {found}")
            wanted = names[p - 1].split(":", 1)[1]
            check(heard_in_order(wanted, found), f"question {position}: option {p} heard as {found[0]!r}, "
                                                 f"not with its text {wanted!r}")
            check(heard_with_state(lines, p), f"question {position}: option {p} heard without its state")
            heard.append(option_text(found[0]))
        check(len(set(heard)) == len(heard), f"question {position}: two options heard alike: {heard}")
        check(sum("Отговори с един избор" in line for line in lines) <= 1,
              f"question {position}: the group's name heard more than once: {lines}")

    def tab_to(self, role, name=None, prefix=None, key="Tab", presses=40):
        """Tab (or key) to the control as a listening student does: after each press, until the
        screen reader has said the control the focus reached. A key pressed sooner makes the
        screen reader skip the stop, as it should."""
        for _ in range(presses):
            here = self.reader.focus()
            if here is not None and here.getRoleName() == role and \
                    (name is None or here.name == name) and (prefix is None or here.name.startswith(prefix)):
                return here
            before = (atspi_run.describe(here), here.getIndexInParent() if here else -1)
            since = self.ear.mark()
            self.student.key(key)
            moved = wait_for(f"the {key} key to move the focus", lambda: (
                lambda node: node if node is not None and
                (atspi_run.describe(node), node.getIndexInParent()) != before else None)(self.reader.focus()))
            self.ear.wait(f"the stop {moved.name!r} heard", lambda lines: heard_in_order(moved.name, lines), since)
        raise Failure(f"{presses} {key} presses never reached the {role} {name or prefix!r}")

    def press_button(self, name, key="Tab"):
        self.tab_to("push button", name, key=key)
        since = self.ear.mark()
        self.student.key("Return")
        return since

    def message(self, text_part, keys, since, ends=False):
        """A message box heard with its text; keys answer it, and end the program when ends."""
        self.ear.wait(f"the message box {text_part!r}", lambda lines: heard_in_order(text_part, lines), since)
        atspi_run.answer_message(self.student, self.reader, text_part, keys, self.program if ends else None)

    def hear_grade(self, since):
        percent = self.reader.find("text", "Процент успеваемост")
        grade = self.reader.find("text", "Оценка")
        shown = wait_for("the percentage and the grade shown",
                         lambda: self.reader.text(percent).strip() and self.reader.text(grade).strip()
                         and (self.reader.text(percent).strip(), self.reader.text(grade).strip()))
        self.ear.wait_words("the percentage and the grade", f"Процент успеваемост {shown[0]} оценка {shown[1]}",
                            since)

    def next_question(self, position, key="Tab"):
        since = self.press_button("Следващ въпрос", key=key)
        self.student.wait_focus("text", "Въпрос", what=f"the question box on question {position}")
        self.hear_question(position, since)

    def hear_end(self, since):
        self.ear.wait("the end of the attempt", lambda lines: any("Тестът завърши" in line for line in lines),
                      since)
        try:
            status = self.program.wait(timeout=atspi_run.WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("kvizbor did not end with the attempt")
        check(status == 0, f"kvizbor ended with status {status}")


def training(attempt):
    attempt.register()
    for position in range(1, QUESTIONS + 1):
        correct = bank_key(attempt.bank, position).index("1") + 1
        # One wrong answer, so that the grade is not the best one.
        choice = correct % ANSWERS + 1 if position == 3 else correct
        attempt.options_pass(position, choose=choice)
        since = attempt.press_button("Обясни")
        comment = attempt.student.wait_focus("text", "Коментар", what="the comment box after \"Обясни\"")
        explanation = wait_for("the explanation", lambda: (lambda t: t if "ерен отговор" in t else None)(
            attempt.reader.text(comment)))
        attempt.ear.wait_words(f"the explanation of question {position}", explanation, since)
        # From the comment box the moves lie ahead; from "Оцени" and the percentage, behind.
        back_to_moves = position in (2, 5, QUESTIONS)
        if back_to_moves:
            since = attempt.press_button("Оцени")
            if position < 5:  # before the compulsory number: the catalogue says why not
                attempt.message("задължителния", ["Return"], since)
                attempt.student.wait_focus("push button", "Оцени", what="the focus back on \"Оцени\"")
                # Back to the first question and forth again, each heard whole.
                since = attempt.press_button("Предходен въпрос", key="shift+Tab")
                attempt.student.wait_focus("text", "Въпрос", what="the question box after \"previous\"")
                attempt.hear_question(position - 1, since)
                attempt.next_question(position)
                back_to_moves = False  # from the question box they lie ahead
            else:
                attempt.hear_grade(since)
        if position < QUESTIONS:
            attempt.next_question(position + 1, key="shift+Tab" if back_to_moves else "Tab")
    since = attempt.press_button("Следващ въпрос", key="shift+Tab")
    attempt.message("последният въпрос", ["Return"], since)
    since = attempt.ear.mark()
    attempt.student.key("alt")
    attempt.student.wait_focus("menu item", "Изход")
    attempt.student.key("Return")
    attempt.message("Желаете ли изход от теста?", ["focus:Да", "Return"], since, ends=True)
    attempt.hear_end(since)


def evaluating(attempt):
    # The instructions on screen before registration, read whole when their box gets the focus.
    attempt.student.wait_focus("text", "Име, презиме, фамилия", what="the focus on the name box")
    since = attempt.ear.mark()
    comment = attempt.tab_to("text", "Коментар", key="shift+Tab")
    attempt.ear.wait_words("the instructions", attempt.reader.text(comment), since)
    attempt.tab_to("text", "Име, презиме, фамилия")
    attempt.register()
    for position in range(1, 6):
        attempt.options_pass(position, choose=None if position == 2 else 1)
        if position == 1:
            # The time left, at the clock's Tab stop.
            since = attempt.ear.mark()
            attempt.tab_to("label", prefix="Изминали")
            attempt.ear.wait("the time left", lambda lines: any(
                re.search(r"Изминали \d+ от 600 секунди, остават \d+", line) for line in lines), since)
        if position == 2:
            since = attempt.press_button("Следващ въпрос")
            attempt.message("без отговор", ["focus:Да", "Return"], since)
            attempt.student.wait_focus("text", "Въпрос", what="the question box after the message box")
            attempt.hear_question(3, since)
            continue
        if position == 5:
            since = attempt.press_button("Оцени")
            attempt.hear_grade(since)
            since = attempt.press_button("Следващ въпрос", key="shift+Tab")
            attempt.hear_end(since)
            return
        attempt.next_question(position + 1, key="shift+Tab" if position == 1 else "Tab")


def write_speech_config(folder):
    config = os.path.join(folder.work, "speech-dispatcher")
    os.makedirs(os.path.join(config, "modules"))
    spoken_file = os.path.join(folder.work, "spoken.txt")
    with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as f:
        f.write(SPEECHD_CONF)
    with open(os.path.join(config, "modules", "capture.conf"), "w", encoding="utf-8") as f:
        f.write(CAPTURE_CONF.format(spoken=spoken_file))
    return config, spoken_file


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=sorted(MODES))
    parser.add_argument("--kvizbor", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--bank", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--bus-launcher", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()
    ahead_of_the_load()
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("no DISPLAY or session bus: run this under xvfb-run and dbus-run-session")

    folder = Work_Folder(args.work, args.cfg, TEST_ID)
    os.makedirs(args.shots, exist_ok=True)
    folder.write_config(SETTINGS.format(test_id=TEST_ID) + MODES[args.mode], timeout=30)
    speech_config, spoken_file = write_speech_config(folder)
    socket = os.path.join(folder.work, "speechd.sock")
    env = dict(folder.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # Orca's own settings start from its defaults in the work folder, not the user's.
    orca_env = dict(env, SPEECHD_ADDRESS=f"unix_socket:{socket}", HOME=folder.work,
                    XDG_DATA_HOME=os.path.join(folder.work, "data"),
                    XDG_CONFIG_HOME=os.path.join(folder.work, "config"))

    children = []
    program = None
    ear = Ear(spoken_file)
    try:
        start_window_manager(folder.work, env, children)
        bus = start_accessibility_bus(args.bus_launcher)
        if bus is None:
            print("orca: skipped: no accessibility bus in this session", file=sys.stderr)
            return SKIPPED
        children.append(bus)
        log = open(os.path.join(folder.work, "speech.log"), "w")
        # One server of its own (-s), kept while Orca is away (-t 0), with this configuration.
        children.append(subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", speech_config,
                                          "-S", socket, "-L", folder.work,
                                          "-P", os.path.join(folder.work, "speechd.pid")],
                                         env=env, stdout=log, stderr=log))
        wait_for("speech-dispatcher", lambda: os.path.exists(socket))
        log = open(os.path.join(folder.work, "orca.log"), "w")
        children.append(subprocess.Popen(["orca", "--replace"], env=orca_env, stdout=log, stderr=log))
        wait_for("Orca's first words", lambda: ear.lines())
        reader, program = start_read_program([os.path.abspath(args.kvizbor)], folder.test, env,
                                             children)
        student = Listening_Student(reader)
        began, heard_before = time.monotonic(), ear.mark()
        {"training": training, "evaluating": evaluating}[args.mode](
            Attempt(student, reader, ear, program, args.bank))
        heard = ear.since(heard_before)
        spoken_words = len(words(" ".join(heard)))
        print(f"orca {args.mode}: {student.presses} key presses, {spoken_words} words heard "
              f"({spoken_words / WORDS_A_MINUTE:.1f} min of speech at {WORDS_A_MINUTE} words a minute), "
              f"{time.monotonic() - began:.0f} s in this run")
    except (Failure, subprocess.TimeoutExpired) as failure:
        shot = os.path.join(args.shots, f"orca-{args.mode}-failure.png")
        subprocess.run(["import", "-window", "root", shot], capture_output=True, timeout=30)
        print(f"last screen: {shot}; all that was heard: {spoken_file}", file=sys.stderr)
        sys.exit(f"orca {args.mode}: {failure}")
    finally:
        end_processes(children)
    print(f"orca {args.mode}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
