#!/usr/bin/env bash
# The unit's main job: builds the packaged unit build/fmi/Morvellan.fmu and the
# importer, simulates the 2500 s mission of the unit's default experiment from
# the package and writes under out/:
#   Morvellan.csv  the ten outputs, then per cell its state of charge, current,
#                  voltage and temperature, the coolant temperature and the
#                  module power, one row per second
#   Morvellan.png  voltages, currents, states of charge, temperatures, power
#   Morvellan.log  what the importer and the unit reported
# and prints a summary.  Exit status 0 on success.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
mkdir -p out
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build -j"$(nproc)" --target Morvellan_fmu zelimport; } >out/build.log 2>&1; then
  tail -n 30 out/build.log >&2
  echo "The build failed; its output is in out/build.log." >&2
  exit 1
fi

source tools/mission.sh

start=$(date +%s.%N)
status=0
build/fmi/zelimport build/fmi/Morvellan.fmu out --echo "${mission_args[@]}" >out/Morvellan.log 2>&1 || status=$?
end=$(date +%s.%N)
if [ "$status" -ne 0 ]; then
  echo "The simulation failed (exit status $status); the end of out/Morvellan.log:" >&2
  tail -n 20 out/Morvellan.log >&2
  exit "$status"
fi
grep '^zelimport: simulated' out/Morvellan.log
# Debian's Python, which has python3-matplotlib (tools/deps.sh).
/usr/bin/python3 tools/plot_results.py out/Morvellan.csv out/Morvellan.png
awk -v a="$start" -v b="$end" -v t="$mission_end" 'BEGIN { printf "speed: %.0f simulated seconds per wall second (%.1f s of wall time)\n", t / (b - a), b - a }'
echo "Results written to out/ (Morvellan.csv, Morvellan.png, Morvellan.log)."
