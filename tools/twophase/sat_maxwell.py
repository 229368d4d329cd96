#!/usr/bin/env python3
"""Saturation states of the Helmholtz and Peng-Robinson media from the
published equations (and the given base change), for the saturation tests.

For each medium, 40 temperatures from its triple point to 0.99 Tc (evenly
spaced); at each one the vapour and liquid densities that give equal pressure
and equal Gibbs energy, solved with mpmath at 40 digits from the published
ancillary equations' densities.

- Helmholtz media: the residual part `EOS[0].alphar` of the fluid-data file
  (power, Gaussian and Lemmon-2005 terms), its reducing state, gas constant
  and molar mass, its `Ttriple`.  The ideal-gas part cancels from both
  conditions at one temperature.
- R236EA code 77777: R134A's equation (`EOS[0]` of its file) at the state
  that the given extended-corresponding-states record maps R236EA's (rho, T)
  onto: tau = Tr (F2 + F3 ln T + F4 T + F5 rho) / (F0 + F1 T), delta = rho
  (F6 + F7 ln T + F8 T) / (M rho_r) with R134A's Tr and rho_r, M = 152.0384
  g/mol and the record's F0 to F8; its gas constant per kg of R236EA.  It
  has no published ancillaries nor a triple point of its own: from the
  record's lowest temperature (242 K) to 0.99 Tc, Tc the critical point of
  the mapped equation (zero first and second density derivatives of the
  pressure), started from R134A's ancillary densities at the corresponding
  temperature, scaled by the ratio of the critical densities.
- Peng-Robinson media: the cubic with the alpha function of Peng and Robinson
  (1976), a = 0.45724 Rs^2 Tc^2/pc, b = 0.0778 Rs Tc/pc, kappa = 0.37464 +
  1.54226 w - 0.26992 w^2, volume translated by c (p at v + c); the critical
  point, acentric factor and molar mass of the fluid-data file, R 8.314472 and
  no translation, except R134A whose row is given (374.21 K, 4059.28 kPa,
  102.032 g/mol, w 0.32684, c 0.001032 dm3/mol).  The lowest temperature is
  the file's `Ttriple`.

Writes FILE, a C++ header of {T, p, rhoV, rhoL} rows (K, Pa, kg/m3); `--check FILE`
compares instead.

    python3 tools/twophase/sat_maxwell.py tests/twophase/sat_maxwell_expected.h
"""
import json
import os
import sys

import mpmath as mp

import generated_files

mp.mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "shared", "fluid-data", "fluids")
if not os.path.isdir(DATA):
    DATA = "/work/shared/fluid-data/fluids"
COUNT = 40

# (name in the header, database index, code, file)
HELMHOLTZ = [
    ("R134A", 12, 3, "R134a"),
    ("R32", 9, 3, "R32"),
    ("C12H26", 34, 3, "n-Dodecane"),
    ("R236EA", 16, 3, "R236EA"),
    ("N2", 2, 19634, "Nitrogen"),
    ("R125", 11, 59736, "R125"),
]
PENG_ROBINSON = [
    ("R134A", 12, "R134a"),
    ("H2O", 5, "Water"),
    ("N2", 2, "Nitrogen"),
    ("R32", 9, "R32"),
    ("R125", 11, "R125"),
    ("C12H26", 34, "n-Dodecane"),
    ("H2", 1, "Hydrogen"),
    ("HE", 36, "Helium"),
    ("O2", 3, "Oxygen"),
    ("C8H18", 33, "n-Octane"),
    ("C2H6O", 35, "Ethanol"),
]


def load(name):
    with open(os.path.join(DATA, name + ".json")) as f:
        return json.load(f)


def ancillary(anc, T):
    T = mp.mpf(T)
    Tr = mp.mpf(anc["T_r"])
    theta = 1 - T / Tr
    s = mp.fsum(mp.mpf(n) * theta ** mp.mpf(t) for n, t in zip(anc["n"], anc["t"]))
    if anc.get("using_tau_r"):
        s *= Tr / T
    r = mp.mpf(anc["reducing_value"])
    if anc["type"] == "rhoLnoexp":
        return r * (1 + s)
    return r * mp.exp(s)


