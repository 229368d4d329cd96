#!/usr/bin/env bash
# Fresh build and every test.  SANITIZE=1 builds with ASan+UBSan into build-asan.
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
ctest --output-on-failure -j"$(nproc)"
