#!/usr/bin/env bash
# The unit's thread tests under ThreadSanitizer: the battery-module unit, the
# runtime's shared tables, two-phase media initialised by two systems at once
# and the test programs that drive them, built with
# -fsanitize=thread into build-tsan (those targets only, so that the pass
# stays a few minutes).  A data race reported in any of them fails the pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
dir=build-tsan
tsan=(-fsanitize=thread -fno-omit-frame-pointer)
rm -rf "$dir"
# Line tables only (-g1), as in tools/run_tests.sh: a report still names files
# and lines.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS="${tsan[*]}" -DCMAKE_CXX_FLAGS="${tsan[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_runtime test_fmi test_twophase_threads >/dev/null
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
run() {
  local program
  program="$(find "$dir" -name "$1" -type f -perm -u+x | head -n 1)"
  echo "== ThreadSanitizer: $1 --gtest_filter=$2"
  # Without address-space randomisation: the sanitizer's fixed shadow layout
  # then never meets a mapping that the kernel placed in its way.
  setarch "$(uname -m)" -R "$program" --gtest_filter="$2" --gtest_brief=1
}
run test_runtime 'SharedTables.*'
run test_fmi 'MorvellanThreads.*:MorvellanApart.*:MorvellanCopies.*'
run test_twophase_threads 'TpfThreads.*'
