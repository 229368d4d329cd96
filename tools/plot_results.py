#!/usr/bin/env python3
"""Plots the main job's results and prints their summary.

Usage: plot_results.py <results.csv> <figure.png>

The CSV is the one tools/run_main.sh has the importer write: a time column,
the outputs I, U1..U8 and T, and per cell k (1..8) ESSBATCA01_k.soc, .I and .U
and the temperature of its capacity, then THC000_13.t1 (coolant) and
SIGFXA01_1.u (module power).  A missing column ends the script with status 1
and its name.
"""
import csv
import sys

CELL_CAPACITY = (1, 3, 4, 6, 7, 9, 10, 12)


def columns():
    need = ["time", "I"] + [f"U{k}" for k in range(1, 9)] + ["T"]
    for k in range(1, 9):
        need += [f"ESSBATCA01_{k}.soc", f"ESSBATCA01_{k}.I", f"ESSBATCA01_{k}.U",
                 f"THC000_{CELL_CAPACITY[k - 1]}.t2"]
    return need + ["THC000_13.t1", "SIGFXA01_1.u"]


def read(path):
    try:
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
    except OSError as e:
        raise SystemExit(f"plot_results.py: cannot read {path}: {e.strerror}")
    if not rows:
        raise SystemExit(f"plot_results.py: {path} is empty")
    header, body = rows[0], rows[1:]
    for name in columns():
        if name not in header:
            raise SystemExit(f"plot_results.py: column {name} missing from {path}")
    data = {}
    for i, name in enumerate(header):
        try:
            data[name] = [float(r[i]) for r in body]
        except (ValueError, IndexError):
            raise SystemExit(f"plot_results.py: column {name} of {path} holds a value that is not a number")
    return data


def summary(d):
    soc = [v for k in range(1, 9) for v in d[f"ESSBATCA01_{k}.soc"]]
    cell_t = [v for c in CELL_CAPACITY for v in d[f"THC000_{c}.t2"]]
    lines = [f"simulated time: {d['time'][0]:g} to {d['time'][-1]:g} s, {len(d['time'])} rows",
             f"state of charge: {min(soc):.3f} to {max(soc):.3f} %",
             f"cell temperature: {min(cell_t):.3f} to {max(cell_t):.3f} degC",
             f"coolant temperature: {min(d['THC000_13.t1']):.3f} to {max(d['THC000_13.t1']):.3f} degC",
             f"module power: {min(d['SIGFXA01_1.u']):.1f} to {max(d['SIGFXA01_1.u']):.1f} W"]
    return "\n".join(lines)


def plot(d, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    t = d["time"]
    fig, ax = plt.subplots(5, 1, figsize=(11, 15), sharex=True)
    for k in range(1, 9):
        ax[0].plot(t, d[f"ESSBATCA01_{k}.U"], lw=0.8, label=f"cell {k}")
    ax[0].set_ylabel("cell voltage [V]")
    ax[1].plot(t, d["I"], lw=0.6, color="0.6", label="measured string current I")
    for k in range(1, 9):
        ax[1].plot(t, d[f"ESSBATCA01_{k}.I"], lw=0.8, label=f"cell {k}")
    ax[1].set_ylabel("current [A]")
    for k in range(1, 9):
        ax[2].plot(t, d[f"ESSBATCA01_{k}.soc"], lw=0.8, label=f"cell {k}")
    ax[2].set_ylabel("state of charge [%]")
    for k, c in enumerate(CELL_CAPACITY, 1):
        ax[3].plot(t, d[f"THC000_{c}.t2"], lw=0.8, label=f"cell {k}")
    ax[3].plot(t, d["THC000_13.t1"], lw=1.2, color="k", label="coolant")
    ax[3].set_ylabel("temperature [degC]")
    ax[4].plot(t, d["SIGFXA01_1.u"], lw=0.8, color="tab:red")
    ax[4].set_ylabel("module power [W]")
    ax[4].set_xlabel("time [s]")
    for a in ax[:4]:
        a.legend(fontsize=7, ncol=5, loc="best")
    for a in ax:
        a.grid(True, lw=0.3)
    fig.suptitle("Morvellan battery module: 2500 s mission")
    fig.tight_layout()
    fig.savefig(out, dpi=90)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    d = read(argv[1])
    plot(d, argv[2])
    print(summary(d))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