def newton2(f, x0):
    """Newton on two equations with central-difference derivatives (steps of
    1e-15 at 40 digits keep 25 of them), steps limited to 0.5."""
    x = [mp.mpf(x0[0]), mp.mpf(x0[1])]
    h = mp.mpf("1e-15")
    for _ in range(100):
        r = f(*x)
        plus = [f(*[x[k] + (h if k == j else 0) for k in range(2)]) for j in range(2)]
        minus = [f(*[x[k] - (h if k == j else 0) for k in range(2)]) for j in range(2)]
        J = [[(plus[j][i] - minus[j][i]) / (2 * h) for j in range(2)] for i in range(2)]
        det = J[0][0] * J[1][1] - J[0][1] * J[1][0]
        s0 = -(r[0] * J[1][1] - r[1] * J[0][1]) / det
        s1 = -(r[1] * J[0][0] - r[0] * J[1][0]) / det
        big = max(abs(s0), abs(s1))
        if big > 0.5:
            s0, s1 = s0 * 0.5 / big, s1 * 0.5 / big
        x = [x[0] + s0, x[1] + s1]
        if big < mp.mpf("1e-24"):
            return x
    raise ValueError("no convergence")


def residual_terms(eos):
    terms = []
    for block in eos["alphar"]:
        kind = block["type"]
        n = len(block["n"])
        for i in range(n):
            t = {k: mp.mpf(block[k][i]) for k in block if isinstance(block[k], list)}
            t["kind"] = kind
            terms.append(t)
    return terms


def alphar(terms, delta, tau):
    total = mp.mpf(0)
    for t in terms:
        v = t["n"] * delta ** t["d"] * tau ** t["t"]
        if t["kind"] == "ResidualHelmholtzPower":
            if t["l"] != 0:
                v *= mp.exp(-delta ** t["l"])
        elif t["kind"] == "ResidualHelmholtzGaussian":
            v *= mp.exp(-t["eta"] * (delta - t["epsilon"]) ** 2 - t["beta"] * (tau - t["gamma"]) ** 2)
        elif t["kind"] == "ResidualHelmholtzLemmon2005":
            if t["l"] != 0:
                v *= mp.exp(-delta ** t["l"])
            if t["m"] != 0:
                v *= mp.exp(-tau ** t["m"])
        else:
            raise ValueError("term type " + t["kind"])
        total += v
    return total


def helmholtz_rows(fluid):
    d = load(fluid)
    eos = d["EOS"][0]
    terms = residual_terms(eos)
    red = eos["STATES"]["reducing"]
    Tr, rhor = mp.mpf(red["T"]), mp.mpf(red["rhomolar"])
    M = mp.mpf(eos["molar_mass"])
    Rs = mp.mpf(eos["gas_constant"]) / M
    Tt = mp.mpf(eos["Ttriple"])
    Tc = Tr
    anc = d["ANCILLARIES"]

    def z_and_g(delta, tau):
        ar = alphar(terms, delta, tau)
        dar = mp.diff(lambda x: alphar(terms, x, tau), delta)
        z = 1 + delta * dar
        return z, ar + z + mp.log(delta)  # g/(Rs T) up to a function of T

    def solve(T, start):
        tau = Tr / T

        def eqs(lv, ll):
            zV, gV = z_and_g(mp.exp(lv), tau)
            zL, gL = z_and_g(mp.exp(ll), tau)
            return [mp.exp(ll) * zL / (mp.exp(lv) * zV) - 1, gL - gV]

        lv, ll = newton2(eqs, start)
        dV, dL = mp.exp(lv), mp.exp(ll)
        zV, _ = z_and_g(dV, tau)
        return (lv, ll), (T, dV * rhor * M * zV * Rs * T, dV * rhor * M, dL * rhor * M)

    def ancillary_start(T):
        return (mp.log(ancillary(anc["rhoV"], T) / rhor), mp.log(ancillary(anc["rhoL"], T) / rhor))

    return descending(evenly(Tt, Tc), solve, ancillary_start)


def evenly(Tt, Tc):
    """The 40 temperatures, evenly spaced from Tt to 0.99 Tc."""
    return [Tt + (mp.mpf("0.99") * Tc - Tt) * i / (COUNT - 1) for i in range(COUNT)]


