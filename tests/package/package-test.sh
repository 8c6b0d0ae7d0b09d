#!/usr/bin/env bash
# The packages as a musician gets them: scripts/package.sh twice gives the same archive bytes; the
# unpacked Linux library is scanned by Ardour's scanner, plays a factory preset through
# harmolo-render and puts the factory presets beside it into a fresh documents folder; the unpacked Windows x86-64 DLL, loaded under wine, has its editor offer the
# guide that lies beside it; the guide's text has every section of docs/user-guide.md.
# Usage: bash tests/package/package-test.sh   (after the Release builds of scripts/test-all.sh)
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
# The version and guide name of the Release build, as its configuration wrote them down.
source "$root/build/release/version.env"
linux="Harmolo-$version-linux-x86_64"
windows="Harmolo-$version-windows"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

step "package twice: the same bytes"
bash "$root/scripts/package.sh" >"$work/package1.log" 2>&1 || { tail -n 30 "$work/package1.log"; fail "package.sh"; }
mkdir -p "$work/first"
cp "$root/dist/$linux.tar.gz" "$root/dist/$windows.zip" "$work/first/"
bash "$root/scripts/package.sh" >"$work/package2.log" 2>&1 || { tail -n 30 "$work/package2.log"; fail "package.sh (second run)"; }
for a in "$linux.tar.gz" "$windows.zip"; do
  cmp "$work/first/$a" "$root/dist/$a" || fail "$a differs between two runs"
  echo "same bytes: $a"
done

# The programs that look at the unpacked archives (already there after scripts/test-all.sh's builds).
build release harmolo-render harmolo-guide-probe libcheck >/dev/null
build win64 harmolo-guide-probe >/dev/null

step "what the archives hold"
mkdir -p "$work/linux" "$work/windows"
tar -xzf "$root/dist/$linux.tar.gz" -C "$work/linux"
(cd "$work/windows" && /usr/bin/python3 -m zipfile -e "$root/dist/$windows.zip" .)
lin="$work/linux/$linux" win="$work/windows/$windows"
v3lin="$lin/Harmolo.vst3/Contents/x86_64-linux" v3win="$win/x64/Harmolo.vst3/Contents/x86_64-win"
for f in "$lin/Harmolo.so" "$lin/Harmolo.clap" "$win/x64/Harmolo.clap" "$v3lin/Harmolo.so" "$v3lin/$guide" "$v3win/Harmolo.vst3" "$v3win/$guide" "$lin/Harmolo.lv2/manifest.ttl" "$lin/Harmolo.lv2/Harmolo.ttl" "$lin/Harmolo.lv2/presets.ttl" \
         "$lin/Harmolo.lv2/HarmoloLV2.so" "$lin/$guide" "$lin/INSTALL.txt" "$lin/Licences/OpenSans-copyright.txt" \
         "$lin/Licences/DejaVu-copyright.txt" "$win/x64/Harmolo.dll" "$win/x64/$guide" "$win/x86/Harmolo.dll" \
         "$win/x86/$guide" "$win/INSTALL.txt" "$win/Licences/OpenSans-copyright.txt" "$win/Licences/DejaVu-copyright.txt"; do
  [ -s "$f" ] || fail "missing from the archives: ${f#"$work/"}"
done
presets=("$lin/Presets/"*.kelvanep)
[ "${#presets[@]}" -ge 10 ] || fail "only ${#presets[@]} factory presets in the Linux archive"
for arch in x64 x86; do
  diff -r "$lin/Presets" "$win/$arch/Presets" || fail "the archives hold different presets ($arch)"
done
for bundle in "$v3lin" "$v3win"; do
  diff -r "$lin/Presets" "$bundle/Presets" || fail "a VST 3 bundle holds different presets (${bundle#"$work/"})"
done
[ "$(tar -tvzf "$root/dist/$linux.tar.gz" | awk '{print $2}' | sort -u)" = "0/0" ] || fail "owner names in the tar archive"
"$root/build/release/bin/libcheck" exports "$win/x86/Harmolo.dll" >/dev/null || fail "the i386 DLL's exports"
echo "both archives hold the libraries, the guide, ${#presets[@]} presets, the licences and INSTALL.txt"

