#!/usr/bin/env python3
"""Drives the real kvizbor window on an X server (Xvfb; no window manager but in the
window_manager scenario, which runs Openbox) with real input events from xdotool, as a student
at the keyboard and mouse would, and checks the files the program leaves in its TEST folder.
Run under xvfb-run; screenshots of every step are kept.

  xwindow_run.py attempt ...   register, answer three questions, grade, exit with "Да"
  xwindow_run.py lock ...      a killed run blocks the next start with message 10 until the
                               lock file is deleted
  xwindow_run.py guards ...    no text of the window reaches the X11 PRIMARY selection and
                               nothing can be dropped into it; with the guards off both work
  xwindow_run.py window_manager ...  under Openbox the window has no decorations and stays
                               maximised and in place whatever is asked of the window manager;
                               its close request asks message 2 like "Изход"
  xwindow_run.py session ...   the student's login session runs kvizbor alone in the folder
                               the teacher's defaults name and ends when the test ends
"""
import argparse
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

from results_file import Broken_Results, attempts
from x_session import Failure, Work_Folder, bank_answers, bank_key, run, wait_for

TEST_ID = "ZX_TEMA5"
QUESTIONS = 21
RESULTS_FILE = TEST_ID + "09.CSV"
LOCK_FILE = TEST_ID + ".0AS"
SETTINGS = f"""\
test_id = {TEST_ID}
allow_going_back = 1
move_on_unanswered = 1
show_grade = 1
require_registration = 1
single_answer_buttons = 1
answer_numbering = 7
show_time_label = 1
results_output = 1
results_file_number = 9
50 = Среден (3.00)
65 = Добър (4.00)
80 = Много добър (5.00)
90 = Отличен (6.00)
"""

# The designed client area and the places of the controls the student uses, in twips
# [left, top, width, height]; controls in a frame are given relative to the client area.
DESIGN_SIZE = (11880, 8310)
CONTROLS = {
    "Text_Dru(0)": (3650, 7050, 4300, 400),
    "klas(0)": (8000, 7050, 700, 300),  # the edit part, left of the arrow; the height follows the font
    "klas(1)": (8950, 7050, 700, 300),
    "cmdTest(0)": (10000, 7050, 1100, 400),
    "cmdTest(1)": (10000, 6600, 1100, 400),
    "cmdTest(4)": (4450, 6600, 690, 400),
}
for i, top in enumerate((840, 1560, 2280, 3000), start=1):
    CONTROLS[f"Otgowor_E({i})"] = (840 + 120, 800 + top, 200, 250)  # in Frame(1)

WINDOW_BACKGROUND = "#410000"  # the designed colour 65
MESSAGE_TITLE = "^Квизбор$"
START_CAPTION = "Версия 1.36"
# The student's answers to questions 1 to 3 (the order is not shuffled): option button numbers.
ANSWERS = (2, 1, 3)
# A number and a class that are the start of items of their lists: they stay as typed.
NAME, NUMBER, KLAS = "Иван Петров Тестов", "2", "11"


def xdotool(*words):
    return run("xdotool", *words)


def visible_windows(name):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                          capture_output=True, text=True, timeout=20)
    return done.stdout.split()  # xdotool exits 1 when it finds nothing


