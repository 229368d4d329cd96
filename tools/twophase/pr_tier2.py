#!/usr/bin/env python3
"""Peng-Robinson rows (`pr_residual_info`) and the ideal-gas sets of their
database entries, from the published fluid-data files.

A row holds the limits of the fluid's reference formulation (`Ttriple`,
`T_max`, `p_max` / 1000, `STATES.sat_min_liquid` rhomolar / 1000), its molar
mass (x 1000), acentric factor, critical temperature, pressure (/ 1000) and
density (/ 1000), R = 8.314472 J/(mol K) and no volume shift (none is
published for these fluids), as the first-tier rows 5, 6, 8, 9 and 11 do.
Unit conversions keep the 15 digits the published value has.

The entry's ideal-gas set is the file's `EOS[0].alpha0` in form 2 (mapped as
by helm_tier2.py), with the reducing density and molar mass carried beside it
(a Peng-Robinson medium has no Helmholtz object).  Where the fluid's
Helmholtz entry already has that record, the set names it
(`kSameSets` in the ideal-gas table).

    pr_tier2.py emit ROW                    the C++ row text and its set
    pr_tier2.py --check PR_CPP IDEAL_CPP    fails unless every row and set holds
                                            the file's values
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helm_tier2 as ht  # noqa: E402

# row: (database name, file, ideal-gas set of the entry, the set it is the same as or None)
ROWS = {
    1: ("H2", "Hydrogen", 47, 56), 2: ("HE", "Helium", 2, None), 4: ("O2", "Oxygen", 48, None),
    5: ("H2O", "Water", 10, None), 6: ("N2", "Nitrogen", 49, 53), 7: ("C2H6O", "Ethanol", 50, 12),
    8: ("R32", "R32", 15, None), 9: ("R125", "R125", 40, None), 10: ("C8H18", "n-Octane", 51, 28),
    11: ("C12H26", "n-Dodecane", 29, None),
}
# Rows written before this script, checked to 1e-14 (their units were
# converted without rounding to 15 digits); their sets are checked elsewhere.
EARLIER = (5, 6, 8, 9, 11)


def row_values(row):
    eos = ht.load(ROWS[row][1])["EOS"][0]
    st = eos["STATES"]
    crit = st.get("critical", st["reducing"])
    return [eos["Ttriple"], eos["T_max"], ht.si(eos["p_max"], 1e-3), ht.si(st["sat_min_liquid"]["rhomolar"], 1e-3),
            ht.si(eos["molar_mass"], 1e3), eos["acentric"], crit["T"], ht.si(crit["p"], 1e-3),
            ht.si(crit["rhomolar"], 1e-3), 8.314472, 0]


def emit(row):
    name, fluid, cp, same = ROWS[row]
    out = f"    {{{row}, {{" + ", ".join(ht.fmt(x) for x in row_values(row)) + "}},"
    if same is None:
        rho, M, q = ht.file_ideal_values(fluid)
        out += (f"\n    {{{cp}, {ht.fmt(rho)}, {ht.fmt(M)},\n     {{" + ", ".join(ht.fmt(x) for x in q) + "}},")
    else:
        out += f"\n    {{{cp}, {same}}},"
    return out


def close(a, b, rel):
    return a == b or abs(a - b) <= rel * max(abs(a), abs(b))


def check(pr_cpp, ideal_cpp):
    text = open(pr_cpp, encoding="utf-8").read()
    itext = open(ideal_cpp, encoding="utf-8").read()
    bad = []
    for row, (name, fluid, cp, same) in ROWS.items():
        m = re.search(r"\n    \{" + str(row) + r", \{([^}]*)\}\}", text)
        want = [float(x) for x in row_values(row)]
        if not m:
            bad.append(f"pr {row} {name}: not found")
        elif not all(close(a, b, 1e-14 if row in EARLIER else 0) for a, b in zip(ht.numbers(m.group(1)), want)) or \
                len(ht.numbers(m.group(1))) != len(want):
            bad.append(f"pr {row} {name}: differs from {fluid}.json")
        if row in EARLIER:
            continue
        if same is None:
            rho, M, q = ht.file_ideal_values(fluid)
            m = re.search(r"\n    \{" + str(cp) + r", ([^{]*)\{([^}]*)\}\}", itext)
            if not m or ht.numbers(m.group(1) + m.group(2)) != [float(x) for x in [rho, M] + q]:
                bad.append(f"ideal-gas set {cp}: missing or differs from {fluid}.json")
        else:
            slot = next(s for s, c in ht.IDEAL.items() if c == same)
            if not re.search(r"\n    \{" + str(cp) + r", " + str(same) + r"\}", itext) or ht.SLOTS[slot][4] != fluid:
                bad.append(f"ideal-gas set {cp}: not named the same as set {same} of {fluid}.json")
    return ht.report(bad)


if __name__ == "__main__":
    sys.exit(ht.emit_or_check(sys.argv, __doc__, emit, check))
