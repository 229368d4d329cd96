#!/usr/bin/env bash
# Fresh build and every test.  SANITIZE=1 builds with ASan+UBSan into build-asan
# and runs every test but the Python checks (label "python"), which run no
# program of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
dir=build
# Line tables only (-g1): a failure's backtrace still names files and lines,
# and the large generated sources of the model build two to three times
# faster than with full debug information.  The sanitizer pass builds at -O1,
# the usual level for sanitized code: it finds the same faults, builds in
# about half the time and runs its tests nearly as fast.
opt=-O2
[ "${SANITIZE:-0}" = "1" ] && opt=-O1
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$opt -g1 -DNDEBUG"
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$opt -g1 -DNDEBUG")
if [ "${SANITIZE:-0}" = "1" ]; then
  dir=build-asan
  flags+=(-DSANITIZE=ON)
fi
rm -rf "$dir"
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
cd "$dir"
skip=()
# The Python checks run no program of the build: the plain pass runs them.
[ "${SANITIZE:-0}" = "1" ] && skip=(-LE '^python$')
ctest --output-on-failure -j"$(nproc)" "${skip[@]}"
