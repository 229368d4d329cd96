#!/usr/bin/python3
"""Reference solutions of the integrator test problems.

Writes reference_values.h beside this script: for each problem of
tests/solvers/common/problems.h the solution at a few times.  Linear problems
come from the matrix exponential (scipy.linalg.expm), the bouncing ball from
its closed form, the others from scipy's Radau at rtol 1e-13 (atol 1e-13 times
the problem's scale).  Where the standard stiff test set publishes a value at
the end of the span, it is checked here and the agreement written into the
header's comments.

Run with Debian's python3-scipy: /usr/bin/python3 tests/reference/generate_references.py
CI reads only the committed header.
"""
import math
import os
import sys

import numpy as np
import scipy
from scipy.integrate import solve_ivp
from scipy.linalg import expm

G = 9.81


def robertson(t, y):
    return [-0.04 * y[0] + 1e4 * y[1] * y[2],
            0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] ** 2,
            3e7 * y[1] ** 2]


def vdpol(t, y):
    return [y[1], ((1 - y[0] ** 2) * y[1] - y[0]) / 1e-6]


def vdp1000(t, y):
    return [y[1], 1000.0 * (1 - y[0] ** 2) * y[1] - y[0]]


def hires(t, y):
    return [-1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007,
            1.71 * y[0] - 8.75 * y[1],
            -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4],
            8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3],
            -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6],
            -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6],
            280.0 * y[5] * y[7] - 1.81 * y[6],
            -280.0 * y[5] * y[7] + 1.81 * y[6]]


def pendulum_lambda(y):
    return (y[2] ** 2 + y[3] ** 2 - G * y[1]) / (y[0] ** 2 + y[1] ** 2)


def pendulum(t, y):
    lam = pendulum_lambda(y)
    return [y[2], y[3], -lam * y[0], -lam * y[1] - G]


BRUSS_N = 32


def brusselator(t, y):
    n, c = BRUSS_N, (1.0 / 50.0) * (BRUSS_N + 1) ** 2
    u, v = y[0::2], y[1::2]
    ul = np.concatenate(([1.0], u[:-1]))
    ur = np.concatenate((u[1:], [1.0]))
    vl = np.concatenate(([3.0], v[:-1]))
    vr = np.concatenate((v[1:], [3.0]))
    f = np.empty(2 * n)
    f[0::2] = 1 + u * u * v - 4 * u + c * (ul - 2 * u + ur)
    f[1::2] = 3 * u - u * u * v + c * (vl - 2 * v + vr)
    return f


def radau(f, y0, t1, times, atol):
    sol = solve_ivp(f, (0.0, t1), y0, method="Radau", t_eval=times, rtol=1e-13, atol=atol, dense_output=False)
    if not sol.success:
        raise SystemExit("Radau failed: " + sol.message)
    return [list(sol.y[:, k]) for k in range(len(times))]


def linear(a, y0, times):
    return [list(expm(np.asarray(a) * t) @ np.asarray(y0)) for t in times]


def heat_matrix(n):
    dx = 1.0 / (n + 1)
    a = np.zeros((n, n))
    for i in range(n):
        a[i, i] = -2.0 / dx ** 2
        if i > 0:
            a[i, i - 1] = 1.0 / dx ** 2
        if i < n - 1:
            a[i, i + 1] = 1.0 / dx ** 2
    return a


def ball(t):
    g, e, h, v, t0 = G, 0.8, 1.0, 0.0, 0.0
    for _ in range(1000):
        land = t0 + (v + math.sqrt(v * v + 2 * g * h)) / g
        if t < land:
            break
        v = e * g * (land - t0) - e * v
        h, t0 = 0.0, land
    s = t - t0
    return [h + v * s - 0.5 * g * s * s, v - g * s]


# Published end values of the stiff test set (Hairer and Wanner; the test set
# for IVP solvers), checked against the Radau results below.
PUBLISHED = {
    "robertson": (40.0, [0.7158270687193267, 9.185534764557338e-06, 0.2841637457452589]),
    "vdpol": (2.0, [1.706167732170483, -0.8928097010248125]),
    "hires": (321.8122, [0.7371312573325668e-3, 0.1442485726316185e-3, 0.5888729740967575e-4,
                         0.1175651343283149e-2, 0.2386356198831331e-2, 0.6238968252742796e-2,
                         0.2849998395185769e-2, 0.2850001604814231e-2]),
}


