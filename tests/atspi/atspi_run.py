#!/usr/bin/python3
"""Takes the test as a blind student does: the real kvizbor on an X server with a window manager
(openbox), read through the accessibility bus (AT-SPI) as a screen reader reads it, and driven
from the keyboard alone (xdotool). Run under xvfb-run and dbus-run-session:

  atspi_run.py single ...     option buttons: register, answer, the "?" aid, "Обясни", moves,
                              a Help view, the exit, with every name, role, description and
                              focus a screen reader reports on the way
  atspi_run.py multiple ...   check boxes: register, mark two answers, exit

Every step waits for what the screen reader would report, never for a fixed time. Exits 77
(skipped) only when the accessibility bus cannot start.
"""
import argparse
import os
import subprocess
import sys

import x_session
from x_session import (Failure, Work_Folder, ahead_of_the_load, bank_answers, bank_key,
                       end_processes, spoken)

TEST_ID = "ZX_TEMA5"
SETTINGS = """\
test_id = {test_id}
allow_going_back = 1
show_grade = 1
explanations = 1
require_registration = 1
removal_aid = 1
single_answer_buttons = {single}
answer_numbering = 7
results_output = 0
50 = Среден (3.00)
"""
NAME = "Ivan Petrov Testov"
SKIPPED = 77
WAIT = 60.0  # seconds for anything the program or the bus does; a loaded machine is slow
MARKS = ("верен отговор", "грешно избран", "премахнат от помощта")


# Hands the accessibility library the signals that came in, so that the list of applications
# is up to date; set once the library is loaded.
deliver_signals = None


def wait_for(what, probe, timeout=WAIT, every=0.1):
    # An error while reading is an object that went away while it was read: read again.
    return x_session.wait_for(what, probe, timeout, every, passing=Exception, before_each=deliver_signals)


def run(*command, timeout=30):
    return x_session.run(*command, timeout=timeout)


def bank_question(bank, q):
    """The key and the four answer texts of question q of the bank."""
    return bank_key(bank, q), bank_answers(bank, q)[:4]


def start_accessibility_bus(launcher):
    """The accessibility bus of this session, or None when it cannot start."""
    # Its bus daemon outlives a killed launcher: it must not hold the output that CTest reads.
    bus = subprocess.Popen([launcher, "--launch-immediately"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def address():
        if bus.poll() is not None:
            raise Failure(f"at-spi-bus-launcher ended with status {bus.returncode}")
        # Asked without starting a second launcher through the session bus.
        owned = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.a11y.Bus"], capture_output=True, text=True, timeout=30)
        if "boolean true" not in owned.stdout:
            return False
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                              capture_output=True, text=True, timeout=30)
        return done.returncode == 0 and "unix:" in done.stdout

    try:
        wait_for("the accessibility bus", address)
    except Failure as failure:
        print(f"atspi: the accessibility bus does not start: {failure}", file=sys.stderr)
        bus.kill()
        return None
    return bus


class Reader:
    """What a screen reader finds in the window, through pyatspi."""

    def __init__(self, pyatspi):
        self.at = pyatspi
        self.pid = None
        self.app = None
        self.focus_event = None  # the object of the last focus event: a screen reader's cursor
        pyatspi.Registry.registerEventListener(self.on_focus, "object:state-changed:focused")

    def on_focus(self, event):
        if event.detail1:
            self.focus_event = event.source

    def application(self):
        desktop = self.at.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def connect(self, Atspi):
        self.app = wait_for("kvizbor on the accessibility bus", self.application)
        # Every read asks the program itself: what the screen reader hears now, never a copy.
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def objects(self, root=None):
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))

    def states(self, node):
        return set(node.getState().getStates())

    def find(self, role, name=None, prefix=None, showing=True):
        for node in self.objects():
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if prefix is not None and not node.name.startswith(prefix):
                continue
            if showing and self.at.STATE_SHOWING not in self.states(node):
                continue
            return node
        return None

    def must_find(self, role, name=None, prefix=None):
        return wait_for(f"a {role} named {name or prefix!r}", lambda: self.find(role, name, prefix))

    def focus(self):
        """The control that has the focus, as the last focus event told it when it still has the
        focus; otherwise the innermost focused object but a text box's inner area (a message
        box's button row reports the focus of its button too)."""
        told = self.focus_event
        try:
            if told is not None and told.getRoleName() != "filler" and self.at.STATE_FOCUSED in self.states(told):
                return told
        except Exception:
            pass  # gone: look for the focus
        focused = None
        for node in self.objects():
            if node.getRoleName() != "filler" and self.at.STATE_FOCUSED in self.states(node):
                focused = node
        return focused

    def text(self, node):
        return node.queryText().getText(0, -1)

    def window(self):
        for i in range(self.app.childCount):
            frame = self.app.getChildAtIndex(i)
            if frame.getRoleName() == "frame":
                return frame
        return None


