#!/usr/bin/env python3
"""Draws the tile orders of a bank's reveal effects on one sheet, so that a teacher who edits
effects.txt can see each pattern: every effect's 10 x 10 grid with each tile shaded by its step
(light = early, dark = late) and the effect's number above it.

usage: effects_sheet.py EFFECTS_TXT OUT_PNG      (needs ImageMagick's convert)
"""
import re
import subprocess
import sys
import tempfile

TILE = 14           # pixels per tile
GRID = 10 * TILE
LABEL = 18          # room for the number above a grid
GAP = 16
COLUMNS = 6


def read_effects(path):
    """{effect number: list of 100 steps} from the bank format's [Rev_Graf(n)] sections."""
    effects, current = {}, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        section = re.match(r"^\[Rev_Graf\((\d+)\)\]\s*$", line)
        if section:
            current = int(section.group(1))
            effects[current] = []
        elif current and line.startswith(":"):
            effects[current] += [int(word) for word in line[1:].split()]
        elif current and line.startswith("|"):
            effects[current].append(None)  # an item that is no step (the description)
    return {n: [s for s in steps if s is not None][:100] for n, steps in effects.items() if n > 0}


def shade(step):
    """light yellow for step 1 to dark blue for step 100"""
    t = (step - 1) / 99
    start, end = (255, 246, 200), (20, 40, 110)
    return "#%02x%02x%02x" % tuple(round(a + (b - a) * t) for a, b in zip(start, end))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    effects = read_effects(sys.argv[1])
    rows = (len(effects) + COLUMNS - 1) // COLUMNS
    width = GAP + COLUMNS * (GRID + GAP)
    height = GAP + rows * (LABEL + GRID + GAP)
    draw = [f"viewbox 0 0 {width} {height}", "fill white", f"rectangle 0 0 {width} {height}",
            "font-size 14"]
    for place, (number, steps) in enumerate(sorted(effects.items())):
        left = GAP + (place % COLUMNS) * (GRID + GAP)
        top = GAP + (place // COLUMNS) * (LABEL + GRID + GAP)
        draw += ["fill black", f"text {left + GRID // 2 - 8} {top + 13} '{number}'"]
        for tile, step in enumerate(steps):
            x = left + (tile % 10) * TILE
            y = top + LABEL + (tile // 10) * TILE
            colour = shade(step) if 1 <= step <= 100 else "red"
            draw += [f"fill {colour}", f"rectangle {x} {y} {x + TILE - 1} {y + TILE - 1}"]
    with tempfile.NamedTemporaryFile("w", suffix=".mvg") as mvg:
        mvg.write("\n".join(draw) + "\n")
        mvg.flush()
        subprocess.run(["convert", "-size", f"{width}x{height}", f"mvg:{mvg.name}", "-strip",
                        "-define", "png:exclude-chunk=date,time", sys.argv[2]],
                       check=True)


if __name__ == "__main__":
    main()
