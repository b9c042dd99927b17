#!/usr/bin/env python3
"""Draws the pictures of the test bank tests/banks/pictures with ImageMagick's convert: a grid of
10 x 10 coloured fields numbered 0 to 99 (row x 10 + column), so that a test or a person can tell
which part of a picture the viewer shows and which tile a reveal copied.

usage: make_pictures.py [FOLDER]     (default: the bank's pictures/ folder beside this script)
"""
import colorsys
import os
import subprocess
import sys
import tempfile

# name: (width, height); the viewer at its designed size is 227 x 223 pixels
PICTURES = {
    "W00.png": (120, 90),    # the start picture, smaller than the viewer
    "W01.jpg": (361, 290),   # 134 and 67 pixels (2010 and 1005 twips) larger than the viewer
    "O01.png": (300, 300),   # larger than the viewer: the reveal covers the viewer
    "O02.jpg": (120, 100),   # smaller than the viewer: the reveal covers the picture
    "W03.png": (227, 223),   # exactly the viewer's size: it does not fit inside
    "W04.jpg": (100, 80),    # smaller than the viewer by more than 10 twips both ways
    "O04.jpg": (400, 350),
}


def field_colour(index, hue_shift):
    red, green, blue = colorsys.hsv_to_rgb((index * 0.137 + hue_shift) % 1.0, 0.55 + 0.4 * (index % 2), 0.95)
    return "#%02x%02x%02x" % (round(red * 255), round(green * 255), round(blue * 255))


def draw(path, width, height, hue_shift):
    lines = [f"viewbox 0 0 {width} {height}", "fill white", f"rectangle 0 0 {width} {height}"]
    for index in range(100):
        row, column = divmod(index, 10)
        left, top = column * width // 10, row * height // 10
        right, bottom = (column + 1) * width // 10 - 1, (row + 1) * height // 10 - 1
        lines += [f"fill {field_colour(index, hue_shift)}", f"rectangle {left} {top} {right} {bottom}",
                  "fill black", f"font-size {max(7, min(width, height) // 22)}",
                  f"text {left + 1} {bottom - 1} '{index}'"]
    with tempfile.NamedTemporaryFile("w", suffix=".mvg") as mvg:
        mvg.write("\n".join(lines) + "\n")
        mvg.flush()
        subprocess.run(["convert", "-size", f"{width}x{height}", f"mvg:{mvg.name}", "-strip", "-define", "png:exclude-chunk=date,time", "-quality", "92", ("PNG24:" + path) if path.endswith(".png") else path],
                       check=True)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "pictures", "pictures")
    for number, (name, (width, height)) in enumerate(sorted(PICTURES.items())):
        draw(os.path.join(folder, name), width, height, number / len(PICTURES))


if __name__ == "__main__":
    main()
