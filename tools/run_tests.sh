#!/usr/bin/env bash
# Fresh build and every test.  SANITIZE=1 builds with ASan+UBSan into build-asan
# and runs every test but the Python checks (label "python"), which run no
# program of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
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