class Session(Work_Folder):
    def __init__(self, args):
        super().__init__(args.work, args.cfg, TEST_ID)
        self.kvizbor = os.path.abspath(args.kvizbor)
        self.shots = os.path.abspath(args.shots)
        self.scenario = args.scenario
        self.bank = os.path.abspath(args.bank)
        self.program = None
        self.shot_number = 0
        self.window = None
        self.client = None  # left, top, width, height of the client area on the screen
        self.menu_top = 0

        os.makedirs(self.shots, exist_ok=True)
        for old in os.listdir(self.shots):
            if old.startswith(self.scenario + "-"):
                os.remove(os.path.join(self.shots, old))
        self.drag_source = args.drag_source
        self.session_script = args.session_script
        self.write_config(SETTINGS)

    # ---- the program ----
    def start(self):
        self.program = subprocess.Popen([self.kvizbor], cwd=self.test, env=self.env)

    def wait_end(self, timeout=60.0):
        try:
            status = self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"kvizbor did not end within {timeout:.0f} s")
        self.program = None
        return status

    def kill(self, sig=signal.SIGKILL):
        if self.program and self.program.poll() is None:
            self.program.send_signal(sig)
            self.program.wait(timeout=20)
        self.program = None

    def running(self):
        return self.program is not None and self.program.poll() is None

    # ---- the screen ----
    def shot_path(self, what):
        self.shot_number += 1
        return os.path.join(self.shots, f"{self.scenario}-{self.shot_number:02d}-{what}.png")

    def screenshot(self, what):
        path = self.shot_path(what)
        run("import", "-window", "root", path)
        return path

    def wait_window(self):
        def found():
            if not self.running():
                raise Failure(f"kvizbor ended with status {self.program.returncode} before its window came up")
            return visible_windows(START_CAPTION)
        self.window = wait_for("the main window", found)[0]

    def measure_client(self, what):
        """The client area lies under the menu bar: its first row of the window background, once
        the window is painted. Screenshots are taken until then; the last one is kept."""
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", self.window).split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        screen = tuple(int(v) for v in xdotool("getdisplaygeometry").split())
        if (width, height) != screen:
            raise Failure(f"the window is {width}x{height}, the screen {screen[0]}x{screen[1]}: it must fill the screen")
        shot = self.shot_path(what)

        def menu_height():
            run("import", "-window", "root", shot)
            column = run("convert", shot, "-crop", f"1x100+{left + 3}+{top}", "-depth", "8", "txt:-")
            rows = [int(m.group(1)) for m in re.finditer(r"^0,(\d+):.*" + WINDOW_BACKGROUND, column, re.M | re.I)]
            return rows[0] if rows and 10 <= rows[0] <= 60 else None
        try:
            height_of_menu = wait_for("a menu bar of a plausible height above the client area", menu_height)
        except Failure as failure:
            raise Failure(f"{failure}: see {shot}")
        self.menu_top = top
        self.client = (left, top + height_of_menu, width, height - height_of_menu)

    def point(self, control):
        """The centre of a control, from its designed place scaled to the client area."""
        left, top, width, height = CONTROLS[control]
        return self.point_at(left + width / 2, top + height / 2)

    def point_at(self, left, top):
        """The screen point of a designed place in twips of the client area."""
        cx, cy, cw, ch = self.client
        return (cx + round(left * cw / DESIGN_SIZE[0]), cy + round(top * ch / DESIGN_SIZE[1]))

    def click(self, control, pause=0.5):
        x, y = self.point(control)
        xdotool("mousemove", str(x), str(y), "click", "1")
        time.sleep(pause)

    def click_menu_bar(self, x, pause=0.5):
        """A click x pixels from the left of the menu bar, half-way down it."""
        xdotool("mousemove", str(self.client[0] + x), str((self.menu_top + self.client[1]) // 2), "click", "1")
        time.sleep(pause)

    def type_into(self, control, text):
        # A busy machine may still be moving the focus when the first key arrives: wait for it.
        self.click(control, pause=1.0)
        xdotool("type", "--delay", "60", text)
        time.sleep(0.3)

    def focus_window(self, window, what):
        """Returns once the window has the keyboard focus of the X server. A window manager may
        still be handing the focus on: it is asked for again until the window has it."""
        def focused():
            if xdotool("getwindowfocus").strip() == window:
                return True
            subprocess.run(["xdotool", "windowfocus", window], capture_output=True, timeout=20)
            return False
        wait_for(f"the keyboard focus on {what}", focused)

    def answer_message(self, what, *keys):
        box = wait_for(f"the message box ({what})", lambda: visible_windows(MESSAGE_TITLE))[0]
        self.screenshot(what)
        self.focus_window(box, f"the message box ({what})")
        for key in keys:
            xdotool("key", key)
        wait_for(f"the message box ({what}) to close", lambda: box not in visible_windows(MESSAGE_TITLE), timeout=15)


def check_results(session):
    path = os.path.join(session.test, RESULTS_FILE)
    if not os.path.isfile(path):
        raise Failure(f"no results file {RESULTS_FILE}: {os.listdir(session.test)}")
    with open(path, "rb") as f:
        data = f.read()
    try:
        found = attempts(data, ",", TEST_ID, QUESTIONS)
    except Broken_Results as broken:
        raise Failure(f"the results file: {broken}")
    expect(found, ["HR"], "the attempts in the results file")
    lines = data.decode("cp1251").split("\r\n")[:-1]
    if len(lines) != 2 + QUESTIONS:
        raise Failure(f"{len(lines)} lines in the results file, expected a header, a summary and {QUESTIONS} questions")
    header = lines[0].split(",")
    expect(header[:6], ["Име на теста", "клас", "№ в клас", "Име презиме фамилия", "", " Дата "], "header")
    expect(header[9:], [" Вид пермутация ", "1234", " Допълнителни "], "header's end")
    summary = lines[1].split(",")
    expect([summary[0], summary[2]], ["% успеваемост: ", "Словесна оценка "], "summary")
    if not summary[1].endswith("%"):
        raise Failure(f"summary line {lines[1]!r}")
    for q in range(1, QUESTIONS + 1):
        fields = lines[1 + q].split(",")
        code = "000000"
        if q <= len(ANSWERS):
            code = "".join("1" if i == ANSWERS[q - 1] else "0" for i in range(1, 7))
        key = bank_key(session.bank, q)[:4]
        validity = 0 if code == "000000" else (1 if code[:4] == key else -1)
        expect(fields[:7], [TEST_ID, KLAS, NUMBER, NAME, f" {q}", code[:4] + "  ", f"{validity:2d}_{key}  "],
               f"question line {q}")
        tries = int(fields[9])
        if (q <= len(ANSWERS)) != (tries >= 1):
            raise Failure(f"question line {q}: {tries} tries")


def expect(actual, wanted, what):
    if actual != wanted:
        raise Failure(f"{what}: {actual!r}, expected {wanted!r}")


def attempt(session):
    session.start()
    session.wait_window()
    session.measure_client("start")

    session.type_into("Text_Dru(0)", NAME)
    session.type_into("klas(0)", NUMBER)
    session.type_into("klas(1)", KLAS)
    session.screenshot("registration")
    session.click("cmdTest(0)")
    caption = lambda: "Версия" not in xdotool("getwindowname", session.window)
    wait_for("the first question (the caption becomes the topic)", caption, timeout=15)

    for position, answer in enumerate(ANSWERS, start=1):
        session.click(f"Otgowor_E({answer})")
        session.screenshot(f"question-{position}")
        if position < len(ANSWERS):
            session.click("cmdTest(4)")
    session.click("cmdTest(1)")  # "Оцени" before the compulsory five questions: message 25
    session.answer_message("message-25", "Return")

    session.click_menu_bar(20)  # "Изход", the first item of the menu bar
    session.answer_message("exit-question", "Tab", "Return")  # from the default "Не" to "Да"
    status = session.wait_end()
    if status != 0:
        raise Failure(f"kvizbor ended with status {status} after the exit command")
    if os.path.exists(os.path.join(session.test, LOCK_FILE)):
        raise Failure("the lock file is still there after the exit command")
    check_results(session)


def lock(session):
    lock_path = os.path.join(session.test, LOCK_FILE)
    session.start()
    session.wait_window()
    session.screenshot("running")
    if not os.path.isfile(lock_path) or os.path.getsize(lock_path) != 0:
        raise Failure("a running kvizbor holds no empty lock file")
    session.kill()  # a crash or a pulled plug: the lock stays

    session.start()
    session.answer_message("message-10", "Return")
    status = session.wait_end()
    if status != 10:
        raise Failure(f"the start after a killed run ended with status {status}, expected 10")
    if not os.path.isfile(lock_path) or os.path.getsize(lock_path) != 0:
        raise Failure("message 10 must leave the empty lock file as it was")

    os.remove(lock_path)  # what the teacher does
    session.start()
    session.wait_window()
    session.screenshot("after-clearing")
    session.kill(signal.SIGTERM)


# The semi-open test of the guards scenario: the first question takes an argument in the
# comment box, which then lies over the free answer rows 5 and 6 (four answers).
GUARDS_SETTINGS = f"""\
test_id = {TEST_ID}
single_answer_buttons = 1
require_arguments = 1
allow_clipboard = {{allow}}
"""
CONTROLS["Text_otg(0)"] = (1260, 20, 10155, 1350)
CONTROLS["Text_otg(1)"] = (1260, 1360, 10155, 720)
CONTROLS["Text_otg(7)"] = (3600, 4440, 7845, 600 + 1455)


def selection(which):
    """The text another program gets from an X selection; empty when nobody offers one."""
    done = subprocess.run(["xclip", "-o", "-selection", which], capture_output=True, timeout=20)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else ""


class Selection_Marker:
    """Another program that owns PRIMARY until some program takes the selection from it."""
    TEXT = "marker of another program"

    def __init__(self):
        self.process = subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "primary"],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.process.stdin.write(self.TEXT.encode())
        self.process.stdin.close()
        wait_for("xclip to own PRIMARY", lambda: selection("primary") == self.TEXT)

    def wait_taken(self, what):
        wait_for(f"{what} to take PRIMARY from xclip", lambda: self.process.poll() is not None)


class Drag_Source:
    """xwindow-drag-source: another program's window that drags a text when pressed."""

    def __init__(self, path, left, top, text):
        self.process = subprocess.Popen([path, str(left), str(top), text], stdout=subprocess.PIPE,
                                        text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("the drag source's window", lambda: visible_windows("^xwindow drag source$"))

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, what, timeout=30.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"the drag source said nothing about {what} within {timeout:.0f} s")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=20)


