#!/usr/bin/env bash
# Builds the Windows side (tools/win32/build.sh) and checks it under wine:
#  - each cross-built test program runs once with its own test runner (not
#    once per test case: a wine start under emulation takes seconds), the long
#    ones in shards (SHARDS below), each shard a wine process of its own; the
#    tests listed in FILTERS below are left out, each with its reason, and
#    ZEL_TEST_EMULATED=1 tells the tests whose point is repetition to run
#    fewer rounds (tests/common/repeats.h);
#  - the platform probes of the 32-bit Windows build and of the Linux build
#    (build/, or $ZEL_NATIVE_BUILD) must print the same lines;
#  - tools/win32/check_exports.sh on the DLL, and, unless ZEL_WIN32_MISSION=0,
#    the Linux build's package made again with the DLL beside the Linux binary
#    (the Linux build is configured with ZEL_WIN32_UNIT) and
#    tools/win32/mission_check.sh, which runs the mission from it on both.
# Passes when all of them pass.  WINEPREFIX defaults to ~/.wine-zel and is
# kept: only its first start is slow.  Logs go to build-win32/test-logs/.
# Arguments are handed to build.sh (CMake options).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZEL_WIN32_BUILD:-$root/build-win32}"
native="${ZEL_NATIVE_BUILD:-$root/build}"
jobs="${JOBS:-$(nproc)}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-zel}"
export WINEDEBUG="${WINEDEBUG:--all}"
# A program that crashes ends, instead of waiting for wine's debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d}"
logs="$build/test-logs"

step() { echo "== $* ($(date -u +%H:%M:%S))"; }

# Tests left out under wine, per program (gtest filter patterns, ':'
# separated), each with its reason.  The README lists them.
declare -A FILTERS=(
  # Run time under emulation, beyond CI's: the whole composition range of two
  # blends (16 s natively, about 7 minutes under wine through qemu, where it
  # passes when run alone), and the critical point of 97 R32/R125 mixtures
  # (8 s natively; with it the program passed CI's 30 minutes once and missed
  # them once), and the saturation sweep of every pure medium at given
  # pressure (about 50 media initialised, 2000 temperatures each; 2 s
  # natively).
  # The flashes' round trips across the ranges of the faults' media (the
  # faulty states themselves run under wine too, in Faults/TpfFlashStates).
  # The other sweeps over every Helmholtz medium and over the N2/C3H8
  # envelopes: about 70 times their native time under wine (each medium
  # builds its curve of converged states there too), together about 8
  # minutes, which took the program near its 30 minutes.  The volumes of the
  # N2/C3H8 isobars likewise (two mixtures built, under a second natively;
  # the blends' and the branch search's cases run).
  # The volumes at (p, T) swept over the 19 glide media (18 s natively) and
  # the single states of the branch search that build a mixture (2 to 8 s
  # natively each; the blend's state runs), and the states by (p, x) of the
  # three N2/C3H8 mixtures (about 1.5 s natively each; R32/R125 and R407C as
  # mixtures run).
  [test_twophase]="Media/TpfGlideVolumeSweep.*:States/TpfGlideVolumeEdges.*/R32_R125_*:States/TpfGlideVolumeEdges.*/N2_C3H8_*:Media/TpfGlideByQuality.*/N2C3H8_*:Media/TpfStableVolume.*/N2C3H8_*:TpfRange.MixtureSaturatedEndsComeBackThroughTheirOwnStateFunctions:TpfDomain.SaturationByPressure*:TpfRefusals.R32R125CurvesAtEveryComposition:TpfR32R125.CriticalPointMatchesAnIndependentCriticalitySolve:Sweep/TpfFlashStates.*:TpfSatConverged.EveryPureMediumGivesItsTemperatureBackFromItsSaturationPressure:TpfSatConverged.EveryHelmholtzMediumIsSelfConsistentFromItsLowestTemperatureTo0995Tc:TpfSatConverged.SaturatedStatesAtLowPressureComeBackThroughTheFlashes:TpfTier2.SaturationAndSinglePhaseStatesMatchThePublishedEquation:TpfN2C3H8.*"
  # For CI's time: the 2500 s mission from the package (about 7 minutes under
  # wine through qemu; mission_check.sh runs it from the package's win32
  # binary once and compares it with the Linux run), the embedded profile's
  # run beside the packaged one (over a minute) and the refusals of broken
  # packages, one importer start per case (over 2 minutes); the last two pass
  # under wine when run alone.
  [test_fmi]="MorvellanPackage.MissionFromThePackage:MorvellanPackage.EmbeddedProfileGivesTheSameRun:MorvellanPackage.BrokenPackagesAndUnknownNamesAreRefused"
)

