#!/usr/bin/env python3
"""A teacher's road from a GIFT file to a running test, checked end to end:

  - kvizbor-bank import makes a bank of tests/pack/sample.gift, kvizbor-bank pack makes a program
    that carries it;
  - the packed program, started in a TEST folder, takes the test code of the bank: its lock file
    is named after it;
  - the driver runs the packed test: it shows the imported questions, and the results file holds
    the keys and weights of the GIFT file, byte for byte the results of the bank folder itself;
  - a packed program with one byte changed or cut short stops with its message, on stderr and
    in a stop box (answered with xdotool where the test runs under xvfb-run), and leaves the
    TEST folder as it was;
  - the pictures of a bank go into the pack: the test bank of pictures shows the same on every
    question, packed or as a folder;
  - pack replaces an earlier pack, damaged or not, but neither export nor pack writes over
    another file: not the teacher's GIFT file, not a program that carries no test;
  - pack refuses a faulty bank with the messages of check and writes nothing.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

TEST_ID = "DROBI"
# The keys (in the order of the answers, as the results file shows them with three answers)
# and weights of sample.gift.
KEYS = ["100", "110", "001", "100", "001"]
WEIGHTS = ["1", "2", "1", "1", "1"]
FIRST_QUESTION = " 1. Колко е 1/2 + 1/4?"
DAMAGED = "повреден или непълен"
SETTINGS = f"test_id = {TEST_ID}\nresults_output = 1\nmove_on_unanswered = 1\n"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=120, **kwargs)


def fresh_test_folder(work, name, cfg_tool, test_id=TEST_ID):
    folder = os.path.join(work, name, "TEST")
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    os.makedirs(folder)
    settings = os.path.join(work, name, "settings.txt")
    open(settings, "w", encoding="utf-8").write(SETTINGS.replace(TEST_ID, test_id))
    subprocess.run([cfg_tool, "write", settings, os.path.join(folder, test_id + ".CFG")], check=True)
    return folder


def drive(options, bank, folder):
    """An attempt that marks every right answer and ends through the exit menu."""
    script = ["start", "type Text_Dru(0) Иван Петров", "type klas(0) 7", "type klas(1) 10б",
              "click cmdTest(0)", "state"]
    for number, key in enumerate(KEYS, 1):
        script += [f"click Otgowor_M({k + 1})" for k, mark in enumerate(key) if mark == "1"]
        if number < len(KEYS):
            script.append("click cmdTest(4)")
    script += ["answer Yes", "click mnuKrajtest"]
    result = run([options.drive, "--bank", bank, "--seed", "3", "--clock", "2026-12-22T10:00:00"],
                 input="".join(line + "\n" for line in script).encode("utf-8"), cwd=folder)
    check(result.returncode == 0, f"the driver with {bank} ended with {result.returncode}: "
                                  f"{result.stderr.decode('utf-8', 'replace')[-500:]}")
    return result.stdout.decode("utf-8")


def wait_for(what, probe, deadline):
    while not (result := probe()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"gave up waiting for {what}")
        time.sleep(0.1)
    return result


def run_damaged(options, path, folder, error_file):
    """Runs a damaged pack; gives its exit status and stderr. On an X server (xvfb-run) its stop
    box is answered with Return as a student would; offscreen nobody can answer the box, so the
    program is ended once its message is on stderr and the status is None."""
    on_x = options.xdotool and os.environ.get("DISPLAY")
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb" if on_x else "offscreen")
    with open(error_file, "wb") as errors:
        program = subprocess.Popen([path], cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                                   stderr=errors)
    read = lambda: open(error_file, encoding="utf-8", errors="replace").read()
    deadline = time.monotonic() + 60
    try:
        if not on_x:
            wait_for("the message on stderr", lambda: DAMAGED in read() or program.poll() is not None,
                     deadline)
            if program.poll() is None:
                program.kill()
                program.wait()
                return None, read()
            return program.returncode, read()
        boxes = lambda: subprocess.run([options.xdotool, "search", "--onlyvisible", "--name", "^Квизбор$"],
                                       capture_output=True, text=True).stdout.split()
        box = wait_for("the stop box", lambda: boxes() or program.poll() is not None, deadline)
        if box is True:
            return f"{program.returncode} without a box", read()
        closed = lambda: program.poll() is not None or box[0] not in boxes()
        while not closed():  # a key sent while the focus still moves may be lost: again
            subprocess.run([options.xdotool, "windowfocus", "--sync", box[0], "key", "Return"],
                           capture_output=True, timeout=20)
            try:
                wait_for("the box to close", closed, min(deadline, time.monotonic() + 5))
            except TimeoutError:
                if time.monotonic() > deadline:
                    raise
        return program.wait(timeout=60), read()
    except TimeoutError as error:
        program.kill()
        program.wait()
        return f"{error}", read()


def main():
    parser = argparse.ArgumentParser()
    for name in ("bank-tool", "program", "drive", "cfg", "work", "gift", "pictures-bank"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--xdotool", help="answer the stop boxes on the X server of DISPLAY")
    options = parser.parse_args()
    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    bank = os.path.join(work, "bank")
    packed = os.path.join(work, "drobi")

    made = run([options.bank_tool, "import", options.gift, "-o", bank, "--id", TEST_ID])
    check(made.returncode == 0, f"import: {made.stderr.decode()}")
    packing = run([options.bank_tool, "pack", bank, "-o", packed, "--program", options.program])
    check(packing.returncode == 0, f"pack: {packing.stderr.decode()}")
    if failures:
        return

    # The packed program itself: it starts with the bank it carries and takes its test code.
    folder = fresh_test_folder(work, "own", options.cfg)
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    program = subprocess.Popen([packed], cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    lock = os.path.join(folder, TEST_ID + ".0AS")
    deadline = time.monotonic() + 60
    while not os.path.exists(lock) and program.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    check(os.path.exists(lock), f"the packed program made no lock file {lock} (exit status "
                                f"{program.poll()})")
    if program.poll() is None:
        program.send_signal(signal.SIGKILL)
    program.wait()

    # The driver runs what the pack carries, exactly as it runs the bank folder.
    from_pack = fresh_test_folder(work, "pack", options.cfg)
    events = drive(options, packed, from_pack)
    check(FIRST_QUESTION in events, f"the first question is not on the screen:\n{events[:2000]}")
    from_folder = fresh_test_folder(work, "folder", options.cfg)
    drive(options, bank, from_folder)
    name = TEST_ID + "00.CSV"
    results = open(os.path.join(from_pack, name), "rb").read()
    check(results == open(os.path.join(from_folder, name), "rb").read(),
          "the packed test wrote other results than its bank folder")
    lines = results.decode("cp1251").split("\r\n")
    question_lines = [line.split(",") for line in lines[2:] if line]
    check(len(question_lines) == len(KEYS), f"{len(question_lines)} question lines: {lines}")
    for fields, key, weight in zip(question_lines, KEYS, WEIGHTS):
        check(fields[6].strip() == "1_" + key and fields[7].strip() == weight and
              fields[5].strip() == key, f"question line {fields} is not right with key {key}")

    # A damaged pack: one byte changed, cut short, or its slot (the bank's place and the seal
    # behind the slot's marker) changed, which must never run the compiled-in test instead.
    original = open(packed, "rb").read()
    fields = original.index(b"kvizbor:packed-bank:slot") + 24
    place = int.from_bytes(original[fields:fields + 8], "little")
    with_slot = lambda new: original[:fields] + new + original[fields + len(new):]
    damaged = {"changed": original[:-5] + bytes([original[-5] ^ 1]) + original[-4:],
               "cut": original[:-1000],
               "slot-place-zeroed": with_slot(bytes(8)),
               "slot-place-moved": with_slot((place + 1).to_bytes(8, "little")),
               "slot-zeroed": with_slot(bytes(16)),
               "slot-seal-changed": with_slot(original[fields:fields + 8] + bytes([original[fields + 8] ^ 1]))}
    for kind, data in damaged.items():
        path = os.path.join(work, "drobi-" + kind)
        open(path, "wb").write(data)
        os.chmod(path, 0o755)
        folder = fresh_test_folder(work, kind, options.cfg)
        status, message = run_damaged(options, path, folder, os.path.join(work, kind + ".err"))
        check(status in ((70,) if options.xdotool else (70, None)) and DAMAGED in message,
              f"the {kind} pack ended with {status}: {message}")
        check(os.listdir(folder) == [TEST_ID + ".CFG"], f"the {kind} pack left {os.listdir(folder)}")
        driven = run([options.drive, "--bank", path], input=b"start\n", cwd=folder)
        check(driven.returncode == 2 and DAMAGED in driven.stderr.decode(),
              f"the driver took the {kind} pack: {driven.returncode}")

    # The pictures travel with the pack: every question's picture state is the same.
    pictures = os.path.join(work, "pictures")
    packing = run([options.bank_tool, "pack", options.pictures_bank, "-o", pictures, "--program",
                   options.program])
    check(packing.returncode == 0, f"pack of the pictures: {packing.stderr.decode()}")
    script = ["start", "state", "type Text_Dru(0) Иван Петров", "type klas(0) 7",
              "type klas(1) 10б", "click cmdTest(0)", "state"]
    script += ["click cmdTest(4)", "state"] * 4
    outputs = []
    for bank_path in (pictures, options.pictures_bank):
        folder = fresh_test_folder(work, "pictures-" + os.path.basename(bank_path), options.cfg,
                                   "ZX_TEMA5")
        driven = run([options.drive, "--bank", bank_path, "--seed", "1", "--clock",
                      "2026-12-22T10:00:00"],
                     input="".join(line + "\n" for line in script).encode("utf-8"), cwd=folder)
        outputs.append(driven.stdout)
    check(outputs[0] == outputs[1] and b'"Picture_Mode":1' in outputs[0],
          "the packed bank of pictures shows other pictures than its folder")

    # What is there already: a pack is replaced by a new one, the teacher's GIFT file never.
    again = run([options.bank_tool, "pack", bank, "-o", packed, "--program", options.program])
    check(again.returncode == 0 and open(packed, "rb").read() == original,
          f"packing again over the pack: {again.returncode} {again.stderr.decode()}")
    damaged_pack = os.path.join(work, "drobi-changed")
    again = run([options.bank_tool, "pack", bank, "-o", damaged_pack, "--program", options.program])
    check(again.returncode == 0 and open(damaged_pack, "rb").read() == original,
          f"packing again over a damaged pack: {again.returncode} {again.stderr.decode()}")
    # A program that carries no test holds the slot too: an unpacked kvizbor, this very tool.
    for tool in (options.program, options.bank_tool):
        unpacked = os.path.join(work, "unpacked-" + os.path.basename(tool))
        shutil.copy(tool, unpacked)
        refused = run([options.bank_tool, "pack", bank, "-o", unpacked, "--program", options.program])
        check(refused.returncode == 1 and open(unpacked, "rb").read() == open(tool, "rb").read(),
              f"pack wrote over the unpacked program {tool}: {refused.returncode}")
    gift = os.path.join(work, "own.gift")
    shutil.copy(options.gift, gift)
    for command in (["pack", bank, "-o", gift, "--program", options.program],
                    ["export", bank, "-o", gift]):
        refused = run([options.bank_tool] + command)
        check(refused.returncode == 1 and open(gift, "rb").read() == open(options.gift, "rb").read(),
              f"{command[0]} wrote over the GIFT file: {refused.returncode}")
    exported = os.path.join(work, "exported.gift")
    check(run([options.bank_tool, "export", bank, "-o", exported]).returncode == 0 and
          run([options.bank_tool, "import", exported, "-o", os.path.join(work, "again")]).returncode == 0,
          "export and import again")

    # pack checks the bank first.
    faulty = os.path.join(work, "faulty")
    shutil.copytree(bank, faulty)
    question = os.path.join(faulty, "q01.txt")
    open(question, "w", encoding="utf-8").write(
        open(question, encoding="utf-8").read().replace('key = "1000000"', 'key = "0000000"'))
    refused = run([options.bank_tool, "pack", faulty, "-o", os.path.join(work, "refused"),
                   "--program", options.program])
    check(refused.returncode == 1 and f"{question}:" in refused.stderr.decode() and
          not os.path.exists(os.path.join(work, "refused")),
          f"pack took a faulty bank: {refused.returncode} {refused.stderr.decode()}")


if __name__ == "__main__":
    main()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("pack: the packed test runs as its bank, and a damaged pack stops")
