#!/usr/bin/env python3
"""Phase envelope of nitrogen/propane mixtures, evaluated apart from the
library (mpmath, 30 digits), for test_tpf_n2_c3h8_envelope.cpp.

The mixture model (Kunz and Wagner, J. Chem. Eng. Data 57 (2012) 3032, the
GERG-2008 form) from the published files:
- pure fluids: `EOS[0].alphar` of Nitrogen.json (Span et al. 2000) and
  n-Propane.json (Lemmon et al. 2009) with their reducing states (Tc_i,
  rhoc_i);
- reducing functions of the pair Nitrogen/Propane (mixture_binary_pairs.json,
  Kunz-JCED-2012: beta_T, gamma_T, beta_v, gamma_v; F = 0, no departure
  function), nitrogen first:
      Tr(x) = x1^2 Tc1 + x2^2 Tc2 + 2 x1 x2 bT gT (x1 + x2)/(bT^2 x1 + x2) sqrt(Tc1 Tc2)
      vr(x) = x1^2 vc1 + x2^2 vc2 + 2 x1 x2 bv gv (x1 + x2)/(bv^2 x1 + x2) (vc1^(1/3) + vc2^(1/3))^3 / 8
- alpha_r(delta, tau, x) = x1 alpha_r,1(delta, tau) + x2 alpha_r,2(delta, tau),
  delta = rho vr(x), tau = Tr(x)/T;
- one molar gas constant for every phase, R = 8.3144598 J/(mol K) (the
  constant the mixture saturation uses; the pair's publication takes
  8.314472: the difference scales every pressure by 1.5e-6 and moves no
  temperature or density).

Saturation: at a temperature T, the bubble point of the mixture (liquid of
the overall composition z, incipient vapour w) solves p(rho_L, T, z) =
p(rho_V, T, w) and ln(x_i rho) + d(n alpha_r)/dn_i equal in both phases for
both constituents (the dew point swaps the roles); Newton with central
differences.  Critical point: the criticality conditions of Heidemann and
Khalil (AIChE J. 26 (1980) 769) on psi(N) = sum N_i ln N_i + n alpha_r, as
tools/twophase/mix_r32_r125_critical.py.

Mole fractions from the mass fractions and the published molar masses.

Prints the values that test_tpf_n2_c3h8_envelope.cpp holds (CTest
mix_n2_c3h8_check re-runs it and looks them up there; about half a minute):

    python3 tools/twophase/mix_n2_c3h8.py
"""
import json
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sat_maxwell as sm  # noqa: E402

mp.mp.dps = 30
R = mp.mpf("8.3144598")
FILES = ("Nitrogen", "n-Propane")
MIXTURES = os.path.join(os.path.dirname(sm.DATA), "mixtures")


class Mixture:
    def __init__(self):
        self.terms, self.Tc, self.vc, self.M = [], [], [], []
        for name in FILES:
            eos = sm.load(name)["EOS"][0]
            red = eos["STATES"]["reducing"]
            self.terms.append(sm.residual_terms(eos))
            self.Tc.append(mp.mpf(red["T"]))
            self.vc.append(1 / mp.mpf(red["rhomolar"]))
            self.M.append(mp.mpf(eos["molar_mass"]))
        with open(os.path.join(MIXTURES, "mixture_binary_pairs.json"), encoding="utf-8") as f:
            (p,) = [p for p in json.load(f) if {p["CAS1"], p["CAS2"]} == {"7727-37-9", "74-98-6"}]
        assert p["CAS1"] == "7727-37-9" and float(p["F"]) == 0
        self.bT, self.gT = mp.mpf(p["betaT"]), mp.mpf(p["gammaT"])
        self.bv, self.gv = mp.mpf(p["betaV"]), mp.mpf(p["gammaV"])
        self.T12 = mp.sqrt(self.Tc[0] * self.Tc[1])
        self.v12 = (mp.cbrt(self.vc[0]) + mp.cbrt(self.vc[1])) ** 3 / 8

    def reducing(self, x):
        a, b = x
        Tr = a * a * self.Tc[0] + b * b * self.Tc[1] + \
            2 * a * b * self.bT * self.gT * (a + b) / (self.bT ** 2 * a + b) * self.T12
        vr = a * a * self.vc[0] + b * b * self.vc[1] + \
            2 * a * b * self.bv * self.gv * (a + b) / (self.bv ** 2 * a + b) * self.v12
        return Tr, vr

    def alphar(self, delta, tau, x):
        return x[0] * sm.alphar(self.terms[0], delta, tau) + x[1] * sm.alphar(self.terms[1], delta, tau)

    def pressure(self, rho, T, x):
        Tr, vr = self.reducing(x)
        delta, tau = rho * vr, Tr / T
        h = mp.mpf("1e-12")
        dad = (self.alphar(delta + h, tau, x) - self.alphar(delta - h, tau, x)) / (2 * h)
        return rho * R * T * (1 + delta * dad)

    def psi(self, T, V, N):
        """A/(R T) at fixed T and V, less the terms linear in N."""
        n = mp.fsum(N)
        x = [v / n for v in N]
        Tr, vr = self.reducing(x)
        return mp.fsum(v * mp.log(v) for v in N) + n * self.alphar(n / V * vr, Tr / T, x)

    def ln_fugacity(self, rho, T, x):
        """ln(x_i rho) + d(n alpha_r)/dn_i at constant T and V (ln f_i less ln(R T))."""
        V = 1 / rho

        def n_alphar(nv):
            n = mp.fsum(nv)
            xs = [v / n for v in nv]
            Tr, vr = self.reducing(xs)
            return n * self.alphar(n / V * vr, Tr / T, xs)

        h = mp.mpf("1e-12")
        out = []
        for i in range(2):
            up = [v + (h if k == i else 0) for k, v in enumerate(x)]
            dn = [v - (h if k == i else 0) for k, v in enumerate(x)]
            out.append(mp.log(x[i] * rho) + (n_alphar(up) - n_alphar(dn)) / (2 * h))
        return out

    def mole_fractions(self, w):
        w = mp.mpf(w)
        a, b = w / self.M[0], (1 - w) / self.M[1]
        return [a / (a + b), b / (a + b)]

    def molar_mass(self, x):
        return x[0] * self.M[0] + x[1] * self.M[1]