# Programs run in shards under wine: GoogleTest's own sharding
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX; wine hands the environment to the
# Windows process) splits the tests left after FILTERS among the shards,
# round-robin in the tests' order, so that a program's slow tests spread over
# its shards.  Each shard is a wine process with its own log, status and the
# 1800 s limit (a guard against a hang, not a budget); the program passes
# when every shard passes (a shard left without tests passes too).  A program
# not listed runs in one process.
# Sizing: the program's time under wine through qemu on a quiet machine,
# divided by about 150 s, rounded up, then checked against the shards' sums
# from the tests' own times in the logs (the round-robin puts a program's
# few long tests where their order takes them: for test_fmi six shards split
# them best), so that no shard comes near 5 minutes on a quiet machine and
# one busy with other builds, at about three times that, stays well inside
# the limit.  Quiet times, whole program: test_twophase 1109 s, later about
# 1870 s (eight shards then ran 155-331 s; eleven split its long tests best),
# test_fmi_morvellan 950 s (both before their repetitions were cut under
# emulation), test_fmi about 500 s, whose threads and alternating instances
# take well over a minute each; test_robustness, whole, about two and a half
# times the longest test_twophase shard.  A program that outgrows its shards
# gets more here.
declare -A SHARDS=(
  [test_twophase]=11
  [test_fmi_morvellan]=6
  [test_fmi]=6
  [test_robustness]=3
)

bash "$root/tools/win32/build.sh" "$@"

rm -rf "$logs"
mkdir -p "$logs"
failed=0

# The probes first: their wine start also makes the wine prefix (minutes when
# it is new) before the test programs start in parallel.
step "platform probes: 32-bit Windows (wine in $WINEPREFIX) against 64-bit Linux"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" -j"$jobs" --target zel_platform_probes >/dev/null
"$native/tests/probes/zel_platform_probes" >"$logs/probes-linux64.txt" || failed=1
# (wine's own notes, such as the making of a new prefix, go to stderr)
wine "$build/tests/probes/zel_platform_probes.exe" 2>"$logs/probes-win32.stderr" | tr -d '\r' \
  >"$logs/probes-win32.txt" || failed=1
if diff -u "$logs/probes-linux64.txt" "$logs/probes-win32.txt"; then
  echo "the probes agree ($(wc -l <"$logs/probes-linux64.txt") lines)"
else
  failed=1
fi


