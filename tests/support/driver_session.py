"""kvizbor-drive as the kill, fault and crash tests run it: a scripted attempt, a TEST folder
with its configuration, and one driver process whose events are read as they come."""
import json
import os
import shutil
import subprocess
import threading

from results_file import Broken_Results

# Results formats: setting 36, setting 32 (file number), separator, extension.
FORMATS = [(1, 0, ",", ".CSV"), (3, 0, "\t", ".TXT"), (5, 1, "\0", ".TXT")]
SYNC = "tick Timer2"  # Timer2 is not running: the driver only answers with a ticks event


class Bank:
    def __init__(self, test_id, questions, folder):
        self.test_id, self.questions, self.folder = test_id, questions, folder

    def args(self):
        return ["--bank", self.folder] if self.folder else []


class Attempt:
    """One scripted attempt: its settings, its commands and what its end leaves."""

    def __init__(self, rng, bank, end, results_format=None, arguments=None):
        self.bank, self.end = bank, end
        chosen = rng.choice(FORMATS)
        self.results_setting, self.file_number, self.separator, extension = results_format or chosen
        self.results_name = f"{bank.test_id}{self.file_number:02}{extension}"
        chosen = rng.random() < 0.5
        self.arguments = chosen if arguments is None else arguments
        self.min_questions = rng.choice([5, 6, 8])
        # An attempt that is not to end at the compulsory number stops short of it.
        answered = self.min_questions if end == "min" else rng.randint(1, self.min_questions - 1)
        name = rng.choice(["Иван Петров", "Петров, Иван", "=1+1", "Мария Иванова-Георгиева"])
        body = ["start", f"type Text_Dru(0) {name}", f"type klas(0) {rng.randint(1, 30)}",
                "type klas(1) 10б", "click cmdTest(0)"]
        for k in range(1, answered + 1):
            body.append(f"click Otgowor_M({rng.randint(1, 4)})")
            if self.arguments:
                body.append(f"type Text_otg(7) довод {k}\\nвтори ред")
            if k < answered or end == "open":
                body.append("click cmdTest(4)")
        self.body = body
        # The command that ends the attempt: "next" at the compulsory number, or "Изход" + "Yes".
        self.final = {"min": ["click cmdTest(4)"], "exit": ["answer Yes", "click mnuKrajtest"], "open": []}[end]

    def settings_text(self):
        return "\n".join([
            f"test_id = {self.bank.test_id}",
            "move_on_unanswered = 1",
            "end_at_min_questions = 1",
            f"min_questions = {self.min_questions}",
            f"results_output = {self.results_setting}",
            f"results_file_number = {self.file_number}",
            f"require_arguments = {1 if self.arguments else 0}",
        ]) + "\n"


class Run:
    """kvizbor-drive in a TEST folder, its events read as they come."""

    def __init__(self, drive, folder, bank, prefix=(), limit=None):
        # prefix: a command that runs the driver (another user); limit: run before it starts.
        self.process = subprocess.Popen(list(prefix) + [drive] + bank.args(), cwd=folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, preexec_fn=limit)
        self.events = []
        self._seen = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue  # a line cut short by the kill
            with self._seen:
                self.events.append(event)
                self._seen.notify_all()
        with self._seen:
            self.events.append({"event": "closed"})
            self._seen.notify_all()

    def send(self, commands):
        self.process.stdin.write("".join(c + "\n" for c in commands).encode("utf-8"))
        self.process.stdin.flush()

    def wait_for(self, kind, timeout=30):
        with self._seen:
            ok = self._seen.wait_for(lambda: any(e["event"] in (kind, "closed") for e in self.events), timeout)
        return ok and any(e["event"] == kind for e in self.events)

    def kill(self):
        alive = self.process.poll() is None
        if alive:
            self.process.kill()
        self.finish()
        return alive

    def finish(self, timeout=30):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()  # a hung driver never outlives the test
            raise Broken_Results(f"the driver did not end within {timeout} s: {self.events[-3:]}")
        self._reader.join(timeout)
        return status

    def ended_in_order(self):
        return any(e["event"] == "exit" for e in self.events)

    def messages(self):
        return [e.get("code") for e in self.events if e["event"] == "message"]


class Folder:
    """One worker's TEST folder with the configuration files it needs."""

    def __init__(self, options, name):
        self.options = options
        self.path = os.path.join(options.work, name, "TEST")
        shutil.rmtree(os.path.dirname(self.path), ignore_errors=True)
        os.makedirs(self.path)
        self._configs = {}

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        try:
            with open(self.file(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def lock_size(self, bank):
        try:
            return os.path.getsize(self.file(bank.test_id + ".0AS"))
        except FileNotFoundError:
            return None

    def configure(self, attempt):
        text = attempt.settings_text()
        if text not in self._configs:
            settings = os.path.join(os.path.dirname(self.path), "settings.txt")
            with open(settings, "w", encoding="utf-8") as f:
                f.write(text)
            made = os.path.join(os.path.dirname(self.path), "made.cfg")
            subprocess.run([self.options.cfg, "write", settings, made], check=True, capture_output=True)
            with open(made, "rb") as f:
                self._configs[text] = f.read()
        with open(self.file(attempt.bank.test_id + ".CFG"), "wb") as f:
            f.write(self._configs[text])

    def reset_lock(self, bank):
        # What the teacher does after a broken run.
        try:
            os.remove(self.file(bank.test_id + ".0AS"))
        except FileNotFoundError:
            pass
