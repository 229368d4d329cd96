#!/usr/bin/env python3
"""Residual Helmholtz slots and ideal-gas sets of the second-tier fluids,
transcribed from the published fluid-data files, and the survey of which
published equations fit the slot layouts the database names.

    helm_tier2.py survey           one line per second-tier slot: fits or why not
    helm_tier2.py emit SLOT        the C++ slot text of a fitting slot and of
                                   its form-2 ideal-gas set
    helm_tier2.py --check CPP IDEAL_CPP
                                   fails unless every transcribed slot in CPP and
                                   every ideal-gas set in IDEAL_CPP holds the
                                   file's values term by term

Every equation a file holds is read.  A slot takes the equation with exactly
the layout's counts of power and Gaussian terms (Gaussian terms with p = q =
2; the MBWR-derived 40-term equations in the shared 50-term layout, see
MBWR_FORM); where no file holds one, the fluid's published reference equation
stands in for the listed formulation when it fits the slot format (power and
Gaussian terms only, P <= 50, G <= 10), with its own counts.  Nothing is
fitted or converted beyond units (mol/m3 / 1000, Pa / 1000, kg/mol x 1000).

Ideal-gas sets (form 2, reducing temperature = the slot's): LogTau a as the log
term (exponent 1); Lead a1, a2 as power terms tau^0, tau^1 (left out when both
are 0), Power n, t; PlanckEinstein n, -t; PlanckEinsteinFunctionT n, -v/Tcrit.
The files' EnthalpyEntropyOffset is their own reference-state choice, not part
of the publication, and is left out (as for the first tier).

Sets whose file gives cp0 terms (`IdealGasHelmholtzCP0PolyT`,
`IdealGasHelmholtzCP0AlyLee`) become form 1 (cp0 in units of the file's gas
constant, Tr = 1 so T is in K): LogTau a adds the constant a + 1 to cp0/R (the
-1 is the R of cv0 = cp0 - R); PolyT c, t as power terms c T^t; PlanckEinstein
n, t as n with theta = t Tc (K); Aly-Lee A + B ((C/T)/sinh(C/T))^2
+ D ((E/T)/cosh(E/T))^2 as the power term A T^0, the sinh term (B C^2, C) and
the cosh term (D E^2, E), exponents (-2, -1, -2).  Lead a1, a2 only fix the
reference state and have no place in form 1.  The check then also evaluates
cv0/R and u0 differences of the record's form against the file's alpha0
(tier2_states.file_alpha0, cp0 terms integrated numerically) with mpmath.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "shared", "fluid-data", "fluids")
if not os.path.isdir(DATA):
    DATA = "/work/shared/fluid-data/fluids"

# slot: (database name, code, P, G, file or None, transcribed); database index
# 30 is isobutane, 41 n-butane.
SLOTS = {
    0: ("PH2", 35794, 50, 0, "ParaHydrogen", False), 1: ("H2", 35794, 50, 0, "Hydrogen", False),
    2: ("HE", 35794, 50, 0, "Helium", True), 7: ("CO2", 35794, 50, 0, None, False),
    8: ("O2", 35794, 50, 0, "Oxygen", True), 9: ("CH4", 35794, 50, 0, "Methane", True),
    10: ("NH3", 3, 21, 0, "Ammonia", True), 14: ("C2H6O", 3, 16, 9, "Ethanol", True),
    15: ("C2H4", 3, 12, 0, "Ethylene", True), 16: ("R22", 3, 22, 0, "R22", True),
    18: ("R123", 35794, 50, 0, "R123", True), 20: ("R143A", 3, 17, 0, "R143a", True),
    21: ("R152A", 35794, 50, 0, "R152A", True), 22: ("R236FA", 35794, 50, 0, "R236FA", True),
    23: ("R245FA", 3, 12, 0, "R245fa", True), 24: ("C3H8", 3, 19, 0, "n-Propane", True),
    26: ("C4H10", 35794, 50, 0, "IsoButane", True),
    27: ("C7H16", 19634, 12, 0, "n-Heptane", True), 28: ("C8H18", 3, 10, 4, "n-Octane", True),
    30: ("R1234YF", 44257, 17, 0, "R1234yf", True), 31: ("R404A", 21768, 22, 0, "R404A", True),
    32: ("R407C", 21768, 21, 0, "R407C", True), 34: ("R507A", 21768, 22, 0, "R507A", True),
    35: ("XE", 35794, 50, 0, "Xenon", True), 36: ("R1234ZE", 3, 10, 6, "R1234ze(E)", True),
    37: ("H2O2", 3, 12, 0, None, False), 38: ("R1233ZD", 3, 10, 5, "R1233zd(E)", True),
    39: ("NOVEC649", 3, 10, 7, "Novec649", True), 41: ("C5H10", 3, 10, 4, "Cyclopentane", True),
    42: ("R1234YF", 59736, 10, 5, "R1234yf", True), 45: ("KR", 19634, 12, 0, "Krypton", True),
    47: ("H2", 3, 9, 5, "Hydrogen", True), 48: ("PH2", 3, 9, 5, "ParaHydrogen", True),
    49: ("OH2", 3, 9, 5, "OrthoHydrogen", True), 50: ("C4H10", 3, 23, 2, "n-Butane", True),
    51: ("CH4O", 3, 14, 0, "Methanol", False), 52: ("R1336MZZ", 3, 10, 8, "R1336mzz(E)", True),
    54: ("NOVEC7000", 3, 10, 6, None, False), 55: ("R227EA", 3, 11, 7, "R227EA", True),
    56: ("R601A", 3, 12, 0, "Isopentane", True), 57: ("C2H6", 3, 39, 5, "Ethane", True),
    58: ("R601", 3, 11, 5, "n-Pentane", True),
}
# Ideal-gas set of each transcribed slot (the database entry's).
IDEAL = {20: 19, 27: 27, 45: 54, 14: 12, 28: 28, 36: 36, 39: 39, 47: 56, 48: 57, 49: 58, 55: 70, 56: 71, 57: 72,
         58: 73, 50: 59, 31: 31, 32: 32, 34: 34, 10: 9, 23: 23, 42: 46, 18: 16, 21: 20, 24: 25, 26: 26, 9: 8,
         16: 14, 15: 13, 38: 38, 41: 45, 52: 61, 35: 35, 22: 22, 8: 7, 30: 30, 2: 2}
# Fast-path flag 0 for slots 54 to 58, 1 for every other filled slot.
FLAG0 = range(54, 59)


def load(name):
    with open(os.path.join(DATA, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


# The file's equation a slot carries where it is not the file's first one
# (`EOS[k]`): each file's equations are all read, and the one whose counts
# match the slot's layout, else the reference equation, is taken.
EQUATION = {2: 1, 10: 1, 23: 1, 42: 1}
# The 50-term slots of code 35794 share one exponent layout: 19 terms with
# l = 0 and d from 1 to 8, 18 terms with l = 2 (d = 0 to 10 by 2, t = 3 to 5),
# 13 terms with d = l = 0.  A file equation of that form (the MBWR-derived
# 40-term Helmholtz equations) is laid out in that order, the tau-only group
# padded with zero terms.
MBWR_FORM = (18, 21)


def equation(fluid, k=0):
    return load(fluid)["EOS"][k]


def counts(eos):
    """(power terms, Gaussian terms, other term types) of an equation's alphar."""
    power, gauss, other = [], [], []
    for b in eos["alphar"]:
        rows = [dict((k, b[k][i]) for k in b if isinstance(b[k], list)) for i in range(len(b.get("n", [])))]
        if b["type"] == "ResidualHelmholtzPower":
            power += rows
        elif b["type"] == "ResidualHelmholtzGaussian":
            gauss += rows
        else:
            other.append(f"{len(rows)} {b['type'].replace('ResidualHelmholtz', '')}")
    return power, gauss, other