def newton(f, x0, tol=mp.mpf("1e-15")):
    """Newton with a central-difference Jacobian, steps limited to 0.05."""
    x = mp.matrix([mp.mpf(v) for v in x0])
    h = mp.mpf("1e-12")
    for _ in range(200):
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
        big = max(abs(v) for v in step)
        if big > mp.mpf("0.05"):  # damped far from the root (liquid densities move little)
            step *= mp.mpf("0.05") / big
        x += step
        if mp.norm(step) < tol:
            return x
    raise ValueError("no convergence")


def saturation_at_T(mix, z, T, bubble, Dpar, Dinc, w1):
    """Bubble (z liquid) or dew (z vapour) point at T from start densities
    (mol/m3) and the incipient nitrogen fraction: p (Pa), Dpar, Dinc, w1."""
    T = mp.mpf(T)

    def eqs(u):
        Dp, Di, w = mp.exp(u[0]), mp.exp(u[1]), [u[2], 1 - u[2]]
        fp, fi = mix.ln_fugacity(Dp, T, z), mix.ln_fugacity(Di, T, w)
        pp, pi = mix.pressure(Dp, T, z), mix.pressure(Di, T, w)
        return [pp / pi - 1, fp[0] - fi[0], fp[1] - fi[1]]

    u = newton(eqs, [mp.log(Dpar), mp.log(Dinc), w1])
    Dp, Di = mp.exp(u[0]), mp.exp(u[1])
    return mix.pressure(Dp, T, z), Dp, Di, u[2]


def critical(mix, z, T0, V0):
    def conditions(T, V):
        f = lambda a, b: mix.psi(T, V, [a, b])  # noqa: E731
        q11 = mp.diff(f, (z[0], z[1]), (2, 0))
        q22 = mp.diff(f, (z[0], z[1]), (0, 2))
        q12 = mp.diff(f, (z[0], z[1]), (1, 1))
        values, vectors = mp.eigsy(mp.matrix([[q11, q12], [q12, q22]]))
        k = 0 if abs(values[0]) <= abs(values[1]) else 1
        u = [vectors[0, k], vectors[1, k]]
        if u[0] + u[1] < 0:
            u = [-u[0], -u[1]]
        cubic = mp.diff(lambda s: f(z[0] + s * u[0], z[1] + s * u[1]), 0, 3)
        return q11 * q22 - q12 * q12, cubic

    root = mp.findroot(lambda T, lnV: conditions(T, mp.exp(lnV)), (mp.mpf(T0), mp.log(V0)), tol=mp.mpf("1e-24"))
    T, V = root[0], mp.exp(root[1])
    return T, mix.pressure(1 / V, T, z), 1 / V