def guards(session):
    run("setxkbmap", "-layout", "us")  # the Latin letters of Ctrl+A and Ctrl+C on their own keys
    lock_path = os.path.join(session.test, LOCK_FILE)
    dropped = "подготвен довод от друга програма"
    first_answer = bank_answers(session.bank, 1)[0]
    for allow in (1, 0):
        guarded = allow == 0
        phase = "guarded" if guarded else "unguarded"
        session.write_config(GUARDS_SETTINGS.format(allow=allow))
        session.start()
        session.wait_window()
        session.measure_client(f"{phase}-start")
        session.click("cmdTest(0)")  # an anonymous student
        session.answer_message(f"{phase}-message-27", "Return")  # the question takes an argument

        # A mouse selection in the question box.
        marker = Selection_Marker()
        left, top, width, height = CONTROLS["Text_otg(0)"]
        x0, y0 = session.point_at(left + 100, top + 150)
        x1, y1 = session.point_at(left + width - 400, top + height - 200)
        xdotool("mousemove", str(x0), str(y0), "mousedown", "1")
        xdotool("mousemove", str((x0 + x1) // 2), str((y0 + y1) // 2))
        xdotool("mousemove", str(x1), str(y1), "mouseup", "1")
        marker.wait_taken("the question box's selection")
        offered = selection("primary")
        if guarded and offered:
            raise Failure(f"the question box's selection reached PRIMARY: {offered!r}")
        if not guarded and len(offered) < 20:
            raise Failure(f"without the guards PRIMARY holds {offered!r}, not the question")

        # Ctrl+A in an answer box, then Ctrl+C. The click moves the focus to the box before the
        # X server hands the program the keys that follow it, once its window has the keyboard.
        session.click("Text_otg(1)", pause=0)
        session.focus_window(session.window, "the main window")
        xdotool("keydown", "Control_L")
        marker = Selection_Marker()
        xdotool("key", "a")
        marker.wait_taken("Ctrl+A in the answer box")
        offered = selection("primary")
        xdotool("keyup", "Control_L")
        if guarded and offered:
            raise Failure(f"Ctrl+A in the answer box put it on PRIMARY: {offered!r}")
        if not guarded and not offered:
            raise Failure("without the guards Ctrl+A in the answer box left PRIMARY empty")
        xdotool("key", "ctrl+c")
        copied = wait_for("Ctrl+C to reach the clipboard", lambda: selection("clipboard"))
        if guarded and len(copied) != 1:
            raise Failure(f"Ctrl+C in the guarded answer box copied {copied!r}, not one character")
        if not guarded and (copied != offered or first_answer not in copied):
            raise Failure(f"without the guards Ctrl+C copied {copied!r}, not the whole answer {first_answer!r}")

        # A text dragged from another program onto the argument box.
        source = Drag_Source(session.drag_source, session.client[0] + 10,
                             session.client[1] + session.client[3] - 60, dropped)
        try:
            session.screenshot(f"{phase}-drag-source")
            xdotool("mousemove", str(session.client[0] + 30), str(session.client[1] + session.client[3] - 45),
                    "mousedown", "1")
            target = session.point("Text_otg(7)")
            xdotool("mousemove", str(target[0]), str(target[1]))
            status = source.next_line("the argument box's answer")
            session.screenshot(f"{phase}-dragging")
            xdotool("mouseup", "1")
            # The box may answer again before the drop: its last answer decides.
            result = source.next_line("the end of the drag")
            while not result.startswith("dropped"):
                status = result
                result = source.next_line("the end of the drag")
            expect((status, result), ("status 0", "dropped none") if guarded else ("status 1", "dropped copy"),
                   f"a drop onto the {phase} argument box")
            if not guarded:  # the text is in the box: Ctrl+A, Ctrl+C there copy it
                def argument():
                    session.click("Text_otg(7)", pause=0)
                    xdotool("key", "ctrl+a", "ctrl+c")
                    return dropped in selection("clipboard")
                wait_for("the dropped text in the argument box", argument, every=1.0)
            session.screenshot(f"{phase}-after-drop")
        finally:
            source.end()

        session.kill(signal.SIGTERM)
        os.remove(lock_path)


class Window_Manager:
    """Openbox on the display, with configuration folders of its own."""

    def __init__(self, session):
        env = dict(session.env)
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[name] = os.path.join(session.work, name.lower())
        self.log = open(os.path.join(session.work, "openbox.log"), "w")
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        wait_for("Openbox to manage the screen", lambda: "Openbox" in self._query("-m"))

    def _query(self, *words):
        done = subprocess.run(["wmctrl", *words], capture_output=True, text=True, timeout=20)
        return done.stdout if done.returncode == 0 else ""

    def sync(self):
        """Returns once Openbox has handled every request sent to it before: it handles them in
        order, and the last one changes the number of desktops, which can be seen."""
        count = len(self._query("-d").splitlines())
        wanted = count + 1 if count < 5 else count - 1
        run("wmctrl", "-n", str(wanted))
        wait_for("Openbox to handle the requests", lambda: len(self._query("-d").splitlines()) == wanted)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=20)
        self.log.close()


def window_property(window, name):
    done = subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True, timeout=20)
    return done.stdout.strip()


