#!/usr/bin/env python3
"""Writes the compiled-in R410A saturation tables (pressure and temperature
steps) from the R410A mixture curve that this code computes.

The first row of each table is given; every other row is derived: the test
binary builds the R32/R125 curve of R410A and prints the lookup's values at
the chosen pressures and temperatures (`ROW p|t` lines), which this script
formats.

Usage: mix_r410a_tables.py TEST_BINARY            prints the source file
       mix_r410a_tables.py TEST_BINARY --check F  compares F with it
"""
import os
import subprocess
import sys

FILTER = "MixtSatTables.R410aTablesFollowTheComputedCurve"


def rows(binary):
    env = dict(os.environ, ZEL_MIX_TABLE_DUMP="1")
    # The test fails while the compiled-in rows differ: only its ROW lines count.
    out = subprocess.run([binary, "--gtest_filter=" + FILTER], env=env, check=False, capture_output=True,
                         text=True).stdout
    got = {"p": [], "t": []}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 7 and parts[0] == "ROW":
            got[parts[1]].append(parts[2:])
    return got


def source(got):
    lines = [
        "// R410A saturation tables.  First rows given; all other rows derived from the",
        "// computed R32/R125 curve by tools/twophase/mix_r410a_tables.py (do not edit).",
        '#include "twophase/tpf_eos_mixt_init_sat_tables.h"',
        "",
    ]
    for key, name, count in (("p", "data_R410a_mix_p", "TPF_MIX_TABLE_R410A_P_ROWS"),
                             ("t", "data_R410a_mix_t", "TPF_MIX_TABLE_R410A_T_ROWS")):
        lines.append("const double %s[%s][5] = {" % (name, count))
        for r in got[key]:
            lines.append("    {%s}," % ", ".join(r))
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


def main(argv):
    text = source(rows(argv[1]))
    if len(argv) == 4 and argv[2] == "--check":
        with open(argv[3]) as f:
            if f.read() != text:
                print("%s differs from the regenerated tables" % argv[3])
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