def published(fluid, k=0):
    """(equation, power terms, Gaussian terms, other term types) of the file's
    equation k."""
    eos = equation(fluid, k)
    return (eos,) + counts(eos)


def describe(eos):
    power, gauss, other = counts(eos)
    return f"{eos['BibTeX_EOS']}: {len(power)} power" + (f" + {len(gauss)} Gaussian" if gauss else "") + \
        "".join(" + " + o for o in other)


def fits_format(eos):
    """True when an equation has only power and Gaussian terms within the
    slot format's limits (P <= 50, G <= 10)."""
    power, gauss, other = counts(eos)
    return not other and len(power) <= 50 and len(gauss) <= 10


def fit(slot):
    """None when the slot's equation has the slot's layout, "stands in" when
    the fluid's published equation fits the format with other counts, else
    the reason the slot stays absent (naming every equation of the file)."""
    name, code, P, G, fluid, _ = SLOTS[slot]
    if fluid is None:
        return "no published file holds this fluid's equation"
    eqs = load(fluid)["EOS"]
    eos, power, gauss, other = published(fluid, EQUATION.get(slot, 0))
    if not other and len(power) == P and len(gauss) == G:
        return None
    if code == 35794 and not other and not gauss and mbwr_order(power):
        return None
    if fits_format(eos):
        return "stands in"
    read = "; ".join(describe(e) for e in eqs)
    return (f"{P}+{G}-term layout: the file's {len(eqs)} equation{'s' if len(eqs) > 1 else ''} ({read}) "
            "fit neither the layout nor the format")


