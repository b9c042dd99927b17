"""The failure of a script test: a line on stderr and exit status 1, which CTest reports."""

import sys


def fail(text):
    print(f"FAIL: {text}", file=sys.stderr)
    sys.exit(1)


def check(condition, text):
    if not condition:
        fail(text)


def open_to_other_accounts(*paths):
    """Whether an account other than the owner can reach every path: each folder on the way is
    searchable by others. A build tree under root's own home (mode 700) is not, and a test that
    runs a program as another account there has to leave that part out."""
    import os
    import stat

    for path in paths:
        folder = os.path.abspath(path)
        while True:
            if not os.stat(folder).st_mode & stat.S_IXOTH:
                return False
            if folder == os.path.dirname(folder):
                break
            folder = os.path.dirname(folder)
    return True
