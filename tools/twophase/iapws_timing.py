#!/usr/bin/python3
"""Calls per second of python3-iapws (Debian) for water: IAPWS-95 states and
the IAPWS-2008 viscosity and IAPWS-2011 thermal conductivity, at a fixed
point and along a density sweep, to set beside the two-phase library's
benchmarks (tools/twophase/bench_beside_iapws.sh).

Prints one line per timing: name, calls per second, what one call does.
With --beside, given the JSON output of Google Benchmark programs, prints the
library's calls per second (items_per_second) and the python timings of the
same kind of call side by side.
"""
import argparse
import json
import sys
import time

import iapws
from iapws import _iapws

T_FIXED, RHO_FIXED = 500.0, 838.025  # K, kg/m3: a compressed-liquid state
T_SWEEP = 600.0                      # K, as the library's water transport benchmark
TC, RHOC = 647.096, 322.0            # IAPWS-95 reducing temperature and density


def sweep():
    """Densities 1 to 1000 kg/m3 in steps of 0.5, over and over."""
    rho = 1.0
    while True:
        yield rho
        rho = rho + 0.5 if rho < 1000.0 else 1.0


def rate(call, seconds):
    """Calls per second of call() over at least `seconds` of wall time."""
    call()  # warm-up
    n, start = 0, time.perf_counter()
    while True:
        for _ in range(50):
            call()
        n += 50
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return n / elapsed


def timings(seconds):
    water = iapws.IAPWS95(T=T_FIXED, rho=RHO_FIXED)
    rhos = sweep()
    cases = [
        ("IAPWS95 object, fixed (T, rho)",
         "iapws.IAPWS95(T, rho): every property, transport included",
         lambda: iapws.IAPWS95(T=T_FIXED, rho=RHO_FIXED)),
        ("IAPWS95 object, density sweep",
         "iapws.IAPWS95(T, rho) at 600 K, rho 1..1000 kg/m3",
         lambda: iapws.IAPWS95(T=T_SWEEP, rho=next(rhos))),
        ("IAPWS95 Helmholtz state, fixed (T, rho)",
         "IAPWS95._Helmholtz(rho, T): p, s, h, cv and derivatives",
         lambda: water._Helmholtz(RHO_FIXED, T_FIXED)),
        ("IAPWS95 Helmholtz state, density sweep",
         "IAPWS95._Helmholtz(rho, T) at 600 K, rho 1..1000 kg/m3",
         lambda: water._Helmholtz(next(rhos), T_SWEEP)),
        ("IAPWS95 phi_r with derivatives",
         "IAPWS95._phir(tau, delta): residual part and six derivatives",
         lambda: water._phir(TC / T_FIXED, RHO_FIXED / RHOC)),
        ("IAPWS 2008/2011 viscosity + conductivity, density sweep",
         "_Viscosity(rho, T) + _ThCond(rho, T) at 600 K, rho 1..1000 kg/m3",
         lambda: (lambda r: _iapws._Viscosity(r, T_SWEEP) + _iapws._ThCond(r, T_SWEEP))(next(rhos))),
    ]
    return [(name, rate(call, seconds), what) for name, what, call in cases]


# Library benchmark -> the python timing of the same kind of call ("" for
# none).  The library's Helmholtz benchmarks run on R134A (21 terms; no
# water set is transcribed), IAPWS-95 has 56 terms; at a fixed point the
# library answers from its memo.  The library's water transport has no
# critical term, IAPWS-2011's conductivity has one.
PAIRS = [
    ("AlphaAllDerivatives/fast:1", "alpha_r and 9 derivatives, R134A, fast path",
     "IAPWS95 phi_r with derivatives"),
    ("AlphaAllDerivatives/fast:0", "alpha_r and 9 derivatives, R134A, general path",
     "IAPWS95 phi_r with derivatives"),
    ("HelmholtzState/delta_sweep:0", "p, dp/dv, d2p/dv2, u, s, R134A, fixed point (memo)",
     "IAPWS95 Helmholtz state, fixed (T, rho)"),
    ("HelmholtzState/delta_sweep:1", "p, dp/dv, d2p/dv2, u, s, R134A, density sweep",
     "IAPWS95 Helmholtz state, density sweep"),
    ("PengRobinsonPressure", "Peng-Robinson p(rho, T), density sweep", ""),
    ("MbwrPressure", "MBWR p(rho, T), density sweep", ""),
    ("Water", "water mu + lambda (own forms), 600 K, rho sweep",
     "IAPWS 2008/2011 viscosity + conductivity, density sweep"),
]


def beside(files, results):
    ours = {}
    for name in files:
        with open(name) as f:
            for b in json.load(f)["benchmarks"]:
                if "items_per_second" in b:
                    ours[b["name"]] = b["items_per_second"]
    theirs = {name: r for name, r, _ in results}
    print("%-50s %14s   %-56s %12s %9s" % ("library call", "calls/s", "python3-iapws " + iapws.__version__,
                                           "calls/s", "ratio"))
    for bench, what, peer in PAIRS:
        mine = ours.get(bench)
        other = theirs.get(peer) if peer else None
        ratio = "%9.0f" % (mine / other) if mine and other else "%9s" % "-"
        print("%-50s %14s   %-56s %12s %s" % (what, "%.0f" % mine if mine else "not run", peer or "-",
                                              "%.0f" % other if other else "-", ratio))
    for name, r, _ in results:
        if name not in {peer for _, _, peer in PAIRS}:
            print("%-50s %14s   %-56s %12.0f %9s" % ("-", "-", name, r, "-"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=1.0, help="wall time per timing (default 1 s)")
    parser.add_argument("--beside", nargs="+", metavar="BENCH_JSON",
                        help="Google Benchmark JSON files to print side by side with the timings")
    args = parser.parse_args()
    results = timings(args.seconds)
    if args.beside:
        beside(args.beside, results)
        return
    print("python3-iapws %s, Python %s" % (iapws.__version__, sys.version.split()[0]))
    for name, r, what in results:
        print("%-58s %12.0f /s   %s" % (name, r, what))


if __name__ == "__main__":
    main()
