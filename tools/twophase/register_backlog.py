#!/usr/bin/env python3
"""The data backlog of the two-phase fluid database.

Reads the equation-of-state entries of twophase/tpf_media_database.cpp and the
data register twophase/data/REGISTER.md, and prints, per database entry, the
records it needs that the register lists as absent: first those of the tier-1
fluids (absent for lack of published data, each with its reason), then the
second-tier ones.  Fails when an entry needs a record without a register
line, when a line has an unknown status, when an absent record gives no
reason, or when the reason of an absent equation-of-state slot names a term
count without saying which equations of the fluid's file were read (its only
equation, or all of its equations).  (Whether each line's status matches the compiled tables is checked by
tests/twophase/test_tpf_register.cpp.)

Usage: register_backlog.py DATABASE_CPP REGISTER_MD
"""
import re
import sys

TIER1 = ("R134A", "CO2", "N2", "AIR", "C3H8", "C12H26", "R236EA", "R32", "R125", "R410A", "H2O")
STATUSES = ("given", "sourced", "derived", "absent")

TERM_COUNT = re.compile(r"\b\d+(\+\d+)?[- ]term|\b\d+ power")
EQUATIONS_READ = re.compile(r"only equation|\b\d+ equations|no published file holds")
ROW = re.compile(r'^\s*\{"([A-Z0-9]+)",\s*(\d+),\s*\{(.*?)\}\s*,\s*(\d+),')
ENTRY = re.compile(r"([CH])\((\d+),(\d+),(\d+)\)|\{(\d+),(\d+),(\d+),(\d+),(-?\d+)\}")


def database_entries(text):
    """(fluid, code, [record keys]) for every equation-of-state entry, in order."""
    out = []
    for line in text.splitlines():
        m = ROW.match(line)
        if not m:
            continue
        name, count = m.group(1), int(m.group(2))
        entries = ENTRY.findall(m.group(3) + "}")
        if len(entries) != count:
            raise ValueError(f"{name}: {len(entries)} entries parsed, {count} declared")
        for e in entries:
            if e[0]:
                code, record, ideal, mode, base = int(e[1]), int(e[2]), int(e[3]), 0, -1
            else:
                code, record, ideal, mode, base = (int(x) for x in e[4:9])
            table = {1: "mbwr", 5: "pr"}.get(code, "helm")
            keys = [f"{table} {record}"]
            if mode == 4:
                keys.append(f"base {base}")
            keys.append(f"cp {ideal}")
            out.append((name, code, keys))
    return out


def register_lines(text):
    """Record key -> (status, checked-value cell)."""
    lines = {}
    for line in text.splitlines():
        if not line.startswith("| "):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 6 and re.fullmatch(r"[a-z_]+ [0-9/]+", cells[0]):
            lines[cells[0]] = (cells[4], cells[5])
    return lines


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        entries = database_entries(f.read())
    with open(argv[2], encoding="utf-8") as f:
        reg = register_lines(f.read())
    faults = []
    for key, (status, reason) in reg.items():
        if not status.startswith(STATUSES):
            faults.append(f"{key}: unknown status '{status}'")
        if (key.startswith("helm ") and status.startswith("absent") and TERM_COUNT.search(reason)
                and not EQUATIONS_READ.search(reason)):
            faults.append(f"{key}: the reason names a term count but not which equations of the file were read")
    tier1, tier2 = [], []
    for name, code, keys in entries:
        missing = []
        for key in keys:
            if key not in reg:
                faults.append(f"{name} code {code}: no register line for {key}")
                continue
            status, reason = reg[key]
            if not status.startswith("absent"):
                continue
            if reason in ("", "-"):
                faults.append(f"{name} code {code}: {key} is absent without a reason")
            missing.append(f"{key} ({reason})")
        if missing:
            (tier1 if name in TIER1 else tier2).append(f"  {name} code {code}: " + "; ".join(missing))
    print("Tier-1 records absent for lack of published data:")
    print("\n".join(tier1) if tier1 else "  none")
    distinct = {k for name, _, keys in entries if name not in TIER1 for k in keys
                if k in reg and reg[k][0].startswith("absent")}
    print(f"Tier-2 backlog ({len(tier2)} entries, {len(distinct)} distinct records):")
    print("\n".join(tier2) if tier2 else "  none")
    for fault in faults:
        print("FAULT: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