def mbwr_order(power):
    """The power terms in the shared 50-term layout, or None when they do not
    have its form."""
    main = [t for t in power if t["l"] == 0 and t["d"] != 0]
    expo = [t for t in power if t["l"] == 2]
    tau = [t for t in power if t["l"] == 0 and t["d"] == 0]
    if len(main) != 19 or len(expo) != 18 or len(tau) > 13 or len(main + expo + tau) != len(power):
        return None
    if sorted(t["d"] for t in main)[0] < 1 or max(t["d"] for t in main) > 8:
        return None
    pad = [{"n": 0, "t": 0, "d": 0, "l": 0} for _ in range(13 - len(tau))]
    return main + expo + tau + pad


def layout(slot):
    """(equation, power terms, Gaussian terms) as the slot holds them."""
    eos, power, gauss, _ = published(SLOTS[slot][4], EQUATION.get(slot, 0))
    if SLOTS[slot][1] == 35794:
        power = mbwr_order(power) or power
    return eos, power, gauss


def fmt(x):
    return repr(float(x)) if not float(x).is_integer() or abs(x) >= 1e16 else str(int(x))


def si(x, scale):
    """A unit conversion, to the 15 digits the published value has."""
    return float(f"{x * scale:.15g}")


def slot_values(slot):
    eos, power, gauss = layout(slot)
    P, G = len(power), len(gauss)
    st = eos["STATES"]
    red = st["reducing"]
    crit = st.get("critical", red)
    head = [eos["Ttriple"], eos["T_max"], si(eos["p_max"], 1e-3), si(st["sat_min_liquid"]["rhomolar"], 1e-3),
            si(eos["molar_mass"], 1e3), crit["T"], si(crit["p"], 1e-3), si(crit["rhomolar"], 1e-3), red["T"],
            si(red["rhomolar"], 1e-3), eos["gas_constant"], eos["acentric"], P, G]
    terms = power + gauss
    body = [t["n"] for t in terms] + [t["t"] for t in terms] + [t["d"] for t in terms]
    body += [t["l"] for t in power] + [2 for _ in gauss]
    body += [2 for _ in gauss] + [t["eta"] for t in gauss] + [t["beta"] for t in gauss]
    body += [t["gamma"] for t in gauss] + [t["epsilon"] for t in gauss]
    return head + body + [0 if slot in FLAG0 else 1]


def ideal_values(slot):
    """(reducing density, molar mass, the 42-value record up to its last term)
    of the slot's file; form-1 sets carry 0, 0 (their functions use neither)."""
    return file_ideal_values(SLOTS[slot][4], EQUATION.get(slot, 0))


