#!/usr/bin/env bash
# Pictures of the real editor for the documentation: builds the Linux library and
# harmolo-editor-shots, then opens the editor through the library's entry point in a host window
# under Xvfb, in each skin, and writes docs/pictures/<skin>-{editor,note-values,chord-setup,presets,menu,about}.png
# (the chord setup page learning a row's chord from the keyboard), and carbon-{editor,menu}-200.png
# at 200 %.
# Settings and the presets the browser lists live in a scratch documents folder, never the user's.
# Usage: bash scripts/screenshots.sh [build folder, default build/native]
set -euo pipefail
source "$(dirname "$0")/common.sh"
folder="${1:-native}"
build_dir="$root/build/$folder"
[ -f "$build_dir/CMakeCache.txt" ] || BUILD_TYPE=Release configure "$folder"
build "$folder" Harmolo harmolo-editor-shots harmolo-factory-presets
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/Documents" "$scratch/lib" "$root/docs/pictures"
# The library as the archives hold it, with the factory presets beside it (the main menu then
# offers to restore them).
cp -p "$build_dir/bin/Harmolo.so" "$scratch/lib/"  # its date is the build date About shows
"$build_dir/bin/harmolo-factory-presets" "$scratch/lib/Presets" >/dev/null
# A home of its own too: nothing of the user's settings is read or written.
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DOCUMENTS_DIR="$scratch/home/Documents" \
  xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
  "$build_dir/bin/harmolo-editor-shots" "$scratch/lib/Harmolo.so" "$root/docs/pictures"