def base_change_rows():
    eos = load("R134a")["EOS"][0]
    anc = load("R134a")["ANCILLARIES"]
    terms = residual_terms(eos)
    red = eos["STATES"]["reducing"]
    Tr, rhor = mp.mpf(red["T"]), mp.mpf(red["rhomolar"]) / 1000  # mol/dm3
    Mg = mp.mpf("152.0384")
    Rs = mp.mpf(eos["gas_constant"]) / (Mg / 1000)
    F = [mp.mpf(x) for x in ("0.0", "0.9073077296091552", "1.1299345910583711", "-0.027510693607199994", "0.0",
                             "2.021890554811638e-05", "1.3335253534183662", "0.0058408830310998725",
                             "6.415508345992224e-05")]

    def ar(rho, T):  # rho in kg/m3
        L = mp.log(T)
        tau = Tr * (F[2] + F[3] * L + F[4] * T + F[5] * rho) / (F[0] + F[1] * T)
        return alphar(terms, rho * (F[6] + F[7] * L + F[8] * T) / (Mg * rhor), tau)

    def z(rho, T):
        return 1 + rho * mp.diff(lambda x: ar(x, T), rho)

    def critical(rho, T):  # d(p)/d(rho) and d2(p)/d(rho)2 over Rs T
        a1, a2, a3 = (mp.diff(lambda x: ar(x, T), rho, n) for n in (1, 2, 3))
        return [1 + 2 * rho * a1 + rho**2 * a2, 2 * a1 + 4 * rho * a2 + rho**2 * a3]

    # Started from the record's critical state (412.44 K, 3.70302 mol/dm3).
    rhoc, Tc = mp.findroot(critical, (mp.mpf("3.70302") * Mg, mp.mpf("412.44")))

    def solve(T, start):
        def eqs(lv, ll):
            rV, rL = mp.exp(lv), mp.exp(ll)
            zV, zL = z(rV, T), z(rL, T)
            return [rL * zL / (rV * zV) - 1, (ar(rL, T) + zL + ll) - (ar(rV, T) + zV + lv)]

        lv, ll = newton2(eqs, start)
        rV, rL = mp.exp(lv), mp.exp(ll)
        return (lv, ll), (T, rV * Rs * T * z(rV, T), rV, rL)

    def corresponding_start(T):
        Tref, scale = T * Tr / Tc, rhoc / (mp.mpf(anc["rhoL"]["reducing_value"]))
        return (mp.log(ancillary(anc["rhoV"], Tref) * scale), mp.log(ancillary(anc["rhoL"], Tref) * scale))

    return descending(evenly(mp.mpf(242), Tc), solve, corresponding_start)


def descending(temps, solve, start_at):
    """Rows at the temperatures (ascending), solved from the top down: the two
    highest start from the ancillary equations (valid near the critical
    point), the others from the last two solutions extrapolated linearly in
    1/T (some published ancillaries are not valid down to the triple point)."""
    rows, found = [], []
    for T in reversed(temps):
        if len(found) < 2:
            start = start_at(T)
        else:
            (T1, x1), (T2, x2) = found[-1], found[-2]
            f = (1 / T - 1 / T1) / (1 / T1 - 1 / T2)
            start = tuple(a + (a - b) * f for a, b in zip(x1, x2))
        x, row = solve(T, start)
        found.append((T, x))
        rows.append(row)
    return rows[::-1]


