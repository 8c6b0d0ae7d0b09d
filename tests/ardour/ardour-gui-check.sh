#!/usr/bin/env bash
# Harmolo in Ardour 7's GUI, driven as a musician drives it: Xvfb, JACK's dummy driver, xdotool.
#   1. a session made headless (ardour7-lua) with a MIDI track holding Harmolo, Note1 Start in
#      Touch mode, opened in Ardour's GUI; the plug-in's window opened from the mixer strip;
#   2. a zoom picked in the editor's menu: Ardour's window takes the editor's new size, and its
#      frame cannot be stretched (WM_NORMAL_HINTS min = max);
#   3. the chord setup page: a child of the editor's window, covering it, and it moves with
#      Ardour's window;
#   4. with the transport rolling, a chord typed into a slot: Ardour's title gets its modified
#      mark, and no parameter is written (Note1 Start, in Touch mode, gets no automation from it);
#   5. a drag on Note 1's Start Delay slider, still rolling: one automation pass;
#   6. Ctrl+Q asks whether to save; "Save and quit" stores a state that differs from the first.
# Pictures of each state go to $HARMOLO_EVIDENCE (default: a folder in the temporary one).
# Usage: ardour-gui-check.sh PATH/TO/Harmolo.so | PATH/TO/Harmolo.lv2   (a build without sanitizers)
# What Ardour 7.3 itself cannot do is printed as "ardour:" lines and does not fail the check.
# A missing tool is a set-up failure (exit 2), never a skip.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ $# -eq 1 ] || { echo "usage: $0 PATH/TO/Harmolo.so|PATH/TO/Harmolo.lv2" >&2; exit 2; }
plugin="$(realpath "$1")"
format=vst
[ -d "$plugin" ] && [ "${plugin%.lv2}" != "$plugin" ] && format=lv2
[ -f "$plugin" ] || [ "$format" = lv2 ] || { echo "set-up: no plug-in at $1" >&2; exit 2; }
for tool in ardour ardour7-lua Xvfb jackd jack_lsp xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "set-up: '$tool' is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
ardour_lib=/usr/lib/ardour7

work="$(mktemp -d)"
evidence="${HARMOLO_EVIDENCE:-$work/evidence}"
mkdir -p "$evidence"
rm -f "$evidence/$format"-*
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Everything Ardour and the plug-in write stays in here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_DOCUMENTS_DIR="$work/home/Documents"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_DOCUMENTS_DIR"
export LXVST_PATH="$(dirname "$plugin")" LV2_PATH=/usr/lib/lv2
[ "$format" = lv2 ] && LV2_PATH="$(dirname "$plugin"):/usr/lib/lv2"
# No client may start a server of its own (a second one under the same name breaks the first).
export JACK_DEFAULT_SERVER="harmolo-gui-$$" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
log="$work/ardour.log"
session="$work/session"

fail() {
  # Now and then (one run in four to eight here, never under strace) the JACK server drops Ardour
  # while it loads the session ("CheckSize error" in the server's log, "JACK HALTED" in Ardour's):
  # a set-up fault, not the plug-in's, so the whole check runs again, twice at most.
  local tries="${HARMOLO_GUI_RETRY:-0}"
  if grep -q "JACK HALTED" "$log" 2>/dev/null && [ "$tries" -lt 2 ]; then
    echo "set-up: the JACK server dropped Ardour ($*); running the check again" >&2
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    trap - EXIT
    HARMOLO_GUI_RETRY=$((tries + 1)) exec bash "${BASH_SOURCE[0]}" "$plugin"
  fi
  echo "FAILED ($format): $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$evidence/$format-failure.png" 2>/dev/null || true
  echo "--- Ardour's output:" >&2
  tail -n 20 "$log" >&2 || true
  cp "$log" "$evidence/$format-ardour.log" 2>/dev/null || true
  # To look around after a failure: Ardour stays up this many seconds on DISPLAY, printed here.
  [ -n "${HARMOLO_HOLD:-}" ] && { echo "holding on $DISPLAY" >&2; sleep "$HARMOLO_HOLD"; }
  exit 1
}
shot() { import -window root "$evidence/$format-$1.png"; }  # name
pause() { sleep "$1"; }

