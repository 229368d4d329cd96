#!/usr/bin/env python3
"""Bubble and dew points of the refrigerant blends as multicomponent mixtures,
evaluated apart from the library (mpmath, 40 digits), for test_tpf_blend_mixtures.cpp.

The mixture model of Lemmon and Jacobsen (J. Phys. Chem. Ref. Data 33 (2004)
593), from the published files:
- pure fluids: `EOS[0].alphar` of R32.json, R125.json, R134a.json, R143a.json
  with their reducing states (Tc_i, rhoc_i), gas constants and molar masses;
- reducing functions of the mixture (mixture_binary_pairs.json, per pair
  `xi` in K, `zeta` in m3/mol):
      Tr(x) = sum_i x_i Tc_i + sum_{i<j} x_i x_j xi_ij
      vr(x) = sum_i x_i / rhoc_i + sum_{i<j} x_i x_j zeta_ij
- residual part: alpha_r(delta, tau, x) = sum_i x_i alpha_r,i(delta, tau)
      + sum_{i<j} x_i x_j F_ij alpha_ij(delta, tau), with delta = rho vr(x),
  tau = Tr(x)/T and alpha_ij the pair's departure function
  (mixture_departure_functions.json, terms n delta^d tau^t exp(-delta^l));
- gas constant of a phase: the mole-fraction mean of the constituents' ones.

At a pressure p, the bubble point of the blend (liquid of the blend's
composition x, incipient vapour y) solves p_L(rho_L, T, x) = p,
p_V(rho_V, T, y) = p and the equal fugacities of every constituent,
ln(x_i rho_L) + d(n alpha_r)/dn_i (liquid) = ln(y_i rho_V) + d(n alpha_r)/dn_i
(vapour), the derivative at constant T and total volume; the dew point swaps
the roles.  Newton on (T, ln rho_L, ln rho_V, n - 1 fractions) with central
differences, started from the blend's pseudo-pure ancillaries (pL, pV, rhoL,
rhoV of R407C.json etc.) and Raoult's law on the constituents' `pS`.

Mole fractions from the database's mass fractions and the published molar
masses.  Writes the header of expected values; `--check` compares.

    python3 tools/twophase/mix_blend_points.py tests/twophase/mix_blend_points_expected.h
"""
import json
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_files  # noqa: E402
import sat_maxwell as sm  # noqa: E402

mp.mp.dps = 40
MIXTURES = os.path.join(os.path.dirname(sm.DATA), "mixtures")

# (name, medium id, pseudo-pure file, [(database index, fluid file, mass fraction)])
BLENDS = [
    ("R404A", 23, "R404A", [(11, "R125", "0.44"), (12, "R134a", "0.04"), (14, "R143a", "0.52")]),
    ("R407C", 24, "R407C", [(9, "R32", "0.23"), (11, "R125", "0.25"), (12, "R134a", "0.52")]),
    ("R507A", 26, "R507A", [(11, "R125", "0.5"), (14, "R143a", "0.5")]),
]
PRESSURES = ("5e5", "2e6")  # Pa


