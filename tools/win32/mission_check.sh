#!/usr/bin/env bash
# Runs the unit's 2500 s mission (tools/mission.sh, the run of
# tools/run_main.sh) twice from the package: on Linux with build/fmi/zelimport
# and binaries/linux64/Morvellan.so, and under wine with the cross-built
# zelimport.exe and binaries/win32/Morvellan.dll; then compares the two CSV
# files and the state-event counts.  Exit status 0 when they agree, 1 when
# they do not, 2 when a run could not be made.  Prints the worst deviation of
# each kind of column.
#
#   tools/win32/mission_check.sh [<package>]
#
# The package defaults to build/fmi/Morvellan.fmu, or to
# build-win32/fmi/Morvellan.fmu when only that one carries the Windows binary.
# ZEL_WIN32_DLL=<Morvellan.dll> checks a Windows binary that no package carries
# yet: it is added to a copy of the package.  ZEL_BUILD and ZEL_WIN32_BUILD
# name the two builds (default build/ and build-win32/); the results go to
# out/win32/ (or $ZEL_MISSION_OUT); wine runs in $WINEPREFIX when set.
#
# Bounds: both builds compute in IEEE doubles (SSE2 on 32-bit Windows) with
# contraction off, from the same sources; what differs is the compiler, the
# mathematical library (exp, log, pow, ... rounded differently in the last
# bit) and LAPACK's build, so values differ by rounding that the integration
# carries along.  The model is stable (a discharge with cooling: errors are
# damped, not amplified), so they stay near the rounding level; the bounds
# below sit orders of magnitude above it and far below any physical effect:
#   state of charge (%)         1e-6 absolute
#   currents (A)                1e-6 absolute + 1e-9 relative
#   cell voltages (V)           1e-8 absolute + 1e-9 relative
#   temperatures (degC)         1e-8 absolute + 1e-9 relative
#   module power (table output) 1e-9 relative (read from the same profile)
#   measured outputs U1..U8 and I: quantised by the model; a value lying on
#     a step may round to the neighbouring step, so one step is allowed (the
#     smallest gap between the levels of the Linux column), at most at 1% of
#     the rows of a column.
# The times of the rows must be equal, and so must the number of state
# events: one event more or less would mean a discrete decision taken
# differently, which no bound covers.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZEL_BUILD:-$root/build}"
wbuild="${ZEL_WIN32_BUILD:-$root/build-win32}"
out="${ZEL_MISSION_OUT:-$root/out/win32}"
source "$root/tools/mission.sh"

carries_dll() { python3 -c 'import sys, zipfile; sys.exit(0 if "binaries/win32/Morvellan.dll" in zipfile.ZipFile(sys.argv[1]).namelist() else 1)' "$1" 2>/dev/null; }

mkdir -p "$out"
fmu="${1:-}"
if [ -z "$fmu" ]; then
  fmu="$build/fmi/Morvellan.fmu"
  if ! carries_dll "$fmu" && [ -f "$wbuild/fmi/Morvellan.fmu" ]; then fmu="$wbuild/fmi/Morvellan.fmu"; fi
fi
if [ -n "${ZEL_WIN32_DLL:-}" ]; then
  # A copy of the package with the given Windows binary added (or replaced).
  python3 - "$fmu" "$ZEL_WIN32_DLL" "$out/Morvellan.fmu" <<'PY'
import sys, zipfile
src, dll, dst = sys.argv[1:]
with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as b:
    for info in a.infolist():
        if info.filename != "binaries/win32/Morvellan.dll":
            b.writestr(info, a.read(info))
    b.write(dll, "binaries/win32/Morvellan.dll")
PY
  fmu="$out/Morvellan.fmu"
fi
for f in "$fmu" "$build/fmi/zelimport" "$wbuild/fmi/zelimport.exe"; do
  [ -f "$f" ] || { echo "mission_check: $f is missing (build both sides first)" >&2; exit 2; }
done
carries_dll "$fmu" || { echo "mission_check: $fmu carries no binaries/win32/Morvellan.dll" >&2; exit 2; }
fmu="$(cd "$(dirname "$fmu")" && pwd)/$(basename "$fmu")"

