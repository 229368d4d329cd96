#!/usr/bin/env python3
"""States of the second-tier Helmholtz media from their published equations
(mpmath, 40 digits), for the end-to-end tests of test_tpf_tier2.cpp.

Per medium: saturation at 16 temperatures from the triple point (the file's
`Ttriple`) to 0.99 Tc, closer together towards both ends (equal pressure and
equal Gibbs energy, solved from the top down as in sat_maxwell.py: the two
highest from the file's ancillary densities, the others by continuation),
and the density at three (p, T) states: liquid (0.7 Tc, 2 pc),
vapour (0.9 Tc, half the saturation pressure there) and supercritical
(1.5 Tc, 2 pc); and the ideal-gas u0/(R T) and cv0/R at 300 K and the rise
of u0/R from 300 to 350 K from the file's equation's `alpha0` (its ln delta part
does not enter them; cp0 terms are integrated numerically; the file's
enthalpy-entropy offset is that file's reference-state choice, not part of
the publication, and is left out as in the library's sets).  The residual part, reducing state, gas constant and molar
mass are the fluid-data file's (`EOS[0]`, or the equation MEDIA names); Tc and pc are its reducing state.

The pseudo-pure blends (R404A, R407C, R507A) publish a bubble and a dew
pressure ancillary (`ANCILLARIES.pL`, `pV`) instead of one saturation
pressure: per blend, at 0.6, 0.8 and 0.95 Tc, both pressures, the liquid
density of the equation of state at the bubble pressure and its vapour
density at the dew pressure (roots started from the density ancillaries);
the (p, T) states as above with the dew pressure, but the supercritical one
at 1.3 Tc (their equations end at 500 K).

    python3 tools/twophase/tier2_states.py tests/twophase/tier2_states_expected.h
    python3 tools/twophase/tier2_states.py --check tests/twophase/tier2_states_expected.h
"""
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_files  # noqa: E402
import sat_maxwell as sm  # noqa: E402

mp.mp.dps = 40
# Saturation temperatures of a pure medium: from its triple point to 0.99 Tc,
# closer together towards both ends (Chebyshev-Lobatto points: the first ones
# 1.1 % and 4.3 % of the range above the triple point, the last ones as far
# below 0.99 Tc), where a vapour of vanishing density and a flat Gibbs energy
# test a saturation solver most.
SAT_COUNT = 16

# (name, database index, code, file[, equation of the file, EOS[k]])
MEDIA = [
    ("KR", 37, 19634, "Krypton"),
    ("PH2", 0, 3, "ParaHydrogen"),
    ("H2", 1, 3, "Hydrogen"),
    ("R1234ZE", 21, 3, "R1234ze(E)"),
    ("NOVEC649", 22, 3, "Novec649"),
    ("C8H18", 33, 3, "n-Octane"),
    ("C2H6O", 35, 3, "Ethanol"),
    ("OH2", 40, 3, "OrthoHydrogen"),
    ("C4H10", 41, 3, "n-Butane"),
    ("R227EA", 45, 3, "R227EA"),
    ("R601A", 46, 3, "Isopentane"),
    ("C2H6", 47, 3, "Ethane"),
    ("R601", 48, 3, "n-Pentane"),
    ("R143A", 14, 3, "R143a"),
    ("C7H16", 32, 19634, "n-Heptane"),
    # The file's second equation (EOS[1]), the one the slot's layout holds.
    ("NH3", 7, 3, "Ammonia", 1),
    ("R245FA", 18, 3, "R245fa", 1),
    ("R1234YF", 20, 59736, "R1234yf", 1),
    ("HE", 36, 35794, "Helium", 1),
    # MBWR-derived Helmholtz equations in the shared 50-term layout.
    ("R123", 10, 35794, "R123"),
    ("R152A", 15, 35794, "R152A"),
    # Published equations standing in for the listed formulations.
    ("C3H8", 29, 3, "n-Propane"),
    ("C4H10", 30, 35794, "IsoButane"),
    ("CH4", 28, 35794, "Methane"),
    ("R22", 8, 3, "R22"),
    ("C2H4", 27, 3, "Ethylene"),
    ("R1234YF", 20, 44257, "R1234yf"),
    ("R1233ZD", 19, 3, "R1233zd(E)"),
    ("C5H10", 31, 3, "Cyclopentane"),
    ("R1336MZZ", 43, 3, "R1336mzz(E)"),
    ("XE", 38, 35794, "Xenon"),
    ("R236FA", 17, 35794, "R236FA"),
    ("O2", 3, 35794, "Oxygen"),
]
# (name, database index, file): code 21768
BLENDS = [
    ("R404A", 23, "R404A"),
    ("R407C", 24, "R407C"),
    ("R507A", 26, "R507A"),
]


