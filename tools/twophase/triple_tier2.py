#!/usr/bin/env python3
"""Triple points (`fluid_info` block 1: K, kPa, mol/dm3) of the usable
second-tier fluids, from their published fluid-data files.

T is the file's `Ttriple`; the pressure and the liquid density are the
saturation state of the published equation (`EOS[0].alphar`, or the
equation EQUATION names; reducing state,
gas constant) at `Ttriple`, solved with mpmath at 40 digits (equal pressure and
equal Gibbs energy, started from the file's lowest saturated densities) and
rounded to 15 digits.  The file's own `STATES.sat_min_liquid` is a numerical
evaluation of the same state; at very low pressures it is off by up to 2e-6
(n-butane, n-pentane), and for ethanol it lies at 159.1 K instead of 159 K.
The check recomputes the rows and also requires the file's state, where it lies
at `Ttriple`, to agree with them to 1e-5.  The pseudo-pure blends R407C and
R507A keep their given 200 K and take the pressure and density of the file's
lowest saturated liquid (a bubble state, which no single-phase equilibrium of
the pseudo-pure equation reproduces), as the given R404A row does.

    triple_tier2.py emit                 the rows, one per fluid, then the
                                         formulation rows (FORMULATION_ROWS)
    triple_tier2.py --check DATABASE_CPP fails unless every row holds them
    triple_tier2.py --write DATABASE_CPP puts them into the rows
"""
import os
import re
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helm_tier2 as ht  # noqa: E402
import sat_maxwell as sm  # noqa: E402

mp.mp.dps = 40

# database index: (name, file)
FLUIDS = {
    0: ("PH2", "ParaHydrogen"), 14: ("R143A", "R143a"), 21: ("R1234ZE", "R1234ze(E)"),
    22: ("NOVEC649", "Novec649"), 24: ("R407C", "R407C"), 26: ("R507A", "R507A"), 32: ("C7H16", "n-Heptane"),
    33: ("C8H18", "n-Octane"), 35: ("C2H6O", "Ethanol"), 37: ("KR", "Krypton"), 40: ("OH2", "OrthoHydrogen"),
    41: ("C4H10", "n-Butane"), 45: ("R227EA", "R227EA"), 47: ("C2H6", "Ethane"), 48: ("R601", "n-Pentane"),
    3: ("O2", "Oxygen"), 7: ("NH3", "Ammonia"), 8: ("R22", "R22"), 10: ("R123", "R123"), 15: ("R152A", "R152A"),
    17: ("R236FA", "R236FA"), 18: ("R245FA", "R245fa"), 19: ("R1233ZD", "R1233zd(E)"),
    20: ("R1234YF", "R1234yf"), 27: ("C2H4", "Ethylene"), 28: ("CH4", "Methane"), 30: ("C4H10", "IsoButane"),
    31: ("C5H10", "Cyclopentane"), 38: ("XE", "Xenon"), 29: ("C3H8", "n-Propane"),
}
# The file's equation of the fluid's header formulation where it is not the
# file's first (`EOS[k]`, as in helm_tier2.EQUATION).
EQUATION = {7: 1, 18: 1, 20: 1}
# Formulations with a triple row of their own beside the record's
# (`kFormulationTriples` in the database): (index, code) -> the file's
# equation it carries.
FORMULATION_ROWS = {(20, 44257): 0}
# Where a file's lowest saturated state is known to be off, (pressure scale to
# kPa, tolerance): R22's pressure at 0.38 Pa is 1.3e-5 above the equation's
# (a numerical evaluation); the states of R245fa.json's second equation give
# the pressure in kPa although they name Pa (0.0125148 "Pa" at 171.05 K, where
# the equation gives 12.5148 Pa); propane's at 1.7185e-4 Pa is 1.2e-3 below the
# equation's 1.7205e-4 Pa (its liquid density agrees).
FILE_STATE_NOTES = {8: (1e-3, 2e-5), 18: (1, 1e-5), 29: (1e-3, 2e-3)}
# Pseudo-pure blends: no single phase equilibrium to recompute.
BLENDS = (24, 26)


def r15(x):
    return float(mp.nstr(x, 15))


def equation(index):
    return sm.load(FLUIDS[index][1])["EOS"][EQUATION.get(index, 0)]


