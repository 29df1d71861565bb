#!/usr/bin/env python3
"""Checks the page that examples/newlayer.py printed, with poppler's tools as the judge: the
theme's two fill colours cover the squares (five light, four dark) and the legend names both
ranges under its title.

    newlayer_pdf.py PDF
"""
import subprocess
import sys

LIGHT_BLUE = (0xC6, 0xDB, 0xEF)
DARK_BLUE = (0x08, 0x51, 0x9C)


def pixels(pdf):
    """The first page at 50 dpi as (width, height, RGB bytes)."""
    ppm = subprocess.run(["pdftoppm", "-r", "50", "-f", "1", "-l", "1", pdf], check=True,
                         capture_output=True).stdout
    # A binary PPM: "P6", width, height and the largest value, separated by blanks, then the bytes.
    fields = ppm.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("pdftoppm gave no 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][:width * height * 3]


def count(data, colour):
    wanted = bytes(colour)
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] == wanted)


def main():
    pdf = sys.argv[1]
    width, height, data = pixels(pdf)
    light, dark = count(data, LIGHT_BLUE), count(data, DARK_BLUE)
    page = width * height
    failures = []
    # Nine equal squares take about a tenth of the page; five are light and four dark.
    if not (light > page * 0.04 and dark > page * 0.03 and light > dark):
        failures.append(f"fill colours: {light} light and {dark} dark pixels of {page}")
    text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True).stdout
    for words in ["Square values", "1 to 5", "5 to 9"]:
        if words not in text:
            failures.append(f"the legend lacks \"{words}\"")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
