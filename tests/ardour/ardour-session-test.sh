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
# A missing Ardour is a set-up failure (exit 2), never a skip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 PATH/TO/Harmolo.so" >&2; exit 2; }
plugin="$(realpath "$1")"
[ -f "$plugin" ] || { echo "set-up: no plug-in at $1" >&2; exit 2; }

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
export LXVST_PATH="$(dirname "$plugin")"
log="$work/ardour.log"

fail() {  # message
  echo "FAILED: $*" >&2
  echo "--- Ardour's output:" >&2
  tail -n 40 "$log" >&2 || true
  exit 1
}

run_step() {  # step, session folder
  HARMOLO_STEP="$1" HARMOLO_SESSION_DIR="$2" HARMOLO_SESSION_NAME=harmolo \
    "$lua_host" "$here/harmolo-session.lua" >>"$log" 2>&1 </dev/null ||
    fail "step '$1' in $2: $(grep -hE '^(FAILED|Error): ' "$log" | tail -n 1)"
}

# The base64 text of the plug-in's chunk in a saved session.
chunk_of() {  # session folder
  tr -d '\n\r\t ' <"$1/harmolo.ardour" | grep -o '<chunk[^>]*>[^<]*</chunk>' || fail "no chunk in $1"
}

echo "scan"
LD_LIBRARY_PATH="$ardour_lib" "$scanner" -f "$plugin" >>"$log" 2>&1 || fail "Ardour's scanner rejected $plugin"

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
! grep -Eq "$copies" "$work/chunk-only/harmolo.ardour" || fail "parameter copies left in the session"
run_step check "$work/chunk-only"
[ "$(chunk_of "$work/chunk-only")" = "$first" ] || fail "the chunk restored alone saves differently"

echo "ok: Ardour session test"