# run <name> <importer and its first arguments...>: the mission into
# $out/<name>.csv and <name>.log; prints its wall time.
run() {
  local name="$1" start status=0
  shift
  start=$(date +%s.%N)
  "$@" "$fmu" --csv "$out/$name.csv" "${mission_args[@]}" >"$out/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "mission_check: the $name run failed (exit status $status); the end of $out/$name.log:" >&2
    tail -n 20 "$out/$name.log" >&2
    exit 2
  fi
  awk -v a="$start" -v b="$(date +%s.%N)" -v n="$name" 'BEGIN { printf "%s run: %.1f s of wall time\n", n, b - a }'
}
run linux "$build/fmi/zelimport"
WINEDEBUG="${WINEDEBUG:--all}" run win32 wine "$wbuild/fmi/zelimport.exe"

python3 - "$out" <<'PY'
import csv, math, re, sys

out = sys.argv[1]

def events(name):
    text = open(f"{out}/{name}.log", encoding="utf-8", errors="replace").read()
    m = re.search(r"\((\d+) state event", text)
    return int(m.group(1)) if m else None

def table(name):
    with open(f"{out}/{name}.csv", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], [[float(v) for v in r] for r in rows[1:]]

# (kind, absolute bound, relative bound) by column name.
def kind(col):
    if col == "time":
        return "time", 0.0, 0.0
    if re.fullmatch(r"U\d+|I", col):
        return "quantised output", None, None
    if col.endswith(".soc"):
        return "state of charge", 1e-6, 0.0
    if col.endswith(".I"):
        return "current", 1e-6, 1e-9
    if col.endswith(".U"):
        return "cell voltage", 1e-8, 1e-9
    if col == "T" or re.fullmatch(r"THC\d+_\d+\.t[12]", col):
        return "temperature", 1e-8, 1e-9
    if col == "SIGFXA01_1.u":
        return "module power", 0.0, 1e-9
    return "other", 1e-8, 1e-9

failures = []
ev = {n: events(n) for n in ("linux", "win32")}
print(f"state events: linux {ev['linux']}, win32 {ev['win32']}")
if ev["linux"] is None or ev["linux"] != ev["win32"]:
    failures.append("the state-event counts differ")
hl, rl = table("linux")
hw, rw = table("win32")
if hl != hw:
    failures.append("the CSV headers differ")
if len(rl) != len(rw):
    failures.append(f"the CSV row counts differ ({len(rl)} and {len(rw)})")
worst = {}   # kind -> (ratio to its bound, deviation, column, time)
if hl == hw:
    for j, col in enumerate(hl):
        k, ab, rb = kind(col)
        a = [r[j] for r in rl]
        b = [r[j] for r in rw]
        if k == "quantised output":
            # The step: the smallest gap between the levels the column takes.
            levels = sorted(set(a))
            quantum = min((y - x for x, y in zip(levels, levels[1:])), default=0.0)
            off = 0
            for t, x, y in zip((r[0] for r in rl), a, b):
                d = abs(x - y)
                if d == 0.0:
                    continue
                off += 1
                ratio = d / quantum if quantum else math.inf
                if ratio > worst.get(k, (-1,))[0]:
                    worst[k] = (ratio, d, col, t)
                if d > quantum * (1 + 1e-9):
                    failures.append(f"{col} at t = {t:g}: {x!r} and {y!r} differ by more than one step ({quantum:g})")
            if off > 0.01 * len(a):
                failures.append(f"{col}: {off} of {len(a)} rows differ by a step")
            continue
        for t, x, y in zip((r[0] for r in rl), a, b):
            d = abs(x - y)
            bound = ab + rb * max(abs(x), abs(y))
            ratio = d / bound if bound > 0 else (0.0 if d == 0 else math.inf)
            if not (ratio <= worst.get(k, (-1,))[0]):
                worst[k] = (ratio, d, col, t)
            if not (d <= bound):
                failures.append(f"{col} at t = {t:g}: {x!r} and {y!r} differ by {d:.3g} (bound {bound:.3g})")

for k, (ratio, d, col, t) in sorted(worst.items()):
    unit = "steps" if k == "quantised output" else "of its bound"
    print(f"worst {k}: {d:.3g} ({col} at t = {t:g}; {ratio:.3g} {unit})")
if failures:
    for f in failures[:20]:
        print("DISAGREE:", f)
    if len(failures) > 20:
        print(f"... and {len(failures) - 20} more")
    sys.exit(1)
print("the Windows run agrees with the Linux run")
PY