def load_mixture(name):
    with open(os.path.join(MIXTURES, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


class Mixture:
    def __init__(self, files):
        self.n = len(files)
        self.terms, self.Tc, self.vc, self.R, self.M = [], [], [], [], []
        for name in files:
            eos = sm.load(name)["EOS"][0]
            red = eos["STATES"]["reducing"]
            self.terms.append(sm.residual_terms(eos))
            self.Tc.append(mp.mpf(red["T"]))
            self.vc.append(1 / mp.mpf(red["rhomolar"]))
            self.R.append(mp.mpf(eos["gas_constant"]))
            self.M.append(mp.mpf(eos["molar_mass"]))
        pairs = load_mixture("mixture_binary_pairs")
        departures = {d["Name"]: d for d in load_mixture("mixture_departure_functions")}
        self.pairs = {}
        for i in range(self.n):
            for j in range(i + 1, self.n):
                (p,) = [p for p in pairs if {p["Name1"], p["Name2"]} == {files[i], files[j]}]
                dep = departures[p["function"]]
                assert dep["type"] == "Exponential"
                terms = [tuple(mp.mpf(v) for v in row) for row in zip(dep["n"], dep["t"], dep["d"], dep["l"])]
                self.pairs[(i, j)] = (mp.mpf(p["xi"]), mp.mpf(p["zeta"]), mp.mpf(p["F"]), terms)

    def reducing(self, x):
        Tr = mp.fsum(x[i] * self.Tc[i] for i in range(self.n))
        vr = mp.fsum(x[i] * self.vc[i] for i in range(self.n))
        for (i, j), (xi, zeta, _, _) in self.pairs.items():
            Tr += x[i] * x[j] * xi
            vr += x[i] * x[j] * zeta
        return Tr, vr

    def alphar(self, delta, tau, x):
        a = mp.fsum(x[i] * sm.alphar(self.terms[i], delta, tau) for i in range(self.n))
        for (i, j), (_, _, F, terms) in self.pairs.items():
            a += x[i] * x[j] * F * mp.fsum(n * delta**d * tau**t * mp.exp(-delta**l) for n, t, d, l in terms)
        return a

    def pressure(self, rho, T, x):
        Tr, vr = self.reducing(x)
        delta, tau = rho * vr, Tr / T
        h = mp.mpf("1e-15")
        dad = (self.alphar(delta + h, tau, x) - self.alphar(delta - h, tau, x)) / (2 * h)
        R = mp.fsum(xi * Ri for xi, Ri in zip(x, self.R))
        return rho * R * T * (1 + delta * dad)

    def ln_fugacity(self, rho, T, x):
        """ln(x_i rho) + d(n alpha_r)/dn_i at constant T and V, per constituent
        (ln f_i less ln(R T))."""
        V = 1 / rho

        def n_alphar(nv):
            n = mp.fsum(nv)
            xs = [v / n for v in nv]
            Tr, vr = self.reducing(xs)
            return n * self.alphar(n / V * vr, Tr / T, xs)

        h = mp.mpf("1e-15")
        out = []
        for i in range(self.n):
            up = [v + (h if k == i else 0) for k, v in enumerate(x)]
            dn = [v - (h if k == i else 0) for k, v in enumerate(x)]
            out.append(mp.log(x[i] * rho) + (n_alphar(up) - n_alphar(dn)) / (2 * h))
        return out

    def molar_mass(self, x):
        return mp.fsum(xi * Mi for xi, Mi in zip(x, self.M))


def newton(f, x0):
    """Newton with a central-difference Jacobian (steps 1e-15 at 40 digits)."""
    x = mp.matrix([mp.mpf(v) for v in x0])
    h = mp.mpf("1e-15")
    for _ in range(60):
        r = mp.matrix(f(x))
        J = mp.matrix(len(x), len(x))
        for j in range(len(x)):
            up, dn = x.copy(), x.copy()
            up[j] += h
            dn[j] -= h
            fu, fd = f(up), f(dn)
            for i in range(len(x)):
                J[i, j] = (fu[i] - fd[i]) / (2 * h)
        step = mp.lu_solve(J, -r)
        x += step
        if mp.norm(step) < mp.mpf("1e-20"):
            return x
    raise ValueError("no convergence")


def saturation(mix, p, z, bubble, T0, rhoL0, rhoV0, w0):
    """Bubble (z liquid) or dew (z vapour) point at p: T, rho_L, rho_V (mol/m3)
    and the incipient phase's composition."""
    n = mix.n

    def split(u):
        w = [u[3 + k] for k in range(n - 1)]
        w.append(1 - mp.fsum(w))
        return u[0], mp.exp(u[1]), mp.exp(u[2]), w

    def eqs(u):
        T, rL, rV, w = split(u)
        xl, xv = (z, w) if bubble else (w, z)
        fl, fv = mix.ln_fugacity(rL, T, xl), mix.ln_fugacity(rV, T, xv)
        return [mix.pressure(rL, T, xl) / p - 1, mix.pressure(rV, T, xv) / p - 1] + [a - b for a, b in zip(fl, fv)]

    u = newton(eqs, [T0, mp.log(rhoL0), mp.log(rhoV0)] + list(w0[:-1]))
    return split(u)


def blend_points(pseudo, parts):
    files = [f for _, f, _ in parts]
    mix = Mixture(files)
    mass = [mp.mpf(w) for _, _, w in parts]
    moles = [w / M for w, M in zip(mass, mix.M)]
    z = [v / mp.fsum(moles) for v in moles]
    anc = sm.load(pseudo)["ANCILLARIES"]
    pure_anc = [sm.load(f)["ANCILLARIES"]["pS"] for f in files]
    Tc = mp.mpf(anc["pL"]["T_r"])
    rows = []
    for text in PRESSURES:
        p = mp.mpf(text)
        row = [p]
        for bubble in (True, False):
            key = "pL" if bubble else "pV"
            T0 = mp.findroot(lambda T: sm.ancillary(anc[key], T) / p - 1, Tc * mp.mpf("0.8"))
            ps = [sm.ancillary(a, T0) for a in pure_anc]
            if bubble:  # Raoult: y_i proportional to z_i psat_i
                w0 = [zi * pi for zi, pi in zip(z, ps)]
            else:  # x_i proportional to z_i / psat_i
                w0 = [zi / pi for zi, pi in zip(z, ps)]
            w0 = [v / mp.fsum(w0) for v in w0]
            Mp = mix.molar_mass(z)
            rL0 = sm.ancillary(anc["rhoL"], T0)
            rV0 = sm.ancillary(anc["rhoV"], T0)
            T, rL, rV, w = saturation(mix, p, z, bubble, T0, rL0, rV0, w0)
            # the blend's own phase: liquid at the bubble point, vapour at the dew point
            row += [T, (rL if bubble else rV) * Mp]
        rows.append((row[0], row[1], row[3], row[2], row[4]))
    return z, rows


def g(x):
    return mp.nstr(x, 17, min_fixed=1, max_fixed=0)


def header():
    out = ["// Generated by tools/twophase/mix_blend_points.py: bubble and dew points of the",
           "// refrigerant blends as multicomponent mixtures, evaluated apart from the library",
           "// (mpmath, 40 digits).  Do not edit.", "#pragma once", "", "namespace tpfblend {", "",
           "// p (Pa); bubble and dew temperatures (K); liquid density at the bubble point",
           "// and vapour density at the dew point (kg/m3), both of the blend's composition.",
           "struct Point {", "    double p, tBubble, tDew, rhoL, rhoV;", "};", "struct Blend {",
           "    const char* name;", "    int id, count;", "    int fluids[3];",
           "    double moleFractions[3];  // of the database's mass fractions", "    Point points[2];", "};", "", "inline constexpr Blend kBlends[] = {"]
    for name, medium, pseudo, parts in BLENDS:
        z, rows = blend_points(pseudo, parts)
        pad = lambda v, fill: list(v) + [fill] * (3 - len(v))  # noqa: E731
        out.append(f'    {{"{name}", {medium}, {len(parts)}, '
                   f'{{{", ".join(str(i) for i in pad([i for i, _, _ in parts], 0))}}},')
        out.append("     {" + ", ".join(g(v) for v in pad(z, mp.mpf(0))) + "},")
        out.append("     {" + ", ".join("{" + ", ".join(g(v) for v in r) + "}" for r in rows) + "}},")
    out += ["};", "", "}  // namespace tpfblend", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [header]))
