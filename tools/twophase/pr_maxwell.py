#!/usr/bin/env python3
"""Maxwell states of the Peng-Robinson equation for R134A, with mpmath.

Constants from the given row (Tc 374.21 K, pc 4059.28 kPa, M 102.032 g/mol,
omega 0.32684, R 8.314472, shift 0.001032 dm3/mol).  Solves equal pressure and
equal area in the translated volume at each temperature and prints psat and
the saturated densities, the values frozen in test_tpf_eos_peng_robinson.
"""
import mpmath as mp

mp.mp.dps = 40
M = mp.mpf("102.032")
Rs = mp.mpf("8.314472") / (M * mp.mpf("0.001"))
Tc, pc, w = mp.mpf("374.21"), mp.mpf("4059.28e3"), mp.mpf("0.32684")
a = mp.mpf("0.45724") * Rs**2 * Tc**2 / pc
b = mp.mpf("0.0778") * Rs * Tc / pc
c = mp.mpf("0.001032") / M
k = mp.mpf("0.37464") + mp.mpf("1.54226") * w - mp.mpf("0.26992") * w**2


def p(vp, T):
    al = (1 + k * (1 - mp.sqrt(T / Tc)))**2
    return Rs * T / (vp - b) - a * al / (vp**2 + 2 * b * vp - b**2)


def area(v1, v2, T):
    return mp.quad(lambda v: p(v, T), [v1, v2])


print("Rs a b c kappa", Rs, a, b, c, k)
print("p(20, 300)", p(1 / mp.mpf(20) + c, 300))
for T, rl, rv in ((273.15, 1291.9, 14.17), (300, 1181.4, 33.54), (350, 861.3, 140.5)):
    T = mp.mpf(T)

    def eqs(vl, vv):
        return [p(vl, T) - p(vv, T), area(vl, vv, T) - p(vl, T) * (vv - vl)]

    vl, vv = mp.findroot(eqs, (1 / mp.mpf(rl) + c, 1 / mp.mpf(rv) + c))
    print(T, mp.nstr(p(vl, T), 20), mp.nstr(1 / (vl - c), 20), mp.nstr(1 / (vv - c), 20))