step "Ardour's scanner on the unpacked library"
ardour_lib=/usr/lib/ardour7
(export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
   XDG_DATA_HOME="$work/home/.local/share"
 mkdir -p "$XDG_CACHE_HOME"
 LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst-scanner" -f "$lin/Harmolo.so" >"$work/scan.log" 2>&1) ||
  { cat "$work/scan.log"; fail "Ardour's scanner rejected the unpacked library"; }
grep -q "Found Plugin: .* Harmolo" "$work/scan.log" || { cat "$work/scan.log"; fail "Ardour's scanner found no Harmolo"; }
echo "scanned: $(grep 'Found Plugin' "$work/scan.log")"

step "a factory preset through harmolo-render changes what it plays"
export XDG_DOCUMENTS_DIR="$work/documents"  # the instances' settings, never the user's
mkdir -p "$XDG_DOCUMENTS_DIR"
render="$root/build/release/bin/harmolo-render"
"$render" "$root/examples/melody.mid" "$work/plain.mid" --plugin "$lin/Harmolo.so" >/dev/null
for p in "Jazz Voicings" "Strummed Guitar"; do
  "$render" "$root/examples/melody.mid" "$work/$p.mid" --plugin "$lin/Harmolo.so" --preset "$lin/Presets/$p.kelvanep" >/dev/null
  ! cmp -s "$work/plain.mid" "$work/$p.mid" || fail "the preset '$p' changed nothing in the render"
  echo "'$p' renders differently from the defaults"
done
# The first instance found no presets folder in the fresh documents folder: it made one and put
# the presets that lie beside the library in it.
cmp_dirs="$XDG_DOCUMENTS_DIR/Kelvane/Harmolo/Presets"
diff -r "$lin/Presets" "$cmp_dirs" || fail "the first instance did not put the factory presets in place"
echo "the first instance put ${#presets[@]} factory presets into the documents folder"

step "the unpacked LV2 bundle: lv2info reads it, and it renders as the unpacked library does"
# A folder of LV2 bundles, as ~/.lv2 is: lilv takes everything in LV2_PATH's folders for a bundle.
mkdir -p "$work/lv2"
cp -r "$lin/Harmolo.lv2" "$work/lv2/"
lv2_out="$(LV2_PATH="$work/lv2:/usr/lib/lv2" lv2info http://kelvane.com/plugins/harmolo 2>"$work/lv2info.err")" ||
  fail "lv2info cannot read the unpacked bundle"
[ ! -s "$work/lv2info.err" ] || { cat "$work/lv2info.err"; fail "lv2info warns about the unpacked bundle"; }
grep -q "Bundle: *file://$work/lv2/Harmolo.lv2/" <<<"$lv2_out" || fail "lv2info found the bundle elsewhere"
# A preset without random parts: the random generator is seeded from the clock.
"$render" "$root/examples/melody.mid" "$work/so.mid" --plugin "$lin/Harmolo.so" --preset "$lin/Presets/Cascade.kelvanep" >/dev/null
"$render" "$root/examples/melody.mid" "$work/lv2.mid" --plugin "$lin/Harmolo.lv2" --preset "$lin/Presets/Cascade.kelvanep" >/dev/null
cmp "$work/so.mid" "$work/lv2.mid" || fail "the unpacked bundle renders differently from the library"
"$render" "$root/examples/melody.mid" "$work/clap.mid" --plugin "$lin/Harmolo.clap" --preset "$lin/Presets/Cascade.kelvanep" >/dev/null
cmp "$work/so.mid" "$work/clap.mid" || fail "the unpacked CLAP library renders differently from the VST 2 library"
"$render" "$root/examples/melody.mid" "$work/vst3.mid" --plugin "$lin/Harmolo.vst3" --preset "$lin/Presets/Cascade.kelvanep" >/dev/null
cmp "$work/so.mid" "$work/vst3.mid" || fail "the unpacked VST 3 bundle renders differently from the library"
echo "the bundle renders 'Cascade' as the library does"

step "the unpacked Windows x86-64 DLL under wine finds the guide beside it"
menu_height() {  # probe command...
  xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$@" 2>"$work/probe.err" | sed -n 's/^main menu height \([0-9]*\).*$/\1/p'
}
mkdir -p "$work/no-guide"
cp "$win/x64/Harmolo.dll" "$work/no-guide/"
with="$(menu_height wine "$root/build/win64/bin/harmolo-guide-probe.exe" "Z:$win/x64/Harmolo.dll")"
without="$(menu_height wine "$root/build/win64/bin/harmolo-guide-probe.exe" "Z:$work/no-guide/Harmolo.dll")"
[ -n "$with" ] && [ -n "$without" ] || { cat "$work/probe.err"; fail "the editor's main menu did not open under wine"; }
[ "$with" -gt "$without" ] || fail "no \"Open User Guide\" beside the DLL (menu $with pixels high, $without without the guide)"
echo "menu with the guide beside the DLL: $with pixels, without: $without"
cp "$lin/Harmolo.so" "$work/no-guide/"
with="$(menu_height "$root/build/release/bin/harmolo-guide-probe" "$lin/Harmolo.so")"
without="$(menu_height "$root/build/release/bin/harmolo-guide-probe" "$work/no-guide/Harmolo.so")"
[ -n "$with" ] && [ -n "$without" ] && [ "$with" -gt "$without" ] ||
  fail "the Linux library's editor does not offer the guide beside it ($with / $without)"
echo "the same for the Linux library: $with and $without pixels"

step "the guide has every section"
pdftotext -layout "$lin/$guide" "$work/guide.txt"
missing=0
while IFS= read -r title; do
  grep -qF "$title" "$work/guide.txt" || { echo "  missing: $title"; missing=1; }
done < <(sed -n 's/^##\{1,2\} \(.*\)$/\1/p' "$root/docs/user-guide.md")
[ "$missing" -eq 0 ] || fail "sections missing from the guide's text"
pages="$(pdfinfo "$lin/$guide" | sed -n 's/^Pages: *//p')"
echo "every section title is in the guide ($pages pages)"
echo "package checks passed"
