#!/usr/bin/env bash
# Builds the FMI unit and the test importer, then loads the unit through the
# FMI functions and simulates it, writing the results under out/.
# Until the module model is part of the build, the small test unit is
# simulated in its place.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
if [ -f build/fmi/Morvellan.so ]; then
  build/fmi/zelimport build/fmi/Morvellan.so out --end 2500 --step 0.01 --print 1
else
  echo "Morvellan.so is not built yet; simulating the test unit TestModel.so instead."
  build/fmi/zelimport build/fmi/TestModel.so out --end 10 --check-derivatives
fi
echo "Results written to out/."
