"""Reads a results file as the teacher's spreadsheet would and tells whether it is whole: every
line ends with CR LF, every header line has 12 fields, every summary line 11, and a summary is
followed by exactly one question line per question of the bank (11 fields each), in bank order,
each with the argument lines of its question after it.
"""

HEADER = "Име на теста"
SUMMARY = "% успеваемост: "


class Broken_Results(Exception):
    pass


def _is_question_line(fields, test_id, q):
    return len(fields) == 11 and fields[0] == test_id and fields[4] == f" {q}"


def attempts(data, separator, test_id, questions):
    """The attempts the bytes hold, in order: "H" for a header alone, "HR" for a header followed by
    its records. Raises Broken_Results naming the first fault."""
    if data and not data.endswith(b"\r\n"):
        raise Broken_Results(f"the last line is not ended by CR LF: {data[-60:]!r}")
    lines = data.decode("cp1251").split("\r\n")[:-1] if data else []
    for number, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            raise Broken_Results(f"line {number} holds a CR or LF of its own: {line!r}")

    found = []
    i = 0
    while i < len(lines):
        fields = lines[i].split(separator)
        if fields[0] == HEADER:
            if len(fields) != 12:
                raise Broken_Results(f"header line {i + 1} has {len(fields)} fields, not 12")
            found.append("H")
            i += 1
            continue
        if fields[0] != SUMMARY:
            raise Broken_Results(f"line {i + 1} is no header, summary or question line: {lines[i]!r}")
        if len(fields) != 11:
            raise Broken_Results(f"summary line {i + 1} has {len(fields)} fields, not 11")
        if not found or found[-1] != "H":
            raise Broken_Results(f"summary line {i + 1} does not follow a header of its own")
        i += 1
        for q in range(1, questions + 1):
            if i >= len(lines) or not _is_question_line(lines[i].split(separator), test_id, q):
                shown = repr(lines[i]) if i < len(lines) else "the end of the file"
                raise Broken_Results(f"line {i + 1} should be the line of question {q}, found {shown}")
            i += 1
            # Argument lines run up to the next question line, header or summary.
            while i < len(lines):
                following = lines[i].split(separator)
                if (_is_question_line(following, test_id, q + 1) or following[0] in (HEADER, SUMMARY)):
                    break
                i += 1
        found[-1] = "HR"
    return found
