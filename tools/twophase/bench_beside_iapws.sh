#!/bin/bash
# Times the two-phase library's Helmholtz-state, alpha_r and pressure
# benchmarks (bench_tpf_eos) and its water transport benchmark
# (bench_tpf_transport) beside python3-iapws's IAPWS-95 states and
# IAPWS-2008/2011 water transport, in one run, and prints them side by side.
# Not part of the test run.
#
#   bash tools/twophase/bench_beside_iapws.sh [build dir, default build] [seconds per python timing, default 1]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-1}

cmake -S "$root" -B "$build" -DZEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_tpf_eos bench_tpf_transport >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bench/bench_tpf_eos" --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$out/eos.json" >/dev/null
"$build/bench/bench_tpf_transport" --benchmark_filter='^Water$' --benchmark_format=json --benchmark_out_format=json \
    --benchmark_out="$out/transport.json" >/dev/null
/usr/bin/python3 "$root/tools/twophase/iapws_timing.py" --seconds "$seconds" \
    --beside "$out/eos.json" "$out/transport.json"