def file_alpha0(eos):
    """alpha0(tau) of the file's equation's `alpha0` without ln delta.  A cp0 term
    (`IdealGasHelmholtzCP0PolyT`: cp0/R = c T^t; `IdealGasHelmholtzCP0AlyLee`:
    A + B ((C/T)/sinh(C/T))^2 + D ((E/T)/cosh(E/T))^2) adds
    (1/T) int_T0^T cp0/R dT - int_T0^T cp0/(R T) dT, integrated numerically
    (its reference part is linear in tau and does not enter u0 or cv0).  The
    temperature is the equation's reducing temperature over tau: a file's cp0
    block may name a slightly different critical temperature (R123: 456.82 K
    against 456.831 K), but the published cp0 is a function of T itself."""
    Tred = mp.mpf(eos["STATES"]["reducing"]["T"])
    cp0_terms = []
    for b in eos["alpha0"]:
        if b["type"] == "IdealGasHelmholtzCP0Constant":
            cp0_terms.append((b, lambda T, b=b: mp.mpf(b["cp_over_R"])))
        elif b["type"] == "IdealGasHelmholtzCP0PolyT":
            cp0_terms.append((b, lambda T, b=b: mp.fsum(mp.mpf(c) * T ** mp.mpf(t) for c, t in zip(b["c"], b["t"]))))
        elif b["type"] == "IdealGasHelmholtzCP0AlyLee":
            def aly_lee(T, b=b):
                A, B, C, D, E = (mp.mpf(x) for x in b["c"])
                s = A
                if B != 0:
                    s += B * (C / T / mp.sinh(C / T)) ** 2
                if D != 0:
                    s += D * (E / T / mp.cosh(E / T)) ** 2
                return s
            cp0_terms.append((b, aly_lee))

    def a0(tau):
        total = mp.mpf(0)
        for b in eos["alpha0"]:
            kind = b["type"]
            if kind == "IdealGasHelmholtzLead":
                total += mp.mpf(b["a1"]) + mp.mpf(b["a2"]) * tau
            elif kind == "IdealGasHelmholtzLogTau":
                total += mp.mpf(b["a"]) * mp.log(tau)
            elif kind == "IdealGasHelmholtzPower":
                total += mp.fsum(mp.mpf(n) * tau ** mp.mpf(t) for n, t in zip(b["n"], b["t"]))
            elif kind == "IdealGasHelmholtzPlanckEinstein":
                total += mp.fsum(mp.mpf(n) * mp.log(1 - mp.exp(-mp.mpf(t) * tau)) for n, t in zip(b["n"], b["t"]))
            elif kind == "IdealGasHelmholtzPlanckEinsteinFunctionT":
                total += mp.fsum(mp.mpf(n) * mp.log(1 - mp.exp(-mp.mpf(v) / mp.mpf(b["Tcrit"]) * tau))
                                 for n, v in zip(b["n"], b["v"]))
            elif kind not in ("IdealGasHelmholtzEnthalpyEntropyOffset", "IdealGasHelmholtzCP0PolyT",
                              "IdealGasHelmholtzCP0AlyLee", "IdealGasHelmholtzCP0Constant"):
                raise ValueError("ideal-gas term " + kind)
        for b, f in cp0_terms:
            T, T0 = Tred / tau, mp.mpf(b["T0"])
            total += mp.quad(f, [T0, T]) / T - mp.quad(lambda x: f(x) / x, [T0, T])
        return total
    return a0


