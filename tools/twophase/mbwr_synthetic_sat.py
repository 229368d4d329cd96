#!/usr/bin/env python3
"""Critical point and Maxwell states of the synthetic MBWR record of the tests, with mpmath.

The record keeps four terms of the 32: b1 = R' beta, b3 = -alpha, b6 = R' beta^2,
b10 = R' beta^3 (R' = R/100 in L bar/(mol K)), the first terms of the virial
series of a van der Waals fluid, so that
    p [bar] = rho R' T (1 + beta rho + beta^2 rho^2 + beta^3 rho^3) - alpha rho^2
with rho in mol/L.  Prints the critical point (dp/drho = d2p/drho2 = 0) and
the coexistence states (equal pressure, equal area in v) at the test
temperatures, in Pa, K and kg/m3.
"""
import mpmath as mp

mp.mp.dps = 40
R = mp.mpf("8.314471") / 100
M = mp.mpf("102.032")
beta, alpha = mp.mpf("0.07"), mp.mpf("6.9")


def p(r, T):
    return r * R * T * (1 + beta * r + beta**2 * r**2 + beta**3 * r**3) - alpha * r**2


def dp(r, T):
    return mp.diff(lambda x: p(x, T), r)


def d2p(r, T):
    return mp.diff(lambda x: p(x, T), r, 2)


rc, Tc = mp.findroot(lambda r, T: [dp(r, T), d2p(r, T)], (mp.mpf(4), mp.mpf(330)))
print("critical T", mp.nstr(Tc, 20), "rho", mp.nstr(rc * M, 20), "p", mp.nstr(p(rc, Tc) * 1e5, 20))


def coexistence(T, rl, rv):
    # equal pressure; equal area: int_vl^vv p dv = p (vv - vl), v = 1/rho
    def F(r):  # antiderivative of p / rho^2 in rho
        return R * T * (mp.log(r) + beta * r + beta**2 * r**2 / 2 + beta**3 * r**3 / 3) - alpha * r

    def eqs(a, b):
        return [p(a, T) - p(b, T), F(a) - F(b) - p(a, T) * (1 / b - 1 / a)]
    a, b = mp.findroot(eqs, (rl, rv), tol=mp.mpf(10)**-30)
    return a, b


# March down from near the critical point, each solution starting the next.
rl, rv = rc * mp.mpf("1.5"), rc * mp.mpf("0.5")
T = Tc - mp.mpf("8")
for target in (350, 300, 250):
    while T > target:
        T = max(T - 2, mp.mpf(target))
        rl, rv = coexistence(T, rl, rv)
    print(T, "psat", mp.nstr(p(rl, T) * 1e5, 20), "rhoL", mp.nstr(rl * M, 20), "rhoV", mp.nstr(rv * M, 20))
