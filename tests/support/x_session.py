"""What the real-window tests (xwindow, atspi) share: the failure that ends a scenario, a command
that must succeed, waiting for a condition, the work folder kvizbor runs in on the X server, and
the keys and answers of the bank's questions."""
import os
import re
import shutil
import subprocess
import time


class Failure(Exception):
    pass


def run(*command, timeout=20):
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise Failure(f"{' '.join(command)}: {done.stderr.strip() or done.returncode}")
    return done.stdout


def ahead_of_the_load():
    """On a machine busy on every core the accessibility bus and Orca answer a key late, and Qt
    then drops the keys it forwarded to them: as root, the test and all it starts (the
    accessibility bus, the screen reader, the program) run ahead of the other load."""
    if os.geteuid() == 0:
        os.setpriority(os.PRIO_PROCESS, 0, -10)


def end_processes(children):
    """Ends the processes a test started, the last started first; one that does not end when
    asked within 20 s is killed."""
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(timeout=20)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait(timeout=20)


def wait_for(what, probe, timeout=30.0, every=0.2, passing=(), before_each=None):
    """probe's first true result, asked every `every` seconds until `timeout`. An error of the
    kinds in `passing` (but a Failure) counts as no result yet; before_each runs before each try."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        if before_each:
            before_each()
        try:
            result = probe()
            if result:
                return result
        except Failure:
            raise
        except passing as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"gave up waiting for {what} after {timeout:.0f} s{detail}")
        time.sleep(every)


class Work_Folder:
    """A work folder made afresh: TEST, where kvizbor runs with the configuration written there,
    a private runtime folder, and the environment that puts the program on the X server."""

    def __init__(self, work, cfg, test_id):
        self.work = os.path.abspath(work)
        self.test = os.path.join(self.work, "TEST")
        self.cfg, self.test_id = cfg, test_id
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.test)
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)

    def write_config(self, settings_text, timeout=20):
        settings = os.path.join(self.work, "run.settings")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(settings_text)
        run(self.cfg, "write", settings, os.path.join(self.test, self.test_id + ".CFG"), timeout=timeout)


def question_text(bank, q):
    with open(os.path.join(bank, f"q{q:02d}.txt"), encoding="utf-8") as f:
        return f.read()


def bank_key(bank, q):
    """The key of question q of the bank folder: six answer marks and the argument's mark."""
    match = re.search(r'^key\s*=\s*"([01]{6}.)"', question_text(bank, q), re.M)
    if not match:
        raise Failure(f"no key in question {q} of the bank {bank}")
    return match.group(1)


def bank_answers(bank, q):
    """The six answer texts of question q of the bank folder: the rows of its [Distrak] part
    after the first, which is empty."""
    part = question_text(bank, q).split("[Distrak]\n", 1)[1].split("\n[", 1)[0]
    return [row[1:] for row in part.split("\n") if row.startswith("|")][1:7]


def spoken(text):
    """What the program gives a screen reader for a shown text: the logical signs and "№" in
    words ("!A v B" is "не A или B"), on one line."""
    text = re.sub(r"[!¬](?=[\w(])", " не ", text)
    text = re.sub(r"[\^&∧]", " и ", text)
    text = re.sub(r"(?<!\w)v(?!\w)|∨", " или ", text)
    text = text.replace("№", " номер ")
    return " ".join(text.split())
