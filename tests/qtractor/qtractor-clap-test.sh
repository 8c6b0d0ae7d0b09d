#!/usr/bin/env bash
# Harmolo.clap in Qtractor, a real CLAP host, under Xvfb on JACK's dummy driver: Qtractor's plug-in
# scanner lists it (a note effect: no audio, one MIDI port each way, 34 parameters, an editor), a
# session with it on a MIDI track loads, and its editor opens inside Qtractor at the editor's own
# size, drawn. The picture of the editor is written to the output folder to be looked at.
# Qtractor cannot start its MIDI engine here (no ALSA sequencer device): it says so in a box the
# script answers; MIDI through a host is what our own CLAP host and harmolo-render prove.
# Usage: qtractor-clap-test.sh Harmolo.clap [OUTPUT-FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
clap="$(realpath "$1")"
out="${2:-$(mktemp -d)}"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "qtractor-clap-test: $*" >&2; exit 1; }
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || fail "Qtractor's plug-in scanner $scanner is missing (apt-get install qtractor)"

home="$work/home"
mkdir -p "$home/.clap" "$work/session"
cp "$clap" "$home/.clap/Harmolo.clap"

# What Qtractor's scanner reads from the library: name, audio ins:outs, MIDI ins:outs, parameters.
line="$(printf 'CLAP:%s\n' "$home/.clap/Harmolo.clap" | "$scanner" 2>/dev/null | head -n 1)"
[[ "$line" == "CLAP|Harmolo|0:0|1:1|34:0|GUI"* ]] || fail "the scanner lists: '$line'"
echo "Qtractor's scanner lists the plug-in: $line"

# A screen and a JACK server of the test's own.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
jack="harmolo-qtractor-$$"
jackd -n "$jack" -d dummy -r 44100 -p 512 >"$work/jack.log" 2>&1 &
pids+=($!)
sleep 2

sed -e "s|@DIR@|$work/session|" -e "s|@CLAP@|$home/.clap/Harmolo.clap|" "$here/harmolo-clap.qtr.in" >"$work/session/harmolo-clap.qtr"
HOME="$home" JACK_DEFAULT_SERVER="$jack" CLAP_PATH="$home/.clap" XDG_RUNTIME_DIR="$work" \
  qtractor "$work/session/harmolo-clap.qtr" >"$work/qtractor.log" 2>&1 &
pids+=($!)

window_named() {  # a visible window whose name matches, or nothing
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
}
wait_for_window() {  # name, seconds; answers the engine's error box meanwhile
  local id=""
  for _ in $(seq $(( $2 * 5 ))); do
    local box; box="$(window_named '^Error')"
    [ -n "$box" ] && xdotool windowfocus "$box" key --window "$box" Return 2>/dev/null || true
    id="$(window_named "$1")"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
main="$(wait_for_window 'harmolo-clap.qtr' 40)" || fail "Qtractor did not open the session (log: $(tail -n 3 "$work/qtractor.log"))"
sleep 2
echo "the session with Harmolo on a MIDI track loaded"

# The plug-in in Track 1's list (Qtractor's layout on this screen): a double-click opens its editor.
xdotool mousemove 178 179 click --repeat 2 --delay 80 1
editor="$(wait_for_window '^Harmolo - Track 1' 20)" || fail "the editor did not open"
sleep 2
geometry="$(xdotool getwindowgeometry "$editor" | sed -n 's/.*Geometry: //p')"
[ "$geometry" = "708x552" ] || fail "the editor's window is $geometry, not 708x552"
xwd -silent -id "$editor" -out "$work/editor.xwd"
/usr/bin/python3 - "$work/editor.xwd" "$out/qtractor-clap-editor.png" <<'PY'
# The window's picture as PNG, and whether it is drawn: many colours, none covering most of it.
import struct, sys, zlib, collections
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height, byte_order, bpp, bytes_per_line, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
if bpp != 32:
    sys.exit("qtractor-clap-test: unexpected %d bits per pixel" % bpp)
pixels = data[header_size + ncolors * 12:]
rows, counts = [], collections.Counter()
for y in range(height):
    row = bytearray()
    for x in range(width):
        v = struct.unpack("<I" if byte_order == 0 else ">I", pixels[y * bytes_per_line + 4 * x:y * bytes_per_line + 4 * x + 4])[0]
        rgb = ((v >> 16) & 255, (v >> 8) & 255, v & 255)
        counts[rgb] += 1
        row += bytes(rgb)
    rows.append(bytes(row))
png = b"\x89PNG\r\n\x1a\n"
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows), 9))
png += chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
top = counts.most_common(1)[0][1] / (width * height)
if len(counts) < 50 or top > 0.6:
    sys.exit("qtractor-clap-test: the editor is not drawn (%d colours, the commonest on %.0f%%)" % (len(counts), 100 * top))
PY
echo "the editor opened inside Qtractor at 708 x 552, drawn: $out/qtractor-clap-editor.png"