# ---- the X server, JACK and Ardour's configuration -------------------------------------------

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"


# A user who has been here before: no first-run wizard, no memory-lock notice, the running JACK
# server started without the Audio/MIDI Setup dialog.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/ui_config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="no-memory-warning" value="1"/>
  </UI>
</Ardour>
EOF
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# ---- the session --------------------------------------------------------------------------------

if [ "$format" = vst ]; then
  LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst-scanner" -f "$plugin" >>"$log" 2>&1 ||
    fail "Ardour's scanner rejected $plugin"
fi
HARMOLO_STEP=create HARMOLO_SESSION_DIR="$session" HARMOLO_FORMAT="$format" \
  ardour7-lua "$here/harmolo-gui-session.lua" >>"$log" 2>&1 </dev/null || fail "could not make the session"

# The plug-in's state as saved: the VST 2 chunk, or the LV2 state file.
state_of() {
  if [ "$format" = vst ]; then
    tr -d '\n\r\t ' <"$session/harmolo.ardour" | grep -o '<chunk[^>]*>[^<]*</chunk>' || true
  else
    local id dir
    id="$(grep -o '<Processor id="[0-9]*"[^>]*type="lv2"' "$session/harmolo.ardour" | grep -o 'id="[0-9]*"' | tr -dc 0-9)"
    dir="$(grep -o '<lv2 [^>]*state-dir="[^"]*"' "$session/harmolo.ardour" | sed 's/.*state-dir="\([^"]*\)"/\1/')"
    tr -d '\n\r\t ' <"$session/plugins/$id/$dir/state.ttl" 2>/dev/null | grep -o 'harmolo#state>"""[^"]*"""' || true
  fi
}
# The Touch parameter's automation events as saved, one "time value" a line.
touch_events() {
  local id=parameter-0
  [ "$format" = lv2 ] && id=parameter-4
  awk -v id="automation-id=\"$id\"" 'index($0, id) { inside = 1 } inside && /<\/AutomationList>/ { exit }
    inside { sub(/.*<events>/, ""); sub(/<\/events>.*/, ""); if ($0 ~ /^[a-z]?[0-9]+ /) print }' "$session/harmolo.ardour"
}

# JACK after the session is made (a headless Ardour on the same server left it unusable).
# A generous client timeout: on a busy machine a late cycle must not throw Ardour off the server.
jackd -t 10000 -d dummy -r 48000 -p 1024 >"$evidence/$format-jack.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

# ---- windows ------------------------------------------------------------------------------------