# The test programs and their working folders, as CTest knows them.
mapfile -t programs < <(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    if len(cmd) < 2 or not cmd[-1].endswith(".exe"):
        continue
    wd = next((p["value"] for p in t.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), ".")
    print(t["name"], cmd[-1], wd, sep="\t")')
[ ${#programs[@]} -gt 0 ] || { echo "no cross-built test programs in $build" >&2; exit 1; }
# The longest runs under emulation start first, as the pool's first jobs
# (minutes each; the others take seconds): programs in the order of their
# shards' length, all shards of one program together.
slow_first="test_twophase test_fmi_morvellan test_fmi test_model test_robustness"
mapfile -t programs < <(for line in "${programs[@]}"; do
  name="${line%%$'\t'*}"
  rank=99 i=0
  for s in $slow_first; do i=$((i + 1)); [ "$s" = "$name" ] && rank=$i; done
  printf '%s\t%s\n' "$rank" "$line"
done | sort -s -t $'\t' -k1,1n | cut -f2-)

# The mission (several minutes under emulation) runs beside the programs,
# both runs from the Linux build's package, which then carries the DLL too.
mission_pid=""
if [ "${ZEL_WIN32_MISSION:-1}" != 0 ]; then
  step "the Linux build's package with the Windows unit beside (ZEL_WIN32_UNIT)"
  cmake -S "$root" -B "$native" -DZEL_WIN32_UNIT="$build/fmi/Morvellan.dll" >/dev/null
  cmake --build "$native" -j"$jobs" --target Morvellan_fmu test_fmi >/dev/null
  (cd "$native" && ctest -R '^MorvellanPackage\.LayoutAndExportedFunctions$' --output-on-failure) || failed=1
  step "the mission from the package's win32 binary, in the background (log: $logs/mission.log)"
  rm -f "$logs/mission.status"
  (
    rc=0
    bash "$root/tools/win32/mission_check.sh" >"$logs/mission.log" 2>&1 || rc=$?
    echo "$rc" >"$logs/mission.status"
  ) &
  mission_pid=$!
fi

# run_shard <name> <exe> <working folder> <shard index> <shards>: one wine
# process; log and status under the program's name, with the shard's number
# when there are several.
run_shard() {
  local name="$1" exe="$2" wd="$3" index="$4" total="$5" filter="${FILTERS[$1]:-}" tag start rc=0
  tag="$name"
  [ "$total" -gt 1 ] && tag="$name.shard$((index + 1))of$total"
  start=$(date +%s)
  (
    cd "$wd"
    export ZEL_TEST_EMULATED=1
    if [ "$total" -gt 1 ]; then
      export GTEST_TOTAL_SHARDS="$total" GTEST_SHARD_INDEX="$index"
    else
      unset GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
    fi
    timeout 1800 wine "$exe" ${filter:+--gtest_filter="-$filter"}
  ) >"$logs/$tag.log" 2>&1 || rc=$?
  # The test runner names its shard: without that line the variables did not
  # reach it, and each shard would have run the whole program.
  if [ "$rc" -eq 0 ] && [ "$total" -gt 1 ] &&
     ! grep -q "^Note: This is test shard $((index + 1)) of $total\." "$logs/$tag.log"; then
    echo "$tag: the test runner did not see GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX" >>"$logs/$tag.log"
    rc=1
  fi
  echo "$tag: exit $rc, $(( $(date +%s) - start )) s, $(grep -c '^\[       OK \]' "$logs/$tag.log") tests passed" \
    >"$logs/$tag.status"
}
shard_count() { local n="${SHARDS[$1]:-1}"; echo "$n"; }
processes=0
for line in "${programs[@]}"; do processes=$((processes + $(shard_count "${line%%$'\t'*}"))); done
step "running ${#programs[@]} test programs under wine in $processes processes, $jobs at a time"
for line in "${programs[@]}"; do
  IFS=$'\t' read -r name exe wd <<<"$line"
  total="$(shard_count "$name")"
  for ((index = 0; index < total; index++)); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_shard "$name" "$exe" "$wd" "$index" "$total" &
  done
done
wait   # the programs and the mission
longest=""
for line in "${programs[@]}"; do
  name="${line%%$'\t'*}"
  total="$(shard_count "$name")" verdict=passed
  for ((index = 0; index < total; index++)); do
    tag="$name"
    [ "$total" -gt 1 ] && tag="$name.shard$((index + 1))of$total"
    status="$(cat "$logs/$tag.status" 2>/dev/null || echo "$tag: no status")"
    [ "$total" -gt 1 ] && echo "  $status"
    seconds="$(sed -n 's/.*, \([0-9]*\) s,.*/\1/p' <<<"$status")"
    if [ -n "$seconds" ] && { [ -z "$longest" ] || [ "$seconds" -gt "${longest%% *}" ]; }; then
      longest="$seconds s ($tag)"
    fi
    if ! grep -q ': exit 0,' <<<"$status"; then
      verdict=FAILED
      failed=1
      grep -E '^\[  FAILED  \]|^.*(Failure|error)|did not see GTEST' "$logs/$tag.log" | head -n 20 || tail -n 20 "$logs/$tag.log"
    fi
  done
  if [ "$total" -gt 1 ]; then
    echo "$name: $verdict ($total shards)"
  else
    echo "$status"
  fi
done
echo "longest wine process: ${longest:-none}"

step "exports of the DLL"
bash "$root/tools/win32/check_exports.sh" "$build/fmi/Morvellan.dll" || failed=1
if [ -n "$mission_pid" ]; then
  step "the mission from the package's win32 binary"
  cat "$logs/mission.log"
  [ "$(cat "$logs/mission.status" 2>/dev/null)" = 0 ] || failed=1
fi
if [ "$failed" -ne 0 ]; then
  step "FAILED"
  exit 1
fi
step "passed"