def window_manager(session):
    manager = Window_Manager(session)
    try:
        session.start()
        session.wait_window()
        window = session.window
        screen = tuple(int(v) for v in xdotool("getdisplaygeometry").split())

        def place():
            geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
            return tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

        def in_place():
            states = window_property(window, "_NET_WM_STATE")
            return (place() == (0, 0) + screen and "window state: Normal" in window_property(window, "WM_STATE")
                    and not any(s in states for s in ("HIDDEN", "SHADED", "FULLSCREEN")))

        wait_for("the window maximised over the screen", lambda: in_place() and "MAXIMIZED_HORZ" in
                 window_property(window, "_NET_WM_STATE"))
        session.screenshot("start")
        expect(window_property(window, "_NET_FRAME_EXTENTS"), "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0",
               "the window manager's decorations")
        allowed = window_property(window, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("MOVE", "RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "SHADE"):
            if f"_NET_WM_ACTION_{action}" in allowed:
                raise Failure(f"the window manager may {action.lower()} the window: {allowed}")

        tries = {
            "un-maximise": ["wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"],
            "move and resize": ["wmctrl", "-i", "-r", window, "-e", "0,200,150,700,450"],
            "move": ["xdotool", "windowmove", window, "200", "150"],
            "resize": ["xdotool", "windowsize", window, "700", "450"],
            "minimise": ["xdotool", "windowminimize", window],
            "shade": ["wmctrl", "-i", "-r", window, "-b", "add,shaded"],
            "full screen": ["wmctrl", "-i", "-r", window, "-b", "add,fullscreen"],
        }
        for name, command in tries.items():
            run(*command)
            manager.sync()
            wait_for(f"the window back in place after {name} ({place()})", in_place)
            session.screenshot(name.replace(" ", "-"))

        # The window manager's close acts as "Изход": "Не" keeps the test, "Да" ends it.
        run("wmctrl", "-i", "-c", window)
        session.answer_message("close-no", "Return")
        if not session.running() or not in_place():
            raise Failure("the test did not go on in place after \"Не\" to the close request")
        run("wmctrl", "-i", "-c", window)
        session.answer_message("close-yes", "Tab", "Return")
        status = session.wait_end()
        if status != 0:
            raise Failure(f"kvizbor ended with status {status} after the close request")
        if os.path.exists(os.path.join(session.test, LOCK_FILE)):
            raise Failure("the lock file is still there after the close request")
    finally:
        manager.stop()


def x_clients():
    """The programs with a window on the display, each as the range of resource ids that the
    X server gave it: 21 bits each under Xvfb's default of 256 clients."""
    windows = re.findall(r"^\s+(0x[0-9a-f]+)", run("xwininfo", "-root", "-children"), re.M)
    return sorted({int(w, 16) >> 21 for w in windows})


def login_session(session):
    """The login session as a display manager starts it: the script with the student's home."""
    home = os.path.dirname(session.test)  # the work folder holds TEST
    env = dict(session.env, HOME=home)
    if x_clients():
        raise Failure(f"the display has clients before the session starts: {x_clients()}")
    # The teacher's defaults file names the folder; the session script as installed reads it
    # from /etc/default, here from the work folder, and starts the built program in place of
    # /usr/bin/kvizbor.
    defaults = os.path.join(home, "kvizbor-session.defaults")
    with open(defaults, "w") as f:
        f.write(f"KVIZBOR_TEST_FOLDER={session.test}\n")
    with open(session.session_script) as f:
        text = re.sub(r"^defaults=.*$", f"defaults={defaults}", f.read(), flags=re.M)
    text = re.sub(r"^program=.*$", f"program={session.kvizbor}", text, flags=re.M)
    script_copy = os.path.join(home, "kvizbor-session")
    with open(script_copy, "w") as f:
        f.write(text)
    os.chmod(script_copy, 0o755)
    script = subprocess.Popen([script_copy], cwd="/", env=env)
    session.program = script  # the session is the program whose end the test waits for
    session.wait_window()
    session.measure_client("start")
    executable = os.readlink(f"/proc/{script.pid}/exe")
    if executable != session.kvizbor:
        raise Failure(f"the session runs {executable}, not kvizbor in place of its script")
    expect(os.readlink(f"/proc/{script.pid}/cwd"), session.test, "the session's folder")
    expect(len(x_clients()), 1, "the number of programs on the display")
    expect(window_property(session.window, "_NET_WM_PID"), f"_NET_WM_PID(CARDINAL) = {script.pid}",
           "the program of the test window")

    session.click_menu_bar(20)  # "Изход"
    session.answer_message("exit-question", "Tab", "Return")
    status = session.wait_end()
    if status != 0:
        raise Failure(f"the session ended with status {status} after the exit command")
    wait_for("the session's programs to leave the display", lambda: not x_clients())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["attempt", "lock", "guards", "window_manager", "session"])
    parser.add_argument("--kvizbor", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--bank", required=True, help="the bank folder compiled into kvizbor")
    parser.add_argument("--work", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--drag-source", help="xwindow-drag-source, for the guards scenario")
    parser.add_argument("--session-script", help="kvizbor-session, for the session scenario")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no DISPLAY: run this under xvfb-run")
    # The student's Bulgarian keyboard: xdotool then finds every Cyrillic letter on a key of its
    # own, instead of remapping a spare key for each one, which Qt may read before the new map.
    run("setxkbmap", "-layout", "bg")
    session = Session(args)
    try:
        scenarios = {"attempt": attempt, "lock": lock, "guards": guards, "window_manager": window_manager,
                     "session": login_session}
        scenarios[args.scenario](session)
    except (Failure, subprocess.TimeoutExpired) as failure:
        try:
            print(f"last screen: {session.screenshot('failure')}", file=sys.stderr)
        except (Failure, subprocess.TimeoutExpired):
            pass
        sys.exit(f"xwindow {args.scenario}: {failure}")
    finally:
        session.kill()
    print(f"xwindow {args.scenario}: passed; screenshots in {session.shots}")


if __name__ == "__main__":
    main()