def ideal(eos, Tr, T):
    """u0/(R T) = tau d(alpha0)/d(tau) and cv0/R = -tau^2 d2(alpha0)/d(tau)2 at
    T, and (u0(T + 50 K) - u0(T))/R."""
    a0 = file_alpha0(eos)
    tau, tau2 = Tr / T, Tr / (T + 50)
    u = tau * mp.diff(a0, tau)
    return u, -tau ** 2 * mp.diff(a0, tau, 2), (T + 50) * tau2 * mp.diff(a0, tau2) - T * u


def alphar_and_z(terms, delta, tau):
    """alphar and z = 1 + delta d(alphar)/d(delta) in one pass over the terms
    of sat_maxwell.alphar, the delta derivative of each term written out:
    delta d/d(delta) of n delta^d tau^t E is n delta^d tau^t E (d - l delta^l)
    for E = exp(-delta^l) (times exp(-tau^m)), and (d - 2 eta delta (delta -
    epsilon)) for the Gaussian factor."""
    a = dz = mp.mpf(0)
    for t in terms:
        v = t["n"] * delta ** t["d"] * tau ** t["t"]
        w = t["d"]
        if t["kind"] == "ResidualHelmholtzGaussian":
            v *= mp.exp(-t["eta"] * (delta - t["epsilon"]) ** 2 - t["beta"] * (tau - t["gamma"]) ** 2)
            w -= 2 * t["eta"] * delta * (delta - t["epsilon"])
        elif t["kind"] in ("ResidualHelmholtzPower", "ResidualHelmholtzLemmon2005"):
            if t["l"] != 0:
                dl = delta ** t["l"]
                v *= mp.exp(-dl)
                w -= t["l"] * dl
            if t["kind"] == "ResidualHelmholtzLemmon2005" and t["m"] != 0:
                v *= mp.exp(-tau ** t["m"])
        else:
            raise ValueError("term type " + t["kind"])
        a += v
        dz += v * w
    return a, 1 + dz


def medium(fluid, blend=False, k=0):
    d = sm.load(fluid)
    eos = d["EOS"][k]
    terms = sm.residual_terms(eos)
    red = eos["STATES"]["reducing"]
    Tr, rhor, pc = mp.mpf(red["T"]), mp.mpf(red["rhomolar"]), mp.mpf(red["p"])
    M = mp.mpf(eos["molar_mass"])
    R = mp.mpf(eos["gas_constant"])
    anc = d["ANCILLARIES"]

    def z(delta, tau):
        return 1 + delta * mp.diff(lambda x: sm.alphar(terms, x, tau), delta)

    def pressure(delta, T):
        return delta * rhor * R * T * z(delta, Tr / T)

    def solve(T, start):
        """Equal pressure and equal Gibbs energy at T from a start in
        (ln delta_V, ln delta_L): that pair and the row (T, p, rhoV, rhoL)."""
        tau = Tr / T

        def eqs(lv, ll):
            dV, dL = mp.exp(lv), mp.exp(ll)
            (aV, zV), (aL, zL) = alphar_and_z(terms, dV, tau), alphar_and_z(terms, dL, tau)
            return [dL * zL / (dV * zV) - 1, (aL + zL + ll) - (aV + zV + lv)]

        # The liquid start moved onto the vapour start's pressure first: far
        # below the critical point the liquid's pressure changes by orders of
        # magnitude within a start's error.
        dV0 = mp.exp(start[0])
        pV0 = dV0 * alphar_and_z(terms, dV0, tau)[1]
        ll0 = mp.findroot(lambda ll: mp.exp(ll) * alphar_and_z(terms, mp.exp(ll), tau)[1] - pV0, start[1])
        lv, ll = sm.newton2(eqs, (start[0], ll0))
        dV, dL = mp.exp(lv), mp.exp(ll)
        return (lv, ll), (T, pressure(dV, T), dV * rhor * M, dL * rhor * M)

    def ancillary_start(T):
        return (mp.log(sm.ancillary(anc["rhoV"], T) / rhor), mp.log(sm.ancillary(anc["rhoL"], T) / rhor))

    def sat(T):
        return solve(T, ancillary_start(T))[1][1:]

    def density(p, T, delta0):
        delta = mp.findroot(lambda x: pressure(x, T) - p, mp.mpf(delta0))
        return delta * rhor * M

    def glide(T):
        pL, pV = sm.ancillary(anc["pL"], T), sm.ancillary(anc["pV"], T)
        return (pL, pV, density(pL, T, sm.ancillary(anc["rhoL"], T) / rhor),
                density(pV, T, sm.ancillary(anc["rhoV"], T) / rhor))

    if blend:
        sats = [(f * Tr,) + glide(f * Tr) for f in (mp.mpf("0.6"), mp.mpf("0.8"), mp.mpf("0.95"))]
    else:
        # From the triple point (the equation's lowest temperature) to
        # 0.99 Tc, solved from the top down as in sat_maxwell.py.
        Tt, top = mp.mpf(eos["Ttriple"]), mp.mpf("0.99") * Tr
        sats = sm.descending([Tt + (top - Tt) * (1 - mp.cospi(mp.mpf(i) / (SAT_COUNT - 1))) / 2
                              for i in range(SAT_COUNT)], solve, ancillary_start)
    T_l, T_v, T_s = mp.mpf("0.7") * Tr, mp.mpf("0.9") * Tr, mp.mpf("1.3" if blend else "1.5") * Tr
    p_v = (glide(T_v)[1] if blend else sat(T_v)[0]) / 2
    states = [
        (2 * pc, T_l, density(2 * pc, T_l, sm.ancillary(anc["rhoL"], T_l) / rhor)),
        (p_v, T_v, density(p_v, T_v, p_v / (R * T_v) / rhor)),
        (2 * pc, T_s, density(2 * pc, T_s, 2 * pc / (R * T_s) / rhor)),
    ]
    return sats, states, ideal(eos, Tr, mp.mpf(300))


