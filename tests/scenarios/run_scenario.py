#!/usr/bin/env python3
"""Runs one driver scenario: prepares a TEST folder, feeds the commands to kvizbor-drive and
checks the events and files it leaves.

Scenario lines:
  # ...                       a comment
  @settings ... @end          a settings text that kvizbor-cfg writes to TEST/<ID>.CFG
  @file NAME SIZE             a file of SIZE blanks in TEST (e.g. an empty lock file)
  @bytes NAME HEX             a file with these bytes in TEST
  @age NAME SECONDS           the file was last written SECONDS ago
  @ramdisk                    the TEST folder lies on /dev/shm instead of the build folder
  @args ARG ...               further arguments of kvizbor-drive (--seed 5)
  @bank NAME                  the driver loads the bank folder tests/banks/NAME
  > COMMAND                   a driver command
  < {JSON}                    an expected event: the next events are searched in order for one
                              that holds these keys with these values (a list holds the items
                              given as its first items); every message event must be expected
  & {JSON}                    the event matched by the expectation before also holds these
  @status N                   the driver's exit status
  @expect-file NAME missing | size N | text TEXT | hex HEX | same FILE
                              what TEST/NAME holds at the end (TEXT with \\r and \\n escapes;
                              FILE beside the scenario, byte for byte)
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time


def subset(expected, actual):
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(k in actual and subset(v, actual[k]) for k, v in expected.items())
    if isinstance(expected, list):
        return isinstance(actual, list) and len(expected) <= len(actual) and all(
            subset(e, a) for e, a in zip(expected, actual))
    return expected == actual


def parse(path):
    scenario = {"settings": None, "files": [], "ages": [], "ramdisk": False, "args": [],
                "commands": [], "expected": [], "status": 0, "checks": []}
    lines = open(path, encoding="utf-8").read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.startswith("#"):
            continue
        if line == "@settings":
            block = []
            while lines[i] != "@end":
                block.append(lines[i])
                i += 1
            i += 1
            scenario["settings"] = "\n".join(block) + "\n"
        elif line.startswith("@file "):
            name, size = line.split()[1:3]
            scenario["files"].append((name, b" " * int(size)))
        elif line.startswith("@bytes "):
            name, data = line.split()[1:3]
            scenario["files"].append((name, bytes.fromhex(data)))
        elif line.startswith("@age "):
            name, seconds = line.split()[1:3]
            scenario["ages"].append((name, int(seconds)))
        elif line == "@ramdisk":
            scenario["ramdisk"] = True
        elif line.startswith("@args "):
            scenario["args"] += line.split()[1:]
        elif line.startswith("@bank "):
            banks = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(path))), "banks")
            scenario["args"] += ["--bank", os.path.join(banks, line.split()[1])]
        elif line.startswith("> "):
            scenario["commands"].append(line[2:])
        elif line.startswith("< "):
            scenario["expected"].append((i, json.loads(line[2:]), False))
        elif line.startswith("& "):
            scenario["expected"].append((i, json.loads(line[2:]), True))
        elif line.startswith("@status "):
            scenario["status"] = int(line.split()[1])
        elif line.startswith("@expect-file "):
            scenario["checks"].append((i, line.split(None, 3)[1:]))
        else:
            sys.exit(f"{path}:{i}: cannot read this line: {line}")
    return scenario


def check_file(folder, spec, scenario_folder):
    name, kind = spec[0], spec[1]
    path = os.path.join(folder, name)
    if kind == "missing":
        return None if not os.path.exists(path) else f"{name} exists"
    if not os.path.exists(path):
        return f"{name} is missing"
    data = open(path, "rb").read()
    if kind == "size":
        return None if len(data) == int(spec[2]) else f"{name} has {len(data)} bytes, not {spec[2]}"
    if kind == "text":
        want = spec[2]
        for escape, character in (("\\r", "\r"), ("\\n", "\n"), ("\\t", "\t"), ("\\0", "\0")):
            want = want.replace(escape, character)
        held = data.decode("cp1251")
        return None if held == want else f"{name} holds {held!r}, not {want!r}"
    if kind == "same":
        want = open(os.path.join(scenario_folder, spec[2]), "rb").read()
        return None if data == want else f"{name} differs from {spec[2]}: {data!r}"
    if kind == "hex":
        want = bytes.fromhex(spec[2])
        return None if data == want else f"{name} holds {data.hex()}, not {want.hex()}"
    return f"unknown file check {kind}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--drive", required=True)
    parser.add_argument("--cfg", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("scenario")
    options = parser.parse_args()
    scenario = parse(options.scenario)
    name = os.path.splitext(os.path.basename(options.scenario))[0]

    base = f"/dev/shm/kvizbor-scenarios-{os.getuid()}" if scenario["ramdisk"] else options.work
    work = os.path.join(base, name)
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "TEST")
    os.makedirs(folder)

    if scenario["settings"] is not None:
        settings = os.path.join(work, "settings.txt")
        open(settings, "w", encoding="utf-8").write(scenario["settings"])
        subprocess.run([options.cfg, "write", settings, os.path.join(folder, "ZX_TEMA5.CFG")], check=True)
    for file_name, data in scenario["files"]:
        open(os.path.join(folder, file_name), "wb").write(data)
    for file_name, seconds in scenario["ages"]:
        moment = time.time() - seconds
        os.utime(os.path.join(folder, file_name), (moment, moment))

    script = "".join(command + "\n" for command in scenario["commands"])
    run = subprocess.run([options.drive] + scenario["args"], input=script.encode("utf-8"), cwd=folder,
                         capture_output=True, timeout=120)
    output = run.stdout.decode("utf-8")
    events = [json.loads(line) for line in output.splitlines() if line.strip()]

    failures = []
    position = 0
    matched = set()
    for line_number, expected, same_event in scenario["expected"]:
        if same_event:
            if not matched or not subset(expected, events[position - 1]):
                failures.append(f"line {line_number}: the event before does not hold "
                                f"{json.dumps(expected, ensure_ascii=False)}")
                break
            continue
        while position < len(events) and not subset(expected, events[position]):
            position += 1
        if position == len(events):
            failures.append(f"line {line_number}: no event matches {json.dumps(expected, ensure_ascii=False)}")
            break
        matched.add(position)
        position += 1
    for index, event in enumerate(events):
        if event.get("event") in ("message", "error") and index not in matched:
            failures.append(f"unexpected event: {json.dumps(event, ensure_ascii=False)}")
    if run.returncode != scenario["status"]:
        failures.append(f"exit status {run.returncode}, not {scenario['status']}")
    for line_number, spec in scenario["checks"]:
        problem = check_file(folder, spec, os.path.dirname(os.path.abspath(options.scenario)))
        if problem:
            failures.append(f"line {line_number}: {problem}")

    if failures:
        print("\n".join(failures))
        print("--- events ---")
        print("\n".join(line[:400] for line in output.splitlines()))
        print("--- stderr ---")
        print(run.stderr.decode("utf-8", "replace")[-2000:])
        sys.exit(1)
    print(f"{name}: {len(scenario['expected'])} events as expected")
    if scenario["ramdisk"]:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