wait_window() {  # title pattern, seconds -> window id
  local w
  for _ in $(seq $(($2 * 5))); do
    w="$(xdotool search --name "$1" 2>/dev/null | tail -n 1 || true)"
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
geometry() {  # window -> "x y w h" on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}
# The editor's window inside Ardour's plug-in window: the one of the editor's size, deepest first.
editor_window() {  # plug-in window, width, height
  xwininfo -tree -id "$1" | grep -E " $2x$3\+" | tail -n 1 | awk '{print $1}' || true
}
click_at() { xdotool mousemove "$1" "$2" click 1; }
# A point of the editor, given in its own (100 %) pixels.
editor_click() {  # x, y
  read -r ex ey _ _ < <(geometry "$editor")
  click_at "$(awk -v o="$ex" -v v="$1" -v z="$zoom" 'BEGIN {printf "%d", o + v * z}')" \
           "$(awk -v o="$ey" -v v="$2" -v z="$zoom" 'BEGIN {printf "%d", o + v * z}')"
}

# ---- Ardour -------------------------------------------------------------------------------------

started=$(date +%s)
ardour -n -a "$session/harmolo.ardour" >>"$log" 2>&1 &
ardour_pid=$!
pids+=($ardour_pid)
# Ardour tells in boxes that the session was made on another backend and of the machine's
# memory-lock limit (whatever the configuration says): each box's OK, at its bottom right, is pressed.
main=""
for _ in $(seq 18); do
  main="$(wait_window '^harmolo - Ardour$' 5)" && break
  for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    read -r bx by bw bh < <(geometry "$w" 2>/dev/null || echo 0 0 0 0)
    if [ "${bw:-0}" -gt 200 ] && [ "$bh" -gt 80 ] && [ "$bh" -lt 300 ]; then
      echo "box: '$(xdotool getwindowname "$w" 2>/dev/null)' ${bw}x${bh}" >>"$log"
      click_at $((bx + bw - 60)) $((by + bh - 25))
    fi
  done
done
[ -n "$main" ] || fail "Ardour's main window did not appear"
pause 2
# The mixer strip's processor box: a double-click on Harmolo opens its window.
click_at 1327 72
pause 2
xdotool mousemove 323 187 click --repeat 2 --delay 80 1
kind=VST; [ "$format" = lv2 ] && kind=LV2
pluginwin="$(wait_window 'Harmolo \(by Kelvane\)' 20)" || fail "the plug-in's window did not open"
pause 2
zoom=1
editor="$(editor_window "$pluginwin" 708 552)"
[ -n "$editor" ] || fail "no window of the editor's size (708x552) inside Ardour's plug-in window"
shot editor

# ---- a zoom resizes Ardour's window to the editor; the frame is fixed ----------------------------

# The main menu, walked with the keys as the menu takes them: up to Zoom (the last but one), into
# its submenu (Follow System), down to 125 %.
editor_click 18 20
pause 1
for k in Up Up Right Down Down; do xdotool key "$k"; sleep 0.3; done
shot zoom-menu
xdotool key Return
pause 2
zoom=1.25
shot zoom-125
editor="$(editor_window "$pluginwin" 885 690)"
[ -n "$editor" ] || fail "at 125 % the editor's window is not 885x690: $(xwininfo -tree -id "$pluginwin" | tail -n +8)"
read -r _ _ fw fh < <(geometry "$pluginwin")
[ "$fw" -eq 885 ] || fail "Ardour's window is $fw wide for an editor 885 wide"
[ "$fh" -ge 690 ] && [ "$fh" -le $((690 + 60)) ] || fail "Ardour's window is $fh high for an editor 690 high"
hints="$(xprop -id "$pluginwin" WM_NORMAL_HINTS)"
min="$(echo "$hints" | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')"
max="$(echo "$hints" | sed -n 's/.*maximum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')"
if [ -n "$max" ] && [ "$min" = "$max" ]; then
  echo "ok: zoom 125 %: Ardour's window ${fw}x${fh} around the editor 885x690, fixed (min = max = $min)"
elif [ "$format" = vst ]; then
  echo "ok: zoom 125 %: Ardour's window ${fw}x${fh} around the editor 885x690"
  echo "ardour: its VST 2 window is resizable whatever the plug-in says (WM_NORMAL_HINTS min $min, no max)"
  # What a user's stretch then gives (a window manager allows it): a frame larger than the editor.
  xdotool windowsize "$pluginwin" $((fw + 200)) $((fh + 150))
  pause 1.5
  shot stretched
  xdotool windowsize "$pluginwin" "$fw" "$fh"
  pause 1.5
else
  fail "Ardour's LV2 window can be stretched (WM_NORMAL_HINTS min '$min', max '$max')"
fi

# ---- the chord setup page: a child of the editor that moves with Ardour's window ----------------

editor_click 646 528              # Chord Setup
pause 2
page="$(xwininfo -children -id "$editor" | grep -E '^ +0x' | grep -E '885x690\+0\+0' | awk '{print $1}' | head -n 1)"
[ -n "$page" ] || fail "the chord setup page is not a child window covering the editor: $(xwininfo -children -id "$editor" | tail -n +6)"
shot chord-setup
xdotool windowmove "$pluginwin" 700 200
pause 2
read -r ex ey _ _ < <(geometry "$editor")
read -r px py _ _ < <(geometry "$page")
[ "$px $py" = "$ex $ey" ] || fail "after the move the page is at $px,$py and the editor at $ex,$ey"
shot chord-setup-moved
echo "ok: the chord setup page ($page) is a child of the editor ($editor) and moved with Ardour's window to $px,$py"

# ---- a chord typed into a slot marks the session modified, and writes no parameter -------------
# The transport rolls from here on: a parameter write would leave points on Note1 Start (Touch).

first="$(state_of)"
click_at 157 43                   # Ardour's Play button
pause 1.5
[ "$(xdotool getwindowname "$main")" = "harmolo - Ardour" ] || fail "the session is marked modified before any edit: $(xdotool getwindowname "$main")"
editor_click 443 378              # the Notes of slot B
pause 0.5
xdotool type --delay 60 "0,4,7"
pause 0.5
editor_click 643 528              # Back
pause 2
title="$(xdotool getwindowname "$main")"
[ "$title" = "*harmolo - Ardour" ] || fail "after a chord edit Ardour's title is '$title'"
shot chord-edited
echo "ok: a chord typed into slot B marks the session modified ('$title')"

# ---- Touch: a drag on a slider records one pass -------------------------------------------------

if [ "$format" = vst ] && [ "${HARMOLO_VST_TOUCH:-0}" != 1 ]; then
  echo "ardour: the VST 2 Touch drag is left out: Ardour 7.3 crashes (SIGSEGV in TempoMap::metric_at, from"
  echo "        AutomationControl::start_touch) on audioMasterBeginEdit from its editor thread; HARMOLO_VST_TOUCH=1 runs it"
  touched=0
else
  xdotool windowmove "$pluginwin" 1000 300
  pause 1
  read -r ex ey _ _ < <(geometry "$editor")
  y=$(awk -v o="$ey" 'BEGIN {printf "%d", o + 77 * 1.25}')
  xdotool mousemove $((ex + 200)) "$y" mousedown 1
  for dx in $(seq 220 20 500); do xdotool mousemove $((ex + dx)) "$y"; sleep 0.08; done
  shot touch-drag
  xdotool mouseup 1
  pause 1
  kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour ended during the drag"
  touched=1
fi
click_at 182 43                   # Stop
pause 1

# ---- Ctrl+Q asks; "Save and quit" stores the edited state ---------------------------------------

xdotool mousemove 600 300 windowfocus "$main"
pause 0.3
xdotool key ctrl+q
dialog="$(wait_window '^Unsaved Session$' 10)" || fail "Ctrl+Q quit without asking to save"
pause 1
shot quit-asks
read -r dx dy _ _ < <(geometry "$dialog")
click_at $((dx + 257)) $((dy + 126))   # Save and quit
for _ in $(seq 100); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$ardour_pid" 2>/dev/null && fail "Ardour did not quit after 'Save and quit'"
echo "ok: Ctrl+Q asked whether to save"
[ "$(state_of)" != "$first" ] || fail "the saved state is the one from before the chord edit"
echo "ok: the state saved on quit holds the edit"

events="$(touch_events)"
echo "$events" >"$evidence/$format-touch-events.txt"
# A pass: the values leave the line's resting value and come back to it. The drag makes one;
# the chord edit, made while the transport rolled, none.
passes="$(echo "$events" | awk 'NR == 1 { rest = $2 } { away = ($2 != rest) } away && !was { n++ } { was = away } END { print n + 0 }')"
[ "$passes" -eq "$touched" ] || fail "Note1 Start holds $passes automation passes, not $touched: $(echo "$events" | tr '\n' ' ')"
echo "ok: Note1 Start holds $passes automation pass(es) ($(echo "$events" | wc -l) events): the chord edit wrote no parameter"
echo "ok: Ardour GUI check ($format) in $(($(date +%s) - started)) s; pictures in $evidence"
