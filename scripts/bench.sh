#!/usr/bin/env bash
# Builds the benchmarks in a Release build (-O3, optimised across units, no sanitizers) in build/bench
# and runs them.
# Arguments go to the benchmark program, e.g. --benchmark_filter=Chord or
# --benchmark_repetitions=5 --benchmark_report_aggregates_only=true on a busy machine.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/setup.sh"
BUILD_TYPE=Release configure bench -DHARMOLO_BENCH=ON -DHARMOLO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O3 -DNDEBUG"
build bench harmolo_bench harmolo_lv2_bench harmolo_clap_bench harmolo_vst3_bench
"$root/build/bench/bin/harmolo_bench" "$@"
"$root/build/bench/bin/harmolo_lv2_bench" "$@"
"$root/build/bench/bin/harmolo_clap_bench" "$@"
"$root/build/bench/bin/harmolo_vst3_bench" "$@"
