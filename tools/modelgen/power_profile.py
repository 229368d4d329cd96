#!/usr/bin/env python3
"""Writes the module power profile table (model/data/module_power.data): 3001
values in W at t = k/5 s, k = 0..3000, for an eight-cell 42 Ah module of about
30 V, from a fixed seed so that the file is reproducible.

The profile is a sequence of drive (positive) and regenerative (negative)
phases between six quiet phases of about 11.6 to 12 W, with these values held
exactly: 0 W at 0 s and at 600 s, 11.5980012349444 W at 0.2 s,
11.7373392892944 W at 599.8 s, the minimum -1008.5715653266 W at 34.6 s, the
maximum 2747.31533989657 W at 299.6 s, exactly 466 negative values and a mean
of 629.56 W to two decimals. Every statistic is checked before the file is
written.

Usage: power_profile.py [output file]
"""
import os
import random
import sys

N = 3001
SEED = 20170
FIRST, LAST = 11.5980012349444, 11.7373392892944
VMIN, KMIN = -1008.5715653266, 173       # 34.6 s
VMAX, KMAX = 2747.31533989657, 1498      # 299.6 s
NEGATIVE = 466
MEAN = 629.56
# Quiet phases, first and last sample index (t = k/5 s).
QUIET = [(1, 24), (202, 239), (638, 674), (2465, 2500), (2800, 2835), (2971, 2999)]


def fmt(v):
    return "%.15g" % v


def quiet_index(k):
    return any(a <= k <= b for a, b in QUIET)


def build():
    rng = random.Random(SEED)
    v = [0.0] * N
    for a, b in QUIET:
        for k in range(a, b + 1):
            v[k] = 11.6 + 0.4 * rng.random()
    # Active phases: segments of drive, cruise and regeneration with ramps between them.
    active = [k for k in range(1, N - 1) if not quiet_index(k)]
    k = 0
    level = 0.0
    while k < len(active):
        length = rng.randint(8, 40)
        kind = rng.random()
        if kind < 0.22:
            target = -rng.uniform(80.0, 850.0)
        elif kind < 0.35:
            target = rng.uniform(20.0, 150.0)
        else:
            target = rng.uniform(300.0, 1900.0)
        for j in range(length):
            if k + j >= len(active):
                break
            w = min(1.0, (j + 1) / 4.0)           # a one-second ramp into the new level
            x = level + (target - level) * w
            v[active[k + j]] = x * (1.0 + 0.03 * (rng.random() - 0.5))
        level = target
        k += length
    v[0] = v[N - 1] = 0.0
    v[1], v[N - 2] = FIRST, LAST
    fixed = {0, 1, N - 2, N - 1, KMIN, KMAX}
    free = [k for k in active if k not in fixed]
    for k in free:
        v[k] = min(max(v[k], VMIN + 50.0), VMAX - 50.0)
        if abs(v[k]) < 1.0:
            v[k] = 1.0
    v[KMIN], v[KMAX] = VMIN, VMAX
    # Exactly NEGATIVE negative values: turn the smallest ones over.
    neg = sorted((k for k in free if v[k] < 0), key=lambda k: -v[k])
    pos = sorted((k for k in free if v[k] > 0), key=lambda k: v[k])
    count = len(neg) + 1                        # the minimum is negative too
    while count > NEGATIVE:
        k = neg.pop(0)
        v[k] = -v[k]
        count -= 1
    while count < NEGATIVE:
        k = pos.pop(0)
        v[k] = -v[k]
        count += 1
    # The mean: scale the free positive values.
    for _ in range(50):
        positive = [k for k in free if v[k] > 0]
        rest = sum(v) - sum(v[k] for k in positive)
        f = (MEAN * N - rest) / sum(v[k] for k in positive)
        for k in positive:
            v[k] = min(v[k] * f, VMAX - 1.0)
        if abs(sum(float(fmt(x)) for x in v) / N - MEAN) < 1e-6:
            break
    return [float(fmt(x)) for x in v]


def check(v):
    """Every statistic of the profile; returns the list of failures."""
    bad = []
    if len(v) != N:
        bad.append(f"{len(v)} values")
    if v[0] != 0.0 or v[-1] != 0.0:
        bad.append("end values not 0")
    if v[1] != FIRST or v[-2] != LAST:
        bad.append("second or last-but-one value")
    if min(v) != VMIN or v.index(VMIN) != KMIN or list(v).count(VMIN) != 1:
        bad.append("minimum")
    if max(v) != VMAX or v.index(VMAX) != KMAX or list(v).count(VMAX) != 1:
        bad.append("maximum")
    if sum(1 for x in v if x < 0) != NEGATIVE:
        bad.append("negative count")
    if round(sum(v) / N, 2) != MEAN:
        bad.append(f"mean {sum(v) / N}")
    for a, b in QUIET:
        if not all(11.5 <= v[k] <= 12.0 for k in range(a, b + 1)):
            bad.append(f"quiet phase {a / 5}-{b / 5} s")
    return bad


def text(v):
    lines = ["# Table format: 1D", "# table_unit = W", "# axis1_unit = s"]
    lines += ["%.1f %s" % (k / 5, fmt(x)) for k, x in enumerate(v)]
    return "\n".join(lines) + "\n"


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "data", "module_power.data")
    v = build()
    bad = check(v)
    if bad:
        print("power profile: " + "; ".join(bad), file=sys.stderr)
        return 1
    with open(out, "w") as f:
        f.write(text(v))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
