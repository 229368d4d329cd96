#!/usr/bin/env python3
"""States of the second-tier Helmholtz media from their published equations
(mpmath, 40 digits), for the end-to-end tests of test_tpf_tier2.cpp.

Per medium: saturation at 0.6, 0.8 and 0.95 Tc (equal pressure and equal
Gibbs energy, solved as in sat_maxwell.py from the file's ancillary
densities), and the density at three (p, T) states: liquid (0.7 Tc, 2 pc),
vapour (0.9 Tc, half the saturation pressure there) and supercritical
(1.5 Tc, 2 pc); and the ideal-gas u0/(R T) and cv0/R at 300 K and the rise
of u0/R from 300 to 350 K from the file's `EOS[0].alpha0` (its ln delta part
does not enter them; cp0 terms are integrated numerically; the file's
enthalpy-entropy offset is that file's reference-state choice, not part of
the publication, and is left out as in the library's sets).  The residual part, reducing state, gas constant and molar
mass are the fluid-data file's (`EOS[0]`); Tc and pc are its reducing state.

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

# (name, database index, code, file)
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
]


def file_alpha0(eos):
    """alpha0(tau) of the file's `EOS[0].alpha0` without ln delta.  A cp0 term
    (`IdealGasHelmholtzCP0PolyT`: cp0/R = c T^t; `IdealGasHelmholtzCP0AlyLee`:
    A + B ((C/T)/sinh(C/T))^2 + D ((E/T)/cosh(E/T))^2) adds
    (1/T) int_T0^T cp0/R dT - int_T0^T cp0/(R T) dT, integrated numerically
    (its reference part is linear in tau and does not enter u0 or cv0)."""
    cp0_terms = []
    for b in eos["alpha0"]:
        if b["type"] == "IdealGasHelmholtzCP0PolyT":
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
                              "IdealGasHelmholtzCP0AlyLee"):
                raise ValueError("ideal-gas term " + kind)
        for b, f in cp0_terms:
            T, T0 = mp.mpf(b["Tc"]) / tau, mp.mpf(b["T0"])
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


def medium(fluid):
    d = sm.load(fluid)
    eos = d["EOS"][0]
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

    def sat(T):
        tau = Tr / T

        def eqs(lv, ll):
            dV, dL = mp.exp(lv), mp.exp(ll)
            zV, zL = z(dV, tau), z(dL, tau)
            gV = sm.alphar(terms, dV, tau) + zV + lv
            gL = sm.alphar(terms, dL, tau) + zL + ll
            return [dL * zL / (dV * zV) - 1, gL - gV]

        start = (mp.log(sm.ancillary(anc["rhoV"], T) / rhor), mp.log(sm.ancillary(anc["rhoL"], T) / rhor))
        lv, ll = sm.newton2(eqs, start)
        dV, dL = mp.exp(lv), mp.exp(ll)
        return pressure(dV, T), dV * rhor * M, dL * rhor * M

    def density(p, T, delta0):
        delta = mp.findroot(lambda x: pressure(x, T) - p, mp.mpf(delta0))
        return delta * rhor * M

    sats = [(f * Tr,) + sat(f * Tr) for f in (mp.mpf("0.6"), mp.mpf("0.8"), mp.mpf("0.95"))]
    T_l, T_v, T_s = mp.mpf("0.7") * Tr, mp.mpf("0.9") * Tr, mp.mpf("1.5") * Tr
    p_v = sat(T_v)[0] / 2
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
           "    SatRow sat[3];", "    PtRow pt[3];  // liquid, vapour, supercritical",
           "    double u0OverRT, cv0OverR;  // ideal gas at 300 K",
           "    double u0RiseOverR;         // (u0(350 K) - u0(300 K)) / R, K", "};", "",
           "inline constexpr Medium kMedia[] = {"]
    for name, index, code, fluid in MEDIA:
        sats, states, (u0, cv0, rise) = medium(fluid)
        out.append(f'    {{"{name}", {index}, {code},')
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in sats) + "},")
        out.append("     {" + ", ".join("{" + ", ".join(g(x) for x in r) + "}" for r in states) + "},")
        out.append(f"     {g(u0)}, {g(cv0)}, {g(rise)}}},")
    out += ["};", "", "}  // namespace tpftier2", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [header]))
