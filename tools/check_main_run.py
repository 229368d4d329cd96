#!/usr/bin/env python3
"""Checks what the main command (tools/run_main.sh) left behind.

Usage: check_main_run.py <out folder> <summary file> <mission end in s>

The summary file is the main command's standard output.  Checked:
- out/Morvellan.csv: every column the plot draws, at least two rows, times
  strictly increasing from the start to the mission end, every value finite;
- out/Morvellan.png: a PNG file whose picture is not blank (more than one
  colour);
- out/Morvellan.log: present;
- the summary: the importer's "simulated" line, the plot's lines (its
  simulated time ending at the mission end), the speed line and the closing
  line.
Prints one line per finding and exits 1 when there is one, else prints what
was checked and exits 0.
"""
import csv
import math
import os
import struct
import sys

import plot_results

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def check_csv(path, mission_end):
    problems = []
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        return [f"{path}: cannot be read ({e.strerror})"]
    if len(rows) < 3:
        return [f"{path}: {max(len(rows) - 1, 0)} rows, at least 2 expected"]
    header, body = rows[0], rows[1:]
    missing = [c for c in plot_results.columns() if c not in header]
    if missing:
        problems.append(f"{path}: columns missing: {', '.join(missing)}")
    for r, row in enumerate(body, 2):
        if len(row) != len(header):
            problems.append(f"{path}: line {r} has {len(row)} fields, the header {len(header)}")
            break
        try:
            values = [float(v) for v in row]
        except ValueError:
            problems.append(f"{path}: line {r} holds a field that is not a number")
            break
        bad = [header[i] for i, v in enumerate(values) if not math.isfinite(v)]
        if bad:
            problems.append(f"{path}: line {r} holds values that are not finite ({', '.join(bad[:5])})")
            break
    if problems:
        return problems
    t = [float(row[header.index("time")]) for row in body]
    if any(b <= a for a, b in zip(t, t[1:])):
        problems.append(f"{path}: the times do not increase strictly")
    if t[-1] != mission_end:
        problems.append(f"{path}: the last row is at {t[-1]:g} s, the mission ends at {mission_end:g} s")
    return problems


def check_png(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError as e:
        return [f"{path}: cannot be read ({e.strerror})"]
    if len(head) < 24 or not head.startswith(PNG_SIGNATURE) or head[12:16] != b"IHDR":
        return [f"{path}: not a PNG file"]
    width, height = struct.unpack(">II", head[16:24])
    if width == 0 or height == 0:
        return [f"{path}: an empty picture ({width} x {height})"]
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.image
    try:
        pixels = matplotlib.image.imread(path)
    except (OSError, ValueError, SyntaxError) as e:
        return [f"{path}: cannot be decoded ({e})"]
    if float(pixels.max() - pixels.min()) == 0.0:
        return [f"{path}: a blank picture (one colour)"]
    return []


def check_summary(path, mission_end):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        return [f"{path}: cannot be read ({e.strerror})"]
    problems = []
    for start in ("zelimport: simulated", f"simulated time: 0 to {mission_end:g} s", "state of charge:",
                  "cell temperature:", "coolant temperature:", "module power:", "speed:",
                  "Results written to out/"):
        if not any(line.startswith(start) for line in text.splitlines()):
            problems.append(f"{path}: no line starting with '{start}'")
    return problems


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    out, summary = argv[1], argv[2]
    try:
        mission_end = float(argv[3])
    except ValueError:
        print(f"check_main_run.py: mission end '{argv[3]}' is not a number", file=sys.stderr)
        return 2
    problems = check_csv(os.path.join(out, "Morvellan.csv"), mission_end)
    problems += check_png(os.path.join(out, "Morvellan.png"))
    if not os.path.isfile(os.path.join(out, "Morvellan.log")):
        problems.append(f"{os.path.join(out, 'Morvellan.log')}: missing")
    problems += check_summary(summary, mission_end)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print(f"main command: the CSV ends at {mission_end:g} s with finite values, the picture and the summary are there")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
