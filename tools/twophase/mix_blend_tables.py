#!/usr/bin/env python3
"""Writes the compiled-in blend saturation tables (pressure and temperature
steps) of R410A and R407C from the mixture curves that this code computes.

The test binary builds each blend's curve (R410A of R32/R125, R407C of
R32/R125/R134A) and prints the lookup's values at the chosen pressures and
temperatures (`ROW blend p|t` lines), which this script formats.  R410A's
first rows are given and printed as such; every other row is derived.

Usage: mix_blend_tables.py TEST_BINARY R410A.cpp R407C.cpp           writes the sources
       mix_blend_tables.py TEST_BINARY --check R410A.cpp R407C.cpp   exits 1 when one differs
"""
import os
import subprocess
import sys

FILTER = "MixtSatTables.BlendTablesFollowTheComputedCurve"
# (blend, constituents of its computed curve, first rows given)
BLENDS = [("R410A", "R32/R125", True), ("R407C", "R32/R125/R134A", False)]


def rows(binary):
    env = dict(os.environ, ZEL_MIX_TABLE_DUMP="1")
    # The test fails while the compiled-in rows differ: only its ROW lines count.
    out = subprocess.run([binary, "--gtest_filter=" + FILTER], env=env, check=False, capture_output=True,
                         text=True).stdout
    got = {(b, k): [] for b, _, _ in BLENDS for k in "pt"}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 8 and parts[0] == "ROW":
            got[(parts[1], parts[2])].append(parts[3:])
    return got


def source(got, blend, constituents, given):
    first = "First rows given; all other rows" if given else "All rows"
    c = blend[:-1] + blend[-1].lower()
    lines = [
        "// %s saturation tables.  %s derived from the" % (blend, first),
        "// computed %s curve by tools/twophase/mix_blend_tables.py (do not edit)." % constituents,
        '#include "twophase/tpf_eos_mixt_init_sat_tables.h"',
        "",
    ]
    for key in "pt":
        lines.append("const double data_%s_mix_%s[TPF_MIX_TABLE_%s_%s_ROWS][5] = {" % (c, key, blend, key.upper()))
        for r in got[(blend, key)]:
            lines.append("    {%s}," % ", ".join(r))
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


def main(argv):
    check = len(argv) > 2 and argv[2] == "--check"
    files = argv[3:] if check else argv[2:]
    if len(argv) < 2 or len(files) != len(BLENDS):
        print(__doc__, file=sys.stderr)
        return 2
    got = rows(argv[1])
    status = 0
    for path, (blend, constituents, given) in zip(files, BLENDS):
        text = source(got, blend, constituents, given)
        if check:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    print("%s differs from the regenerated tables" % path, file=sys.stderr)
                    status = 1
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
