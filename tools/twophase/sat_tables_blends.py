#!/usr/bin/env python3
"""Saturation tables of the pseudo-pure blends R404A, R407C, R410A and R507A,
derived from their published ancillary equations and equations of state.

Source: the published fluid-data files R404A.json, R407C.json, R410A.json and
R507A.json (pseudo-pure formulations of Lemmon, Int. J. Thermophys. 24 (2003)
991), their `ANCILLARIES`:
  bubble pressure  pL  = pc exp(Tc/T sum n_i theta^t_i)
  dew pressure     pV  = pc exp(Tc/T sum n_i theta^t_i)
with theta = 1 - T/Tc, Tc and pc the ancillary's `T_r` and `reducing_value`.
The files' density ancillaries are fits of the files' own (R410A's liquid one
is not monotonic below 205 K), so the saturated densities are those of the
published equation of state of the same formulation (`EOS[0].alphar`, power
terms n, t, d, l; `STATES.reducing`, `gas_constant`, `molar_mass`) at the
ancillary pressure: the liquid root is the highest density at which the
isotherm crosses the pressure, found by a downward scan in steps of 0.001 in
delta from delta = 4, the vapour root the lowest, found by an upward scan
(factor 1.01 from delta = 1e-7); both are then bisected 80 times.

Temperature table: the blend's row count n, T = 200 + s i K (i = 0..n-1), the
step s being (Tc - 200)/(n - 1) rounded down to 0.01 K, so that the last row
lies just below Tc:  T, bubble pressure, dew pressure, liquid density, vapour
density.
Pressure table: the blend's row count, p geometric from the higher of the two
ancillary pressures at 200 K (rounded up to 1 kPa, so that both temperatures
stay inside the ancillaries' range) to pc rounded down to 10 kPa:  p, bubble
temperature, dew temperature, liquid density at the bubble temperature,
vapour density at the dew temperature.  Temperatures at p solve the pressure
ancillaries by bisection on [100 K, Tc] (60 halvings); below pc each has one
root there (R404A's and R407C's bubble ancillaries exceed pc only in the last
tenth of a kelvin below Tc).

Usage: sat_tables_blends.py R404A.h R407C.h R410A.h R507A.h         writes the headers
       sat_tables_blends.py --check R404A.h R407C.h R410A.h R507A.h  exits 1 when one differs
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_files  # noqa: E402
from sat_maxwell import DATA  # noqa: E402

# (file, rows of the temperature table, rows of the pressure table)
BLENDS = [("R404A", 47, 56), ("R407C", 81, 142), ("R410A", 61, 488), ("R507A", 61, 61)]


class Blend:
    def __init__(self, name):
        with open(os.path.join(DATA, name + ".json"), encoding="utf-8") as f:
            d = json.load(f)
        eos = d["EOS"][0]
        (terms,) = eos["alphar"]
        assert terms["type"] == "ResidualHelmholtzPower"
        self.terms = list(zip(terms["n"], terms["t"], terms["d"], terms["l"]))
        red = eos["STATES"]["reducing"]
        self.t_red, self.rho_red = red["T"], red["rhomolar"]
        self.R, self.M = eos["gas_constant"], eos["molar_mass"]
        anc = d["ANCILLARIES"]
        self.anc = {k: (anc[k]["n"], anc[k]["t"], anc[k]["T_r"], anc[k]["reducing_value"]) for k in ("pL", "pV")}
        assert all(anc[k]["using_tau_r"] for k in ("pL", "pV"))
        self.tc, self.pc = self.anc["pL"][2], self.anc["pL"][3]
        assert self.anc["pV"][2:] == (self.tc, self.pc)

    def p_anc(self, key, T):
        n, t, tc, pc = self.anc[key]
        th = 1.0 - T / tc
        return pc * math.exp(tc / T * sum(a * th**b for a, b in zip(n, t)))

    def pressure(self, delta, T):
        """p of the equation of state at reduced density delta (Pa)."""
        tau = self.t_red / T
        s = 0.0
        for n, t, d, l in self.terms:
            e = math.exp(-delta**l) if l else 1.0
            s += n * tau**t * delta**d * e * (d - (l * delta**l if l else 0.0))
        return delta * self.rho_red * self.R * T * (1.0 + s)

    def bisect(self, T, p, lo, hi):
        # pressure(lo) and pressure(hi) lie on either side of p
        flo = self.pressure(lo, T) - p
        for _ in range(80):
            mid = 0.5 * (lo + hi)
            fm = self.pressure(mid, T) - p
            if (fm < 0.0) == (flo < 0.0):
                lo, flo = mid, fm
            else:
                hi = mid
        return 0.5 * (lo + hi) * self.rho_red * self.M

    def rho_liq(self, T, p):
        d = 4.0
        while self.pressure(d - 0.001, T) > p:
            d -= 0.001
        return self.bisect(T, p, d - 0.001, d)

    def rho_vap(self, T, p):
        d = 1e-7
        while self.pressure(d * 1.01, T) < p:
            d *= 1.01
        return self.bisect(T, p, d, d * 1.01)

    def t_at(self, key, p):
        lo, hi = 100.0, self.tc
        for _ in range(60):
            mid = 0.5 * (lo + hi)
            if self.p_anc(key, mid) < p:
                lo = mid
            else:
                hi = mid
        return 0.5 * (lo + hi)

    def tables(self, n_t, n_p):
        step = math.floor(100.0 * (self.tc - 200.0) / (n_t - 1)) / 100.0
        t_rows = []
        for i in range(n_t):
            T = 200.0 + step * i
            pb, pd = self.p_anc("pL", T), self.p_anc("pV", T)
            t_rows.append((T, pb, pd, self.rho_liq(T, pb), self.rho_vap(T, pd)))
        p0 = math.ceil(max(self.p_anc("pL", 200.0), self.p_anc("pV", 200.0)) / 1000.0) * 1000.0
        p1 = math.floor(self.pc / 1e4) * 1e4
        p_rows = []
        for i in range(n_p):
            p = p0 * (p1 / p0) ** (i / (n_p - 1))
            tb, td = self.t_at("pL", p), self.t_at("pV", p)
            p_rows.append((p, tb, td, self.rho_liq(tb, p), self.rho_vap(td, p)))
        return t_rows, p_rows


def header(name, n_t, n_p):
    t_rows, p_rows = Blend(name).tables(n_t, n_p)
    c = name[:-1] + name[-1].lower()
    out = ["// Generated by tools/twophase/sat_tables_blends.py: derived from the %s" % name,
           "// ancillary equations (see the script).  Do not edit.",
           "#pragma once", ""]
    for table, rows in (("data_%s_t" % c, t_rows), ("data_%s_p" % c, p_rows)):
        out.append("const double %s[%d][5] = {" % (table, len(rows)))
        for r in rows:
            out.append("    {" + ", ".join("%.17g" % v for v in r) + "},")
        out.append("};")
        out.append("")
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(generated_files.main(__doc__, [lambda b=b: header(*b) for b in BLENDS]))
