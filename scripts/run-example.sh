#!/usr/bin/env bash
# Sets up, builds the plug-in and harmolo-render, and chordifies the bundled example melody.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/setup.sh"
step "build (release)"
BUILD_TYPE=Release configure release
build release Harmolo harmolo-render
mkdir -p "$root/out"
step "render examples/melody.mid -> out/melody-chords.mid"
"$root/build/release/bin/harmolo-render" "$root/examples/melody.mid" "$root/out/melody-chords.mid" "$@"