def file_ideal_values(fluid, k=0):
    eos = equation(fluid, k)
    kinds = [b["type"].replace("IdealGasHelmholtz", "") for b in eos["alpha0"]]
    if "CP0PolyT" in kinds or "CP0AlyLee" in kinds or "CP0Constant" in kinds:
        return 0.0, 0.0, form_one(eos)
    red = eos["STATES"]["reducing"]
    logs, powers, planck = [], [], []
    for b in eos["alpha0"]:
        kind = b["type"].replace("IdealGasHelmholtz", "")
        if kind == "Lead":
            if b["a1"] != 0 or b["a2"] != 0:
                powers += [(b["a1"], 0), (b["a2"], 1)]
        elif kind == "LogTau":
            logs.append((b["a"], 1))
        elif kind == "Power":
            powers += list(zip(b["n"], b["t"]))
        elif kind == "PlanckEinstein":
            planck += [(n, -t) for n, t in zip(b["n"], b["t"])]
        elif kind == "PlanckEinsteinFunctionT":
            planck += [(n, -v / b["Tcrit"]) for n, v in zip(b["n"], b["v"])]
        elif kind != "EnthalpyEntropyOffset":
            raise ValueError(f"{fluid}: ideal-gas term {kind} has no form-2 place")
    terms = logs + powers + planck
    q = [2, red["T"], 1, len(logs), len(powers), len(planck), 0, 0] + [c for c, _ in terms] + [e for _, e in terms]
    return si(red["rhomolar"], 1e-3), si(eos["molar_mass"], 1e3), q


def form_one(eos):
    """The form-1 record of a file whose alpha0 gives cp0 terms (see above)."""
    Tc = eos["STATES"]["reducing"]["T"]
    powers, planck, cosh, sinh = [], [], [], []
    for b in eos["alpha0"]:
        kind = b["type"].replace("IdealGasHelmholtz", "")
        if kind == "LogTau":
            if b["a"] + 1 != 0:
                powers.append((b["a"] + 1, 0))
        elif kind == "CP0Constant":
            powers.append((b["cp_over_R"], 0))
        elif kind == "CP0PolyT":
            powers += list(zip(b["c"], b["t"]))
        elif kind == "PlanckEinstein":
            planck += [(n, si(t * Tc, 1)) for n, t in zip(b["n"], b["t"])]
        elif kind == "CP0AlyLee":
            A, B, C, D, E = b["c"]
            if A != 0:
                powers.append((A, 0))
            if B != 0:
                sinh.append((si(B * C * C, 1), C))
            if D != 0:
                cosh.append((si(D * E * E, 1), E))
        elif kind not in ("Lead", "EnthalpyEntropyOffset"):
            raise ValueError(f"ideal-gas term {kind} has no form-1 place")
    hyper = (-2, -1, -2)
    return ([1, 1, eos["gas_constant"], len(powers), len(planck), len(cosh), len(sinh), 0] +
            [c for c, _ in powers] + [c for c, _ in planck] + [x for ab in cosh + sinh for x in ab] +
            [t for _, t in powers] + [t for _, t in planck] + [e for _ in cosh + sinh for e in hyper])


def form_one_check(fluid, q, k=0):
    """Faults of a form-1 record against the file's alpha0: cp0/R - 1 against
    -tau^2 alpha0_tautau, and the record's closed-form u0(T) - u0(250 K)
    against the change of R T tau alpha0_tau, at 200, 300 and 500 K (mpmath,
    relative 1e-12)."""
    import mpmath as mp
    import tier2_states
    eos = equation(fluid, k)
    Tc = mp.mpf(eos["STATES"]["reducing"]["T"])
    a0 = tier2_states.file_alpha0(eos)
    Tr, B, n2, n3, n4, n5 = (mp.mpf(x) for x in q[1:7])
    n2, n3, n4, n5 = int(n2), int(n3), int(n4), int(n5)
    k = n2 + n3 + 2 * n4 + 2 * n5
    co, ex = [mp.mpf(x) for x in q[8:8 + k]], [mp.mpf(x) for x in q[8 + k:]]
    pw = list(zip(co[:n2], ex[:n2]))
    pe = list(zip(co[n2:n2 + n3], ex[n2:n2 + n3]))
    hy = [(co[n2 + n3 + 2 * i], co[n2 + n3 + 2 * i + 1], ex[n2 + n3 + 3 * i:n2 + n3 + 3 * i + 3], i < n4)
          for i in range(n4 + n5)]
    R = mp.mpf(eos["gas_constant"])

    def cp0(T):
        y = T / Tr
        s = mp.fsum(c * y ** t for c, t in pw)
        s += mp.fsum(c * (th / y) ** 2 * mp.exp(-th / y) / (1 - mp.exp(-th / y)) ** 2 for c, th in pe)
        s += mp.fsum(a * y ** e[0] * (mp.cosh if ch else mp.sinh)(b * y ** e[1]) ** e[2] for a, b, e, ch in hy)
        return s * B / R

    def u0(T):
        """Molar u0 of the record's closed form: S_u B Tr - R T."""
        x = Tr / T
        su = mp.fsum(-c * mp.log(x) if t == -1 else c * x ** -(t + 1) / (t + 1) for c, t in pw)
        su += mp.fsum(th * c / (1 - mp.exp(-th * x)) for c, th in pe)
        su += mp.fsum(-(a / b) * mp.tanh(b * x) if ch else (a / b) / mp.tanh(b * x) for a, b, _, ch in hy)
        return su * B * Tr - R * T

    def u0_file(T):
        tau = Tc / T
        return R * T * tau * mp.diff(a0, tau)

    bad = []
    for T in (mp.mpf(200), mp.mpf(300), mp.mpf(500)):
        cv_file = -(Tc / T) ** 2 * mp.diff(a0, Tc / T, 2)
        if abs((cp0(T) - 1) / cv_file - 1) > mp.mpf("1e-12"):
            bad.append(f"cv0 at {T} K: {mp.nstr(cp0(T) - 1, 15)} against {mp.nstr(cv_file, 15)}")
        du, du_file = u0(T) - u0(250), u0_file(T) - u0_file(mp.mpf(250))
        if T != 250 and abs(du / du_file - 1) > mp.mpf("1e-12"):
            bad.append(f"u0 change to {T} K: {mp.nstr(du, 15)} against {mp.nstr(du_file, 15)}")
    return bad


