#!/usr/bin/env python3
"""Packs a bank folder into fuzz_bank's input format (see tests/fuzz/fuzz_bank.cpp).

    pack_bank.py FOLDER OUTPUT

test.txt, effects.txt and q01.txt ... go by position, separated by the byte 0x00; every other
file (pictures/ included) is a named file. A file's bytes end at its first 0x00, which the format
cannot hold: a picture keeps its signature, the only part of it that the loader reads. A missing
test.txt or effects.txt packs as an empty one.
"""
import pathlib
import re
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder = pathlib.Path(sys.argv[1])
    files = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
    positional = ["test.txt", "effects.txt"]
    questions = sorted(name for name in files if re.fullmatch(r"q\d\d\.txt", name))
    # Positions run without gaps: the question files go by position only while they do too.
    for number, name in enumerate(questions, start=1):
        if name != f"q{number:02}.txt":
            break
        positional.append(name)
    parts = []
    for name in positional:
        path = folder / name
        parts.append(path.read_bytes().split(b"\0")[0] if path.is_file() else b"")
    for name in files:
        if name not in positional:
            content = (folder / name).read_bytes().split(b"\0")[0]
            parts.append(b"\x01" + name.encode() + b"\n" + content)
    pathlib.Path(sys.argv[2]).write_bytes(b"\0".join(parts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