def saturation_at_p(mix, z, p, Dpar, Dinc, w1, T0):
    """Bubble or dew point at p (Pa) from start values: T, Dpar, Dinc, w1."""
    p = mp.mpf(p)

    def eqs(u):
        T, Dp, Di, w = mp.exp(u[0]), mp.exp(u[1]), mp.exp(u[2]), [u[3], 1 - u[3]]
        fp, fi = mix.ln_fugacity(Dp, T, z), mix.ln_fugacity(Di, T, w)
        return [mix.pressure(Dp, T, z) / p - 1, mix.pressure(Di, T, w) / p - 1, fp[0] - fi[0], fp[1] - fi[1]]

    u = newton(eqs, [mp.log(T0), mp.log(Dpar), mp.log(Dinc), w1])
    return mp.exp(u[0]), mp.exp(u[1]), mp.exp(u[2]), u[3]


# Mass fractions of nitrogen whose curves the library builds: bubble and dew
# pressures at 250 and 340 K, the dew temperature at 2 MPa and the bubble
# temperature at a pressure of the row, the critical point.  Start values
# (parent and incipient densities in mol/m3, incipient nitrogen fraction,
# temperature) are rough readings of the envelope; the roots do not depend
# on them.
TEMPERATURES = (250, 340)  # K
DEW_PRESSURE = 2000000  # Pa
BUILT = [
    # share, bubble pressure (Pa), starts: bubble 250 K, dew 250 K, bubble 340 K, dew 340 K, dew at 2 MPa,
    # bubble at the row's pressure
    ("0.01", 2000000, ((12700, 515, 0.756), (114, 12662, 7.3e-5), (9300, 1500, 0.135), (1350, 9350, 0.0017),
                       (930, 10100, 0.001, 325), (10700, 938, 0.285, 311))),
    ("0.045", 4500000, ((12950, 1940, 0.91), (125, 12660, 3.4e-4), (9400, 2380, 0.38), (1450, 9300, 0.008),
                        (910, 10250, 0.004, 322), (10600, 2000, 0.56, 318))),
    ("0.05", 4500000, ((12950, 2140, 0.91), (125, 12660, 3.8e-4), (9400, 2520, 0.39), (1450, 9300, 0.009),
                       (910, 10250, 0.0045, 322), (10900, 2100, 0.62, 312))),
]
# Mass fractions whose curves the library refuses: points of the bubble
# branch (parent liquid) in the order of the branch (start values as above).
# At 10 % the bubble pressure falls, then rises again as the temperature
# falls; at 50 % it rises with falling temperature, and beyond a lowest
# temperature the branch (a liquid-liquid boundary by then) turns back to
# higher temperatures at still higher pressures: two points at 200 K.
REFUSED = {
    "0.1": ((340, 9100, 3770, 0.47), (299, 11500, 3578, 0.77), (224, 14100, 4808, 0.97)),
    "0.5": ((300, 10500, 11000, 0.56), (250, 14700, 14200, 0.737), (200, 18400, 19040, 0.715),
            (200, 21400, 22800, 0.72)),
}


def built_rows(mix):
    rows = []
    T, V = mix.Tc[1], mix.vc[1]
    for share, p_bubble, starts in BUILT:
        z = mix.mole_fractions(share)
        row = [share]
        for k, Tk in enumerate(TEMPERATURES):
            for j, bubble in enumerate((True, False)):
                row.append(saturation_at_T(mix, z, Tk, bubble, *starts[2 * k + j])[0])
        row.append(saturation_at_p(mix, z, DEW_PRESSURE, *starts[4])[0])
        row += [mp.mpf(p_bubble), saturation_at_p(mix, z, p_bubble, *starts[5])[0]]
        T, p, D = critical(mix, z, T, V)
        V = 1 / D
        row += [T, p, D * mix.molar_mass(z)]
        rows.append(row)
    return rows


def refused_rows(mix):
    rows = []
    for share, points in REFUSED.items():
        z = mix.mole_fractions(share)
        rows.append([share] + [v for Tk, D, Di, w in points
                               for v in (mp.mpf(Tk), saturation_at_T(mix, z, Tk, True, D, Di, w)[0])])
    return rows


def g(x):
    return mp.nstr(x, 12, min_fixed=1, max_fixed=0)


if __name__ == "__main__":
    mix = Mixture()
    print("// N2 mass fraction; bubble, dew pressure (Pa) at 250 K and at 340 K; dew temperature (K) at 2 MPa;")
    print("// pressure (Pa), bubble temperature (K) there; critical temperature (K), pressure (Pa), density (kg/m3)")
    for row in built_rows(mix):
        print("{" + ", ".join([row[0]] + [g(v) for v in row[1:]]) + "},")
    print("// N2 mass fraction; (temperature (K), bubble pressure (Pa)) along the bubble branch")
    for row in refused_rows(mix):
        print("{" + ", ".join([row[0]] + [g(v) for v in row[1:]]) + "},")