def main():
    problems = []
    lam_times = [0.5, 1.0]
    problems.append(("lambda", "expm", lam_times, linear([[-1.0]], [1.0], lam_times)))
    osc_times = [math.pi / 2, math.pi, 2 * math.pi]
    problems.append(("oscillator", "expm", osc_times, linear([[0.0, 1.0], [-1.0, 0.0]], [1.0, 0.0], osc_times)))
    rob_times = [0.4, 4.0, 40.0]
    problems.append(("robertson", "Radau", rob_times, radau(robertson, [1.0, 0.0, 0.0], 40.0, rob_times, 1e-20)))
    vdp_times = [0.5, 1.0, 1.5, 2.0]
    problems.append(("vdpol", "Radau", vdp_times, radau(vdpol, [2.0, 0.0], 2.0, vdp_times, 1e-13)))
    mu_times = [1000.0, 2000.0, 3000.0]
    problems.append(("vdp1000", "Radau", mu_times, radau(vdp1000, [2.0, 0.0], 3000.0, mu_times, 1e-13)))
    hires_times = [1.0, 10.0, 100.0, 321.8122]
    y0 = [1.0, 0, 0, 0, 0, 0, 0, 0.0057]
    problems.append(("hires", "Radau", hires_times, radau(hires, y0, 321.8122, hires_times, 1e-17)))
    pend_times = [0.25, 0.5, 0.75, 1.0]
    pend = radau(pendulum, [1.0, 0.0, 0.0, 0.0], 1.0, pend_times, 1e-13)
    problems.append(("pendulum", "Radau (ODE form, multiplier from the constraint)", pend_times,
                     [p + [pendulum_lambda(p)] for p in pend]))
    ball_times = [0.3, 1.0, 2.0]
    problems.append(("ball", "closed form", ball_times, [ball(t) for t in ball_times]))
    heat_times = [0.05, 0.1]
    n = 20
    heat0 = [math.sin(math.pi * i / (n + 1)) for i in range(1, n + 1)]
    problems.append(("heat", "expm", heat_times, linear(heat_matrix(n), heat0, heat_times)))
    br_times = [2.5, 5.0, 7.5, 10.0]
    br0 = []
    for i in range(1, BRUSS_N + 1):
        br0 += [1 + math.sin(2 * math.pi * i / (BRUSS_N + 1)), 3.0]
    problems.append(("brusselator", "Radau", br_times, radau(brusselator, br0, 10.0, br_times, 1e-13)))

    checks = []
    for name, (t, published) in PUBLISHED.items():
        entry = next(p for p in problems if p[0] == name)
        got = entry[3][entry[2].index(t)]
        rel = max(abs(g - p) / max(abs(p), 1e-300) for g, p in zip(got, published))
        checks.append((name, t, rel))
        if rel > 1e-7:
            raise SystemExit("%s at %g differs from the published value by %.3g" % (name, t, rel))

    out = []
    out.append("// Reference solutions of the integrator test problems (tests/solvers/common/problems.h).")
    out.append("// Generated by tests/reference/generate_references.py with SciPy %s and NumPy %s;" %
               (scipy.__version__, np.__version__))
    out.append("// do not edit by hand.  Sources: expm for linear problems, the closed form for the ball,")
    out.append("// Radau at rtol 1e-13 for the others.  Agreement with the published end values of the")
    out.append("// stiff test set (largest relative difference):")
    for name, t, rel in checks:
        out.append("//   %s at t = %g: %.2e" % (name, t, rel))
    out.append("#pragma once")
    out.append("")
    out.append("#include <vector>")
    out.append("")
    out.append("namespace zelsolve {")
    out.append("")
    out.append("struct ReferencePoint {")
    out.append("    double t;")
    out.append("    std::vector<double> y;")
    out.append("};")
    out.append("struct ReferenceSolution {")
    out.append("    const char* name;")
    out.append("    const char* source;")
    out.append("    std::vector<ReferencePoint> points;")
    out.append("};")
    out.append("")
    out.append("inline const std::vector<ReferenceSolution>& References() {")
    out.append("    static const std::vector<ReferenceSolution> r = {")
    for name, source, times, values in problems:
        out.append('        {"%s", "%s", {' % (name, source))
        for t, y in zip(times, values):
            out.append("            {%r, {%s}}," % (float(t), ", ".join(repr(float(v)) for v in y)))
        out.append("        }},")
    out.append("    };")
    out.append("    return r;")
    out.append("}")
    out.append("")
    out.append("}  // namespace zelsolve")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference_values.h")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    for name, t, rel in checks:
        print("%s at %g: %.2e" % (name, t, rel))


if __name__ == "__main__":
    main()