def pr_rows(index, fluid):
    d = load(fluid)
    eos = d["EOS"][0]
    if index == 12:
        Tc, pc, Mg, w, cm = (mp.mpf("374.21"), mp.mpf("4059.28e3"), mp.mpf("102.032"), mp.mpf("0.32684"),
                             mp.mpf("0.001032"))
    else:
        red = eos["STATES"]["reducing"]
        Tc, pc = mp.mpf(red["T"]), mp.mpf(red["p"])
        Mg, w, cm = mp.mpf(eos["molar_mass"]) * 1000, mp.mpf(eos["acentric"]), mp.mpf(0)
    Rs = mp.mpf("8.314472") / (Mg / 1000)
    a = mp.mpf("0.45724") * Rs**2 * Tc**2 / pc
    b = mp.mpf("0.0778") * Rs * Tc / pc
    c = cm / Mg  # m3/kg
    k = mp.mpf("0.37464") + mp.mpf("1.54226") * w - mp.mpf("0.26992") * w**2
    s2 = mp.sqrt(2)
    Tt = mp.mpf(eos["Ttriple"])
    anc = d["ANCILLARIES"]

    def p(vp, T, al):
        return Rs * T / (vp - b) - a * al / (vp**2 + 2 * b * vp - b**2)

    def intp(vp, T, al):
        return Rs * T * mp.log(vp - b) - a * al / (2 * s2 * b) * mp.log((vp + b - s2 * b) / (vp + b + s2 * b))

    def alpha(T):
        return (1 + k * (1 - mp.sqrt(T / Tc)))**2

    def solve(T, start):
        al = alpha(T)

        def eqs(lv, ll):
            vV, vL = mp.exp(lv), mp.exp(ll)
            pV, pL = p(vV, T, al), p(vL, T, al)
            return [(pL - pV) / (Rs * T) * 1000,
                    ((intp(vV, T, al) - intp(vL, T, al)) + pL * vL - pV * vV) / (Rs * T)]

        lv, ll = newton2(eqs, start)
        vV, vL = mp.exp(lv), mp.exp(ll)
        return (lv, ll), (T, p(vV, T, al), 1 / (vV - c), 1 / (vL - c))

    def cubic_start(T):
        # The cubic's outer roots at the fluid's ancillary pressure:
        # p v^3 + (p b - R T) v^2 + (a al - 2 b R T - 3 p b^2) v + (p b^3 + R T b^2 - a al b) = 0
        al = alpha(T)
        ps = ancillary(anc["pS"], T * mp.mpf(anc["pS"]["T_r"]) / Tc)
        roots = mp.polyroots([ps, ps * b - Rs * T, a * al - 2 * b * Rs * T - 3 * ps * b**2,
                              ps * b**3 + Rs * T * b**2 - a * al * b], maxsteps=200, extraprec=200)
        real = sorted(mp.re(r) for r in roots if abs(mp.im(r)) < mp.mpf("1e-20") * abs(r) and mp.re(r) > b)
        if len(real) < 2 or real[-1] < real[0] * mp.mpf("1.05"):
            # One root only: near the critical volume (3.95 b), on either side.
            return (mp.log(6 * b), mp.log(mp.mpf("2.8") * b))
        return (mp.log(real[-1]), mp.log(real[0]))

    return descending(evenly(Tt, Tc), solve, cubic_start)


def header():
    out = ["// Generated by tools/twophase/sat_maxwell.py: saturation states (equal pressure,",
           "// equal Gibbs energy) of the published equations at 40 temperatures from the",
           "// triple point to 0.99 Tc (R236EA code 77777, R134A's equation through the given",
           "// base change: from 242 K, the record's lowest temperature).  Do not edit.",
           "#pragma once", "", "namespace tpfsat {", "",
           "struct SatRow {", "    double T, p, rhoV, rhoL;", "};", "",
           "struct SatMedium {", "    const char* name;", "    int index, code;", "    SatRow rows[%d];" % COUNT, "};",
           ""]

    def block(title, media):
        out.append("inline constexpr SatMedium %s[] = {" % title)
        for name, index, code, rows in media:
            out.append("    {\"%s\", %d, %d, {" % (name, index, code))
            for T, p, rV, rL in rows:
                out.append("        {%s, %s, %s, %s}," % tuple(mp.nstr(x, 17, min_fixed=-1, max_fixed=-1)
                                                            for x in (T, p, rV, rL)))
            out.append("    }},")
        out.append("};")
        out.append("")

    block("kHelmholtz", [(n, i, c, helmholtz_rows(f)) for n, i, c, f in HELMHOLTZ] +
          [("R236EA", 16, 77777, base_change_rows())])
    block("kPengRobinson", [(n, i, 5, pr_rows(i, f)) for n, i, f in PENG_ROBINSON])
    out.append("}  // namespace tpfsat")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [header]))