def emit(slot):
    v = [fmt(x) for x in slot_values(slot)]
    rho, M, q = ideal_values(slot)
    return (f"    {{{slot}, {{" + ", ".join(v) + "}},\n" +
            f"    {{{IDEAL[slot]}, {fmt(rho)}, {fmt(M)},\n     {{" + ", ".join(fmt(x) for x in q) + "}},")


def numbers(text):
    return [float(x) for x in re.sub(r"//[^\n]*", "", text).replace("\n", " ").replace("{", " ").split(",")
            if x.strip()]


def check(cpp, ideal_cpp):
    text = open(cpp, encoding="utf-8").read()
    itext = open(ideal_cpp, encoding="utf-8").read()
    bad = []
    for slot, (name, code, P, G, fluid, done) in SLOTS.items():
        if not done:
            continue
        m = re.search(r"^\s*\{" + str(slot) + r", \{([^}]*)\}\}", text, re.M)
        if not m:
            bad.append(f"slot {slot}: not found")
            continue
        if numbers(m.group(1)) != [float(x) for x in slot_values(slot)]:
            bad.append(f"slot {slot}: differs from {fluid}.json")
        m = re.search(r"^\s*\{" + str(IDEAL[slot]) + r", ([^{}]*)\{([^}]*)\}\}", itext, re.M)
        rho, M, q = ideal_values(slot)
        if not m or numbers(m.group(1) + m.group(2)) != [float(x) for x in [rho, M] + q]:
            bad.append(f"ideal-gas set {IDEAL[slot]}: missing or differs from {fluid}.json")
        elif q[0] == 1:
            bad += [f"ideal-gas set {IDEAL[slot]}: " + b for b in form_one_check(fluid, q, EQUATION.get(slot, 0))]
    return report(bad)


def report(bad):
    """Prints the faults; the exit status of a check."""
    for b in bad:
        print("FAULT: " + b, file=sys.stderr)
    return 1 if bad else 0


def emit_or_check(argv, usage, emit_one, check_two):
    """`emit N` prints emit_one(N); `--check A B` returns check_two(A, B)."""
    if len(argv) == 3 and argv[1] == "emit":
        print(emit_one(int(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == "--check":
        return check_two(argv[2], argv[3])
    print(usage, file=sys.stderr)
    return 2


def main(argv):
    if len(argv) >= 2 and argv[1] == "survey":
        for slot in sorted(SLOTS):
            name, code, P, G, fluid, done = SLOTS[slot]
            why = fit(slot)
            print(f"helm {slot} {name} code {code} [{P}+{G}]: " + (
                ("transcribed" if done else "fits") if why is None else
                ("transcribed, standing in" if done else why) if why == "stands in" else "absent: " + why))
        return 0
    return emit_or_check(argv, __doc__, emit, check)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
