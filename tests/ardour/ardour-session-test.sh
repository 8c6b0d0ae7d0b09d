#!/usr/bin/env bash
# Harmolo in a real host: Debian's Ardour, headless (ardour7-lua, "None (Dummy)" backend).
#   1. Ardour's own scanner indexes the plug-in (ardour7-lua only reads the scanner's cache);
#   2. a new session gets a MIDI track with the plug-in, every parameter is set through Ardour's
#      parameter API in Ardour's units, the session is saved and closed;
#   3. a new process reopens it, checks every parameter and the stored chunk, and saves again:
#      the chunk must be byte-identical;
#   4. a copy without Ardour's own copies of the parameter values proves the chunk alone
#      restores the state.
# Usage: ardour-session-test.sh PATH/TO/Harmolo.so   (a build without sanitizers)
#        ardour-session-test.sh PATH/TO/Harmolo.lv2  (the LV2 bundle: no scan, its state in the
#                                                     session's plug-in folder)
#        ardour-session-test.sh PATH/TO/Harmolo.vst3 (the VST 3 bundle: Ardour's VST 3 scanner,
#                                                     its state inside Ardour's preset container)
# A missing Ardour is a set-up failure (exit 2), never a skip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 PATH/TO/Harmolo.so|PATH/TO/Harmolo.lv2|PATH/TO/Harmolo.vst3" >&2; exit 2; }
plugin="$(realpath "$1")"
format=vst
[ -d "$plugin" ] && [ "${plugin%.lv2}" != "$plugin" ] && format=lv2
[ -d "$plugin" ] && [ "${plugin%.vst3}" != "$plugin" ] && format=vst3
[ -f "$plugin" ] || [ "$format" != vst ] || { echo "set-up: no plug-in at $1" >&2; exit 2; }

lua_host="$(command -v ardour7-lua || true)"
ardour_lib="$(dirname "${lua_host:-/usr/bin/x}")/../lib/ardour7"
scanner="$ardour_lib/ardour-vst-scanner"
if [ -z "$lua_host" ] || [ ! -x "$scanner" ]; then
  echo "set-up: Ardour is not installed (ardour7-lua and ardour-vst-scanner come with Debian's" \
       "'ardour' package; scripts/setup.sh installs it)" >&2
  exit 2
fi

# Everything Ardour and the plug-in write (configuration, scan cache, settings) stays in here.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
export LXVST_PATH="$(dirname "$plugin")" LV2_PATH="$(dirname "$plugin"):/usr/lib/lv2"
# A VST 3 bundle's folder is no place for LV2 bundles: lilv would read it as one.
[ "$format" != vst3 ] || export LV2_PATH=/usr/lib/lv2 VST3_PATH="$(dirname "$plugin")"
log="$work/ardour.log"

fail() {  # message
  echo "FAILED: $*" >&2
  echo "--- Ardour's output:" >&2
  tail -n 40 "$log" >&2 || true
  exit 1
}

run_step() {  # step, session folder
  HARMOLO_CHUNK_ONLY="${HARMOLO_CHUNK_ONLY:-0}" HARMOLO_STEP="$1" HARMOLO_SESSION_DIR="$2" HARMOLO_SESSION_NAME=harmolo HARMOLO_FORMAT="$format" \
    "$lua_host" "$here/harmolo-session.lua" >>"$log" 2>&1 </dev/null ||
    fail "step '$1' in $2: $(grep -hE '^(FAILED|Error): ' "$log" | tail -n 1)"
}

# The base64 text of the plug-in's chunk in a saved session.
# For the LV2 bundle, the plug-in's state in the state folder the session names.
chunk_of() {  # session folder
  if [ "$format" = lv2 ]; then
    local id dir
    id="$(grep -o '<Processor id="[0-9]*"[^>]*type="lv2"' "$1/harmolo.ardour" | grep -o 'id="[0-9]*"' | tr -dc 0-9)"
    dir="$(grep -o '<lv2 [^>]*state-dir="[^"]*"' "$1/harmolo.ardour" | sed 's/.*state-dir="\([^"]*\)"/\1/')"
    [ -n "$id" ] && [ -n "$dir" ] || fail "no LV2 state folder in $1"
    tr -d '\n\r\t ' <"$1/plugins/$id/$dir/state.ttl" | grep -o 'harmolo#state>"""[^"]*"""' || fail "no state in $1"
    return
  fi
  tr -d '\n\r\t ' <"$1/harmolo.ardour" | grep -o '<chunk[^>]*>[^<]*</chunk>' || fail "no chunk in $1"
}

if [ "$format" = vst ]; then
  echo "scan"
  LD_LIBRARY_PATH="$ardour_lib" "$scanner" -f "$plugin" >>"$log" 2>&1 || fail "Ardour's scanner rejected $plugin"
fi
if [ "$format" = vst3 ]; then
  echo "scan: Ardour's VST 3 scanner lists one class with an event input and output"
  LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f "$plugin" >>"$log" 2>&1 ||
    fail "Ardour's VST 3 scanner rejected $plugin"
  index="$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)"
  [ -n "$index" ] || fail "the VST 3 scanner wrote no index"
  grep -q 'name="Harmolo"' "$index" || fail "the scanner's index names no Harmolo: $(cat "$index")"
  grep -q 'n_midi_inputs="1"' "$index" && grep -q 'n_midi_outputs="1"' "$index" ||
    fail "the scanner's index has no event input and output: $(cat "$index")"
fi

echo "create a session, set every parameter in Ardour's units, save"
run_step create "$work/session"
first="$(chunk_of "$work/session")"

echo "reopen in a new process, check every parameter and the chunk, save again"
run_step check "$work/session"
[ "$(chunk_of "$work/session")" = "$first" ] || fail "the chunk changed between two saves"

echo "reopen from the chunk alone (Ardour's parameter copies removed)"
cp -r "$work/session" "$work/chunk-only"
copies='<Controllable [^>]*parameter="[0-9]+"'
grep -Eq "$copies" "$work/chunk-only/harmolo.ardour" || fail "the session holds no parameter copies to remove"
sed -Ei "/$copies/d" "$work/chunk-only/harmolo.ardour"
# Ardour keeps an LV2 plug-in's port values a second time, inside its <lv2> element.
[ "$format" != lv2 ] || sed -Ei '/<Port symbol="[^"]*" value="[^"]*"\/>/d' "$work/chunk-only/harmolo.ardour"
# And a VST 3 plug-in's parameter values, inside its own element.
[ "$format" != vst3 ] || sed -Ei '/<Port id="[0-9]+" value="[^"]*"\/>/d' "$work/chunk-only/harmolo.ardour"
! grep -Eq "$copies" "$work/chunk-only/harmolo.ardour" || fail "parameter copies left in the session"
HARMOLO_CHUNK_ONLY=1 run_step check "$work/chunk-only"
[ "$(chunk_of "$work/chunk-only")" = "$first" ] || fail "the chunk restored alone saves differently"

echo "ok: Ardour session test"
