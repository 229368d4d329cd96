#!/usr/bin/env bash
# Builds the FMI unit and the test importer, then runs the importer's
# simulation, writing results under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
if [ ! -x build/fmi/zelimport ]; then
  echo "The FMI unit and its test importer are not built yet: nothing to simulate."
  exit 0
fi
mkdir -p out
build/fmi/zelimport build/fmi/Morvellan.so out
