#!/usr/bin/env bash
# The LV2, CLAP and VST 3 blocks' cost over the VST 2 block's in instructions, which a busy machine
# does not blur as it blurs time: each format's benchmark under callgrind, and the
# instructions of each side's step (one idle block; a chord's start and release blocks) per call,
# host's part included.
# Builds the benchmarks as scripts/bench.sh does, in build/bench.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/setup.sh"
BUILD_TYPE=Release configure bench -DHARMOLO_BENCH=ON -DHARMOLO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O3 -DNDEBUG"
build bench harmolo_lv2_bench harmolo_clap_bench harmolo_vst3_bench >/dev/null
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for side in Lv2 Clap Vst3; do
  program="$root/build/bench/bin/harmolo_${side,,}_bench"
  valgrind --tool=callgrind --callgrind-out-file="$out/$side.out" "$program" --benchmark_min_time=0.002 \
    >/dev/null 2>"$out/valgrind.log" || { cat "$out/valgrind.log" >&2; exit 1; }
  callgrind_annotate --inclusive=yes --tree=calling "$out/$side.out" 2>/dev/null | SIDE="$side" /usr/bin/python3 -c '
import os, re, sys
side = os.environ["SIDE"]
label = {"Lv2": "LV2", "Clap": "CLAP", "Vst3": "VST 3"}[side]
# Callee lines of the call tree: "  cost (pct)  >   ???:name (Nx) [object]", one per caller.
costs, calls = {}, {}
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+>\s+.*?T(" + side + r"|Vst)Side::(Idle|StartThenRelease)\(\) \(([\d,]+)x\)", line)
    if m:
        key = (m.group(2), m.group(3))
        costs[key] = costs.get(key, 0) + int(m.group(1).replace(",", ""))
        calls[key] = calls.get(key, 0) + int(m.group(4).replace(",", ""))
if len(costs) != 4:
    sys.exit("bench-instructions: the step functions were not found in the call tree")
print("%-30s %8s %8s %7s" % ("instructions per step", label, "VST 2", "x_vst"))
for step, name in (("Idle", "idle block"), ("StartThenRelease", "chord start + release blocks")):
    own = costs[(side, step)] / calls[(side, step)]
    vst = costs[("Vst", step)] / calls[("Vst", step)]
    print("%-30s %8.0f %8.0f %7.3f" % (name, own, vst, own / vst))
'
done
