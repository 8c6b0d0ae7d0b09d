#!/usr/bin/env bash
# The LV2 atom fuzzer run long: ROUNDS runs (default 20) of BLOCKS blocks each (default 200000),
# each with a seed of its own, in the sanitizer build (build/native, configured with
# -DHARMOLO_SANITIZE=ON). Stops at the first failing run and names its seed, to replay it with
#   HARMOLO_LV2_FUZZ_SEED=<seed> build/native/bin/harmolo_lv2_fuzz_tests
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
program="$root/build/native/bin/harmolo_lv2_fuzz_tests"
[[ -x "$program" ]] || { echo "build harmolo_lv2_fuzz_tests in build/native first" >&2; exit 1; }
documents="$(mktemp -d)"
trap 'rm -rf "$documents"' EXIT
first="${SEED:-$(date +%s)}"
for ((round = 0; round < ${ROUNDS:-20}; ++round)); do
  seed=$((first + round))
  step "seed $seed"
  if ! DISPLAY= XDG_DOCUMENTS_DIR="$documents" HARMOLO_LV2_FUZZ_SEED=$seed \
       HARMOLO_LV2_FUZZ_BLOCKS="${BLOCKS:-200000}" "$program" --gtest_brief=1; then
    echo "failed with HARMOLO_LV2_FUZZ_SEED=$seed" >&2
    exit 1
  fi
done
