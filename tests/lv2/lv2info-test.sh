#!/usr/bin/env bash
# lv2info (lilv-utils) describes the bundle as hosts read it, without a warning: the plug-in, its
# ports with their ranges and units.
set -euo pipefail
lv2info="$1" bundle="$2"
out="$(mktemp)" err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
# The system bundles too: the class names come from the LV2 core bundle.
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" "$lv2info" http://kelvane.com/plugins/harmolo >"$out" 2>"$err"
fail() { echo "lv2info: $*"; cat "$out" "$err"; exit 1; }
[ ! -s "$err" ] || fail "warnings"
grep -q 'Name:.*Harmolo' "$out" || fail "no name"
grep -q 'MIDI Plugin' "$out" || fail "not a MIDI plug-in"
[ "$(grep -c '^	Port [0-9]*:' "$out")" = 38 ] || fail "not 38 ports"
grep -q 'Name:.*Note3 Velocity Scale' "$out" || fail "no parameter names"
grep -q 'Minimum:.*-100' "$out" || fail "no ranges"
grep -q '3 = "Up/Down"' "$out" || fail "no choices named"
grep -q "http://kelvane.com/plugins/harmolo#ui" "$out" || fail "no editor"
echo "lv2info: clean"