def start_window_manager(work, env, children):
    """openbox on the test's X server, added to children, once it has started."""
    ready = os.path.join(work, "wm-ready")
    children.append(subprocess.Popen(["openbox", "--startup", f"touch {ready}"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    wait_for("the window manager", lambda: os.path.exists(ready))


def start_read_program(command, cwd, env, children):
    """Starts the program (added to children) and gives a Reader of it on the accessibility bus,
    with the program, once its window is active. Only once the bus runs: pyatspi connects to it
    when imported."""
    import pyatspi
    from gi.repository import Atspi, GLib
    global deliver_signals

    def deliver_signals():
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    reader = Reader(pyatspi)
    program = subprocess.Popen(command, cwd=cwd, env=env)
    children.append(program)
    reader.pid = program.pid
    reader.connect(Atspi)
    wait_for("the active window",
             lambda: reader.window() and pyatspi.STATE_ACTIVE in reader.states(reader.window()))
    return reader, program


def describe(node):
    return f"{node.getRoleName()} {node.name!r}" if node is not None else "nothing"


class Student:
    """The keyboard, and the ear that waits for what the screen reader reports."""

    def __init__(self, reader):
        self.reader = reader

    def key(self, *keys):
        run("xdotool", "key", "--delay", "80", *keys)

    def type(self, text):
        run("xdotool", "type", "--delay", "60", text)

    def wait_focus(self, role, name=None, prefix=None, what=None):
        def reached():
            node = self.reader.focus()
            if node is None or node.getRoleName() != role:
                return None
            if name is not None and node.name != name:
                return None
            if prefix is not None and not node.name.startswith(prefix):
                return None
            return node
        try:
            return wait_for(what or f"the focus on the {role} {name or prefix!r}", reached)
        except Failure as failure:
            raise Failure(f"{failure}; the focus is on {describe(self.reader.focus())}")

    def tab_to(self, role, name=None, prefix=None, presses=40, key="Tab"):
        """Tab (or key) until the focus is on the control; each press waits for the focus to move."""
        for _ in range(presses):
            here = self.reader.focus()
            if here is not None and here.getRoleName() == role and \
                    (name is None or here.name == name) and (prefix is None or here.name.startswith(prefix)):
                return here
            before = (describe(here), here.getIndexInParent() if here else -1)
            self.key(key)
            wait_for(f"the {key} key to move the focus",
                     lambda: (describe(self.reader.focus()),
                              self.reader.focus().getIndexInParent()) != before)
        raise Failure(f"{presses} {key} presses never reached the {role} {name or prefix!r}")


def check(condition, what):
    if not condition:
        raise Failure(what)


def expect_description(node, wanted, what):
    try:
        wait_for(f"{what}: the description {wanted!r}", lambda: node.description == wanted)
    except Failure as failure:
        raise Failure(f"{failure}; it is {node.description!r}")


def register(student, reader):
    name_box = student.wait_focus("text", "Име, презиме, фамилия", what="the focus on the name box at start-up")
    student.type(NAME)
    wait_for("the typed name", lambda: reader.text(name_box) == NAME)
    for combo_name in ("Номер в клас", "Клас"):
        student.key("Tab")
        # The focus is on the combo box and on its line, which takes the typing.
        combo = wait_for(f"the focus on the combo box {combo_name!r}", lambda: next(
            (node for node in (reader.focus(), reader.focus().parent)
             if node.getRoleName() == "combo box" and node.name == combo_name), None))
        edit = next(node for node in reader.objects(combo) if node.getRoleName() == "text")
        student.key("Down")  # the first entry of the list
        wait_for(f"a value in {combo_name!r}", lambda: reader.text(edit).strip())
        check(combo.name == combo_name, f"the combo box {combo_name!r} is called {combo.name!r} once it holds a value")
    student.key("Tab")
    student.wait_focus("push button", "Въведи")
    student.key("Return")
    question = student.wait_focus("text", "Въпрос", what="the focus on the question box after registration")
    wait_for("question 1 in the question box", lambda: reader.text(question).startswith(" 1. "))
    return question


def check_names(reader, role, answers, group):
    """The answer controls of the question on screen, each named by its answer text, in the
    group of their kind, beside an answer text box of the same name."""
    controls = [reader.must_find(role, prefix=f"Отговор {p}:") for p in range(1, len(answers) + 1)]
    for p, (control, text) in enumerate(zip(controls, answers), start=1):
        wanted = f"Отговор {p}: {spoken(text)}"
        try:
            wait_for(f"the {role} {p} named {wanted!r}", lambda: control.name == wanted)
        except Failure as failure:
            raise Failure(f"{failure}; it is named {control.name!r}")
        parent = control.parent
        check(parent.getRoleName() == "panel" and parent.name == group,
              f"the {role} {p} lies in {describe(parent)}, expected the panel {group!r}")
        box = reader.find("text", wanted)
        check(box is not None, f"no answer text box named {wanted!r} beside its {role}")
    return controls


def is_checked(reader, node):
    return reader.at.STATE_CHECKED in reader.states(node)


def answer_message(student, reader, text_part, keys, program=None):
    """A message box: read as an alert with its text; keys answer it. With program given, the
    answer ends the program."""
    def alert():
        for node in reader.objects():
            if node.getRoleName() == "alert":
                words = " ".join(f"{child.name} {child.description}" for child in reader.objects(node))
                if text_part in words:
                    return node
        return None
    box = wait_for(f"the message box with {text_part!r} as an alert", alert)

    def inside(node):
        while node is not None:
            if node == box:
                return True
            node = node.parent
        return False

    def on_a_button_of_the_box():
        node = reader.focus()
        return node is not None and node.getRoleName() == "push button" and inside(node)

    # The button of the main window that opened the box keeps the focus until the box takes it:
    # only a button of the box itself will do.
    try:
        wait_for("the focus on a button of the message box", on_a_button_of_the_box)
    except Failure as failure:
        raise Failure(f"{failure}; the focus is on {describe(reader.focus())}")
    for key in keys:
        if key.startswith("focus:"):
            student.tab_to("push button", key[len("focus:"):], presses=4)
        else:
            student.key(key)
    if program is None:
        wait_for("the message box to close", lambda: alert() is None)
        return
    try:
        status = program.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("kvizbor did not end after the exit command")
    check(status == 0, f"kvizbor ended with status {status} after the exit command")


def exit_program(student, reader, program):
    """The "Изход" menu from the keyboard: Alt opens the menu bar on its first item."""
    student.key("alt")
    student.wait_focus("menu item", "Изход", what="the menu bar on \"Изход\" after Alt")
    student.key("Return")
    answer_message(student, reader, "Желаете ли изход от теста?", ["focus:Да", "Return"], program)


def single(student, reader, program, bank):
    question = register(student, reader)
    key, answers = bank_question(bank, 1)
    radios = check_names(reader, "radio button", answers, "Отговори с един избор")
    correct = key.index("1") + 1

    # "?" answered "Не" first: the focus comes back to the button, and no option is removed.
    student.tab_to("push button", "Премахни грешен отговор")
    student.key("Return")
    answer_message(student, reader, "неверните отговори", ["Return"])
    student.wait_focus("push button", "Премахни грешен отговор", what="the focus back on \"?\" after the message box")
    removal = MARKS[2]
    check(not any(removal in r.description for r in radios), "\"Не\" to the aid removed an option")
    student.key("KP_Enter")
    answer_message(student, reader, "неверните отговори", ["focus:Да", "Return"])
    # The screen reader tells which option the aid took away: the one marked so, and disabled.
    removed = wait_for("an option marked as removed by the aid", lambda: [
        p for p, r in enumerate(radios, start=1) if removal in r.description])
    check(len(removed) == 1, f"the aid removed the options {removed}, expected one")
    removed = removed[0]
    check(removed != correct, f"the aid removed the correct option {correct}")
    wait_for(f"the removed option {removed} disabled",
             lambda: reader.at.STATE_SENSITIVE not in reader.states(radios[removed - 1]))
    wrong = next(p for p in range(1, 5) if p not in (correct, removed))

    student.tab_to("radio button", prefix=f"Отговор {wrong}:")
    student.key("space")
    wait_for(f"option {wrong} checked", lambda: is_checked(reader, radios[wrong - 1]))
    check(not any(is_checked(reader, r) for p, r in enumerate(radios, 1) if p != wrong),
          "another option is checked besides the chosen one")

    student.tab_to("push button", "Обясни")
    student.key("KP_Enter")
    comment = student.wait_focus("text", "Коментар", what="the focus on the comment box after \"Обясни\"")
    wait_for("the explanation in the comment box", lambda: "Верен отговор" in reader.text(comment))
    expect_description(radios[correct - 1], "верен отговор", f"the correct option {correct}")
    expect_description(radios[wrong - 1], "грешно избран", f"the chosen option {wrong}")
    expect_description(radios[removed - 1], "премахнат от помощта", f"the removed option {removed}")
    box = reader.find("text", radios[correct - 1].name)
    expect_description(box, "верен отговор", "the correct answer's text box")

    student.tab_to("push button", "Следващ въпрос")
    student.key("Return")
    student.wait_focus("text", "Въпрос", what="the focus on the question box after \"next\"")
    wait_for("question 2 in the question box", lambda: reader.text(question).startswith(" 2. "))
    _, answers2 = bank_question(bank, 2)
    radios = check_names(reader, "radio button", answers2, "Отговори с един избор")
    for p, radio in enumerate(radios, start=1):
        check(not any(mark in radio.description for mark in MARKS),
              f"option {p} of question 2 keeps a mark: {radio.description!r}")

    student.tab_to("push button", "Предходен въпрос")
    student.key("Return")
    student.wait_focus("text", "Въпрос", what="the focus on the question box after \"previous\"")
    wait_for("question 1 again", lambda: reader.text(question).startswith(" 1. "))

    # A Help view from the menu bar: Alt, right to "Помощ" (past the disabled "Цвят/шрифт"),
    # down into it, its first item.
    student.key("alt")
    student.wait_focus("menu item", "Изход")
    student.tab_to("menu item", "Помощ", presses=4, key="Right")
    student.key("Down")
    student.wait_focus("menu item", "Общи положения")
    student.key("Return")
    comment = student.wait_focus("text", "Коментар", what="the focus on the comment box after a Help item")
    wait_for("the instructions in the comment box", lambda: len(reader.text(comment).strip()) > 20)

    exit_program(student, reader, program)


def multiple(student, reader, program, bank):
    register(student, reader)
    _, answers = bank_question(bank, 1)
    boxes = check_names(reader, "check box", answers, "Отговори с няколко избора")
    for p in (1, 3):
        student.tab_to("check box", prefix=f"Отговор {p}:")
        student.key("space")
        wait_for(f"check box {p} checked", lambda: is_checked(reader, boxes[p - 1]))
    check(is_checked(reader, boxes[0]), "marking answer 3 cleared answer 1")
    exit_program(student, reader, program)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["single", "multiple"])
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
    single_buttons = 1 if args.scenario == "single" else 0
    folder.write_config(SETTINGS.format(test_id=TEST_ID, single=single_buttons), timeout=30)
    env = dict(folder.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    children = []
    program = None
    try:
        start_window_manager(folder.work, env, children)
        bus = start_accessibility_bus(args.bus_launcher)
        if bus is None:
            print("atspi: skipped: no accessibility bus in this session", file=sys.stderr)
            return SKIPPED
        children.append(bus)
        reader, program = start_read_program([os.path.abspath(args.kvizbor)], folder.test, env,
                                             children)
        {"single": single, "multiple": multiple}[args.scenario](Student(reader), reader, program, args.bank)
    except (Failure, subprocess.TimeoutExpired) as failure:
        shot = os.path.join(args.shots, f"atspi-{args.scenario}-failure.png")
        subprocess.run(["import", "-window", "root", shot], capture_output=True, timeout=30)
        print(f"last screen: {shot}", file=sys.stderr)
        sys.exit(f"atspi {args.scenario}: {failure}")
    finally:
        # Asked to end, the bus launcher also ends its bus daemon and the registry.
        end_processes(children)
    print(f"atspi {args.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
