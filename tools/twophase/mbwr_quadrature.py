#!/usr/bin/env python3
"""Residual MBWR quantities of a synthetic coefficient record by quadrature.

The record (b1..b3 of the R134A row, the rest made up for the test; gamma
density 5.0308 mol/L, R 8.314471, M 102.032) is evaluated with mpmath: the
density integrals of the residual Helmholtz energy, internal energy, entropy
and heat capacity are taken by numerical quadrature of the pressure equation,
independently of the closed-form exponential integrals of the library.
Prints the values frozen in test_tpf_eos_mbwr.
"""
import mpmath as mp

mp.mp.dps = 30
B = [0.0965209362217, -4.01824768889, 39.5239532858, -1.3e3, 1.5e5, -2.3e-4, 0.26, -1.9e1, 1.8e3, 8.5e-6,
     3.4e-3, -1.3, 4.6e-5, -2.5e-3, 1.5, 1.4e-4, -2.0e-6, 3.3e-4, -4.7e-6, -1.3e5, -9.2e6, -3.6e3, 9.8e8,
     -2.3e1, -5.0e4, -3.3e-1, 4.8e1, -8.0e-4, 2.2, -1.6e-5, 6.8e-4, -1.4e-2]
R, M, RG = mp.mpf("8.314471"), mp.mpf("102.032"), mp.mpf("5.0308")
b = [None] + [mp.mpf(x) for x in B]


def P(r, T):
    g = -1 / RG**2
    a = {2: b[1] * T + b[2] * mp.sqrt(T) + b[3] + b[4] / T + b[5] / T**2,
         3: b[6] * T + b[7] + b[8] / T + b[9] / T**2, 4: b[10] * T + b[11] + b[12] / T, 5: b[13],
         6: b[14] / T + b[15] / T**2, 7: b[16] / T, 8: b[17] / T + b[18] / T**2, 9: b[19] / T**2}
    c = [b[20] / T**2 + b[21] / T**3, b[22] / T**2 + b[23] / T**4, b[24] / T**2 + b[25] / T**3,
         b[26] / T**2 + b[27] / T**4, b[28] / T**2 + b[29] / T**3, b[30] / T**2 + b[31] / T**3 + b[32] / T**4]
    return (r * R * T / 100 + sum(a[n] * r**n for n in a)
            + mp.exp(g * r**2) * sum(c[k] * r**(2 * k + 3) for k in range(6)))


for r, T in ((0.5, 300.0), (5.0, 374.0), (12.0, 250.0)):
    r, T = mp.mpf(r), mp.mpf(T)
    s = 1e5 / M
    F = s * mp.quad(lambda x: (P(x, T) - x * R * T / 100) / x**2, [0, r])
    u = s * mp.quad(lambda x: (P(x, T) - T * mp.diff(lambda t: P(x, t), T)) / x**2, [0, r])
    en = -s * mp.quad(lambda x: (mp.diff(lambda t: P(x, t), T) - x * R / 100) / x**2, [0, r])
    cv = -s * T * mp.quad(lambda x: mp.diff(lambda t: P(x, t), T, 2) / x**2, [0, r])
    print("{%s, %s, %s, %s, %s, %s}," % (mp.nstr(r, 6), mp.nstr(T, 6), mp.nstr(F, 17), mp.nstr(u, 17),
                                         mp.nstr(en, 17), mp.nstr(cv, 17)))
