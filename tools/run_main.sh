#!/usr/bin/env bash
# Builds the FMI unit Morvellan.so and the test importer, then loads the unit
# through the FMI functions and simulates the module over the 2500 s of its
# power profile, writing the outputs under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
build/fmi/zelimport build/fmi/Morvellan.so out --end 2500 --step 0.01 --print 1
echo "Results written to out/."
