#!/usr/bin/env python3
"""Re-runs a derivation script that prints values frozen in test sources and
checks that the sources still hold them.

Usage: printed_values_check.py SCRIPT SOURCE...

Every number the script prints with at least eight significant digits must
appear among the numeric literals of the sources, equal to within half a
unit of the literal's last digit (a literal may be rounded) or a few units
in the last place of a double.
Exit status 0 when all are found, 1 with the missing ones listed, 2 when
the script fails.
"""
import re
import subprocess
import sys

NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?")


def significant_digits(token):
    mantissa = re.split(r"[eE]", token.lstrip("+-"))[0].replace(".", "").lstrip("0")
    return len(mantissa)


def last_digit_unit(token):
    parts = re.split(r"[eE]", token)
    exp = int(parts[1]) if len(parts) > 1 else 0
    decimals = len(parts[0].split(".")[1]) if "." in parts[0] else 0
    return 10.0 ** (exp - decimals)


def literals(paths):
    found = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for token in NUMBER.findall(f.read()):
                try:
                    found.append((float(token), last_digit_unit(token)))
                except ValueError:
                    pass
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    run = subprocess.run([sys.executable, argv[1]], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"{argv[1]} failed:\n{run.stderr}", file=sys.stderr)
        return 2
    known = literals(argv[2:])
    printed = [t for t in NUMBER.findall(run.stdout) if significant_digits(t) >= 8]
    missing = []
    for token in printed:
        v = float(token)
        if not any(abs(v - lit) <= max(0.5 * unit * 1.0000001, 1e-15 * abs(v)) for lit, unit in known):
            missing.append(token)
    for token in missing:
        print(f"{argv[1]} prints {token}, which none of the sources holds", file=sys.stderr)
    if missing:
        return 1
    print(f"{argv[1]}: all {len(printed)} printed values are in the sources")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