def saturation(eos, T):
    """(p in Pa, liquid density in mol/m3) of the published equation at T."""
    terms = sm.residual_terms(eos)
    red = eos["STATES"]["reducing"]
    Tr, rhor, R = mp.mpf(red["T"]), mp.mpf(red["rhomolar"]), mp.mpf(eos["gas_constant"])
    tau = Tr / T

    def z(delta):
        return 1 + delta * mp.diff(lambda x: sm.alphar(terms, x, tau), delta)

    def eqs(lv, ll):
        dV, dL = mp.exp(lv), mp.exp(ll)
        zV, zL = z(dV), z(dL)
        return [dL * zL / (dV * zV) - 1,
                sm.alphar(terms, dL, tau) + zL + ll - sm.alphar(terms, dV, tau) - zV - lv]

    st = eos["STATES"]
    start = (mp.log(mp.mpf(st["sat_min_vapor"]["rhomolar"]) / rhor),
             mp.log(mp.mpf(st["sat_min_liquid"]["rhomolar"]) / rhor))
    lv, ll = sm.newton2(eqs, start)
    dV, dL = mp.exp(lv), mp.exp(ll)
    return dV * rhor * R * T * z(dV), dL * rhor


def row(index, eq=None):
    """(T K, p kPa, density mol/dm3)."""
    eos = equation(index) if eq is None else sm.load(FLUIDS[index][1])["EOS"][eq]
    T = eos["Ttriple"]
    if index in BLENDS:
        low = eos["STATES"]["sat_min_liquid"]
        return T, float(f"{low['p'] / 1000:.15g}"), float(f"{low['rhomolar'] / 1000:.15g}")
    p, rho = saturation(eos, mp.mpf(T))
    return T, r15(p / 1000), r15(rho / 1000)


def fmt(x):
    return repr(float(x)) if not float(x).is_integer() else str(int(x))


def database_rows(text):
    """(start, end) of each database row's text, in index order."""
    start = text.index("kRows[TPF_DB_FLUIDS] = {")
    starts = [start + m.start() for m in re.finditer(r'\n \{"[A-Z0-9]+", ', text[start:])]
    return list(zip(starts, starts[1:] + [text.index("\n};", start)]))


def triple_text(index, eq=None):
    return "{" + ", ".join(fmt(x) for x in row(index, eq)) + "}"


def check_formulations(text, bad):
    """The formulation rows: {index, code, {T, p, rho}} of the equation each
    carries, and the file's lowest saturated state of it at Ttriple."""
    for (index, code), eq in FORMULATION_ROWS.items():
        name, fluid = FLUIDS[index]
        want = f"{{{index}, {code}, {triple_text(index, eq)}}}"
        if want not in text:
            bad.append(f"triple {index}/{code} {name}: the database does not hold {want} from {fluid}.json")
        eos = sm.load(fluid)["EOS"][eq]
        low = eos["STATES"]["sat_min_liquid"]
        T, p, rho = row(index, eq)
        if abs(low["p"] / 1000 / p - 1) > 1e-3 or abs(low["rhomolar"] / 1000 / rho - 1) > 1e-5:
            bad.append(f"triple {index}/{code} {name}: the file's lowest saturated state differs from the equation's")


def check(path):
    text = open(path, encoding="utf-8").read()
    rows = database_rows(text)
    bad = []
    for index, (name, fluid) in FLUIDS.items():
        want = triple_text(index)
        a, b = rows[index]
        if f"}}, {want}, " not in text[a:b]:
            bad.append(f"triple {index} {name}: the row does not hold {want} from {fluid}.json")
        eos = equation(index)
        low = eos["STATES"]["sat_min_liquid"]
        if index in BLENDS or abs(low["T"] - eos["Ttriple"]) > 1e-9 * eos["Ttriple"]:
            continue
        T, p, rho = row(index)
        scale, tol = FILE_STATE_NOTES.get(index, (1e-3, 1e-5))
        if abs(low["p"] * scale / p - 1) > tol or abs(low["rhomolar"] / 1000 / rho - 1) > 1e-5:
            bad.append(f"triple {index} {name}: the file's lowest saturated state differs from the equation's")
    check_formulations(text, bad)
    return ht.report(bad)


def write(path):
    """Puts the rows into the database (the block before the pool-boiling one)."""
    text = open(path, encoding="utf-8").read()
    for index in sorted(FLUIDS, reverse=True):
        a, b = database_rows(text)[index]
        seg = re.sub(r"(NO_TRIPLE|\{[^{}]*\})(,\s*(NO_BOILING|\{[^{}]*\})\},\s*)$",
                     lambda m: triple_text(index) + m.group(2), text[a:b], count=1)
        text = text[:a] + seg + text[b:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) == 2 and argv[1] == "emit":
        for index, (name, fluid) in FLUIDS.items():
            print(f"{index} {name}: {triple_text(index)}")
        for (index, code), eq in FORMULATION_ROWS.items():
            print(f"{index} {FLUIDS[index][0]} code {code}: {triple_text(index, eq)}")
        return 0
    if len(argv) == 3 and argv[1] in ("--check", "--write"):
        return check(argv[2]) if argv[1] == "--check" else write(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
