"""The failure of a script test: a line on stderr and exit status 1, which CTest reports."""

import sys


def fail(text):
    print(f"FAIL: {text}", file=sys.stderr)
    sys.exit(1)


def check(condition, text):
    if not condition:
        fail(text)