def g(x):
    return mp.nstr(x, 17, min_fixed=1, max_fixed=0)


def header():
    out = ["// Generated by tools/twophase/tier2_states.py: saturation and (p, T) states of",
           "// the published equations of the second-tier media (mpmath, 40 digits).  Do not edit.",
           "#pragma once", "", "namespace tpftier2 {", "",
           "struct SatRow {", "    double T, p, rhoV, rhoL;", "};", "struct PtRow {",
           "    double p, T, rho;", "};", "struct Medium {", "    const char* name;", "    int index, code;",
           "    SatRow sat[%d];  // triple point to 0.99 Tc, closer towards both ends" % SAT_COUNT, "    PtRow pt[3];  // liquid, vapour, supercritical",
           "    double u0OverRT, cv0OverR;  // ideal gas at 300 K",
           "    double u0RiseOverR;         // (u0(350 K) - u0(300 K)) / R, K", "};", "",
           "inline constexpr Medium kMedia[] = {"]
    for name, index, code, fluid, *k in MEDIA:
        sats, states, (u0, cv0, rise) = medium(fluid, k=k[0] if k else 0)
        out.append(f'    {{"{name}", {index}, {code},')
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in sats) + "},")
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in states) + "},")
        out.append(f"     {g(u0)}, {g(cv0)}, {g(rise)}}},")
    out += ["};", "", "// Pseudo-pure blends (code 21768): bubble and dew pressures, the liquid density",
            "// at the bubble pressure, the vapour density at the dew pressure.",
            "struct GlideRow {", "    double T, pBubble, pDew, rhoL, rhoV;", "};", "struct Blend {",
            "    const char* name;", "    int index;", "    GlideRow sat[3];",
            "    PtRow pt[3];  // liquid, vapour, supercritical",
            "    double u0OverRT, cv0OverR;  // ideal gas at 300 K",
            "    double u0RiseOverR;         // (u0(350 K) - u0(300 K)) / R, K", "};", "",
            "inline constexpr Blend kBlends[] = {"]
    for name, index, fluid in BLENDS:
        sats, states, (u0, cv0, rise) = medium(fluid, blend=True)
        out.append(f'    {{"{name}", {index},')
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in sats) + "},")
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in states) + "},")
        out.append(f"     {g(u0)}, {g(cv0)}, {g(rise)}}},")
    out += ["};", "", "}  // namespace tpftier2", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [header]))
