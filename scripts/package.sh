#!/usr/bin/env bash
# Builds the Release libraries users install (Linux x86-64, Windows x86-64 and i386), pictures of
# the real editor, the user guide as a PDF and the factory presets, and writes to dist/:
#   Harmolo-<version>-windows.zip          x64/ (Harmolo.dll, Harmolo.clap, Harmolo.vst3/) and x86/
#                                          (Harmolo.dll), each with the guide and Presets/; Licences/,
#                                          INSTALL.txt
#   Harmolo-<version>-linux-x86_64.tar.gz  Harmolo.so, Harmolo.clap, Harmolo.vst3/ and Harmolo.lv2/ (the
#                                          VST 3 and LV2 bundles), the guide, Presets/, Licences/, INSTALL.txt
# The factory presets lie beside each library, where the plug-in finds them (in a VST 3 bundle,
# beside the library in the bundle's folder for its platform, with the guide).
# The same tree gives the same archive bytes: every time stamp is the last commit's, entries are
# sorted, no owner names, and the libraries and the PDF hold no build time or path.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/setup.sh"

SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}"
export SOURCE_DATE_EPOCH

step "Release libraries (Linux x86-64, Windows x86-64 and i386)"
BUILD_TYPE=Release configure release
# The version and guide name the plug-in is built with, as the build wrote them down.
source "$root/build/release/version.env"
build release Harmolo harmolo_clap harmolo_vst3 harmolo_lv2_bundle harmolo-factory-presets harmolo-editor-shots
BUILD_TYPE=Release configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
build win64 Harmolo harmolo_clap harmolo_vst3
BUILD_TYPE=Release configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DHARMOLO_TESTS=OFF
build win32 Harmolo
vst3_linux=vst3/Harmolo.vst3/Contents/x86_64-linux vst3_windows=vst3/Harmolo.vst3/Contents/x86_64-win
for lib in release/bin/Harmolo.so release/bin/Harmolo.clap release/$vst3_linux/Harmolo.so \
           release/lv2/Harmolo.lv2/HarmoloLV2.so win64/bin/Harmolo.dll win64/bin/Harmolo.clap \
           win64/$vst3_windows/Harmolo.vst3 win32/bin/Harmolo.dll; do
  if strings -a "$root/build/$lib" | grep -q -F "$root"; then
    echo "package: build/$lib holds a build path" >&2; exit 1
  fi
done

step "pictures of the editor, the user guide, the factory presets"
bash "$root/scripts/screenshots.sh" release
stage="$root/build/package"
rm -rf "$stage"; mkdir -p "$stage/common/Presets" "$stage/common/Licences"
/usr/bin/python3 "$root/docs/make-guide.py" "$stage/common/$guide" "$version"
"$root/build/release/bin/harmolo-factory-presets" "$stage/common/Presets" >/dev/null
cp "$root/resources/fonts/OpenSans-copyright.txt" "$root/resources/fonts/DejaVu-copyright.txt" "$stage/common/Licences/"

install_text() {  # system
  local lib where
  if [ "$1" = windows ]; then
    lib='Harmolo.dll'
    where='Copy Harmolo.dll from the x64 folder (64-bit hosts) or the x86 folder (32-bit hosts) into
the folder your host scans for VST 2 plug-ins, for example C:\Program Files\VSTPlugins,
and put "Harmolo User Guide.pdf" and the Presets folder beside it: the editor'"'"'s
"Open User Guide" finds the guide there, and Harmolo puts the presets in place.

For hosts that speak CLAP (Bitwig Studio, REAPER, FL Studio, Studio One), copy
Harmolo.clap from the x64 folder into C:\Program Files\Common Files\CLAP instead, with
the guide and the Presets folder beside it.
For hosts that speak VST 3 (Cubase, Nuendo, Studio One, Ableton Live, FL Studio, REAPER,
Bitwig Studio), copy the whole Harmolo.vst3 folder from the x64 folder into
C:\Program Files\Common Files\VST3 instead. The guide and the presets are inside it.'
  else
    lib='Harmolo.so'
    where='Copy Harmolo.so into a folder your host scans for VST 2 plug-ins, for example ~/.vst,
and put "Harmolo User Guide.pdf" and the Presets folder beside it: the editor'"'"'s
"Open User Guide" finds the guide there, and Harmolo puts the presets in place.

For hosts that speak CLAP (Bitwig Studio, REAPER, Qtractor, Zrythm), copy Harmolo.clap
into ~/.clap instead (create it if it is not there), with the guide and the Presets folder
beside it.
For hosts that speak VST 3 (Ardour, REAPER, Bitwig Studio, Qtractor), copy the whole
Harmolo.vst3 folder into ~/.vst3 instead (create it if it is not there). The guide and the
presets are inside it.

For hosts that speak LV2 (Ardour, Qtractor, Carla, Zrythm), copy the whole
Harmolo.lv2 folder into ~/.lv2 instead (create it if it is not there). The factory presets
come with it: the host lists them among the plug-in'"'"'s presets.'
  fi
  cat <<TEXT
Harmolo $version by Kelvane: a MIDI effect plug-in (VST 2, VST 3, CLAP, LV2) that turns every key into a chord.

Installing
$where
Then let your host scan for new plug-ins and put Harmolo on a MIDI track before an instrument.

Factory presets
Keep the Presets folder next to $lib: the first time Harmolo starts it copies them into
Documents/Kelvane/Harmolo/Presets (on Linux ~/Documents/Kelvane/Harmolo/Presets), where
"Load Preset" in the editor's menu lists them. "Restore Factory Presets" brings back deleted ones.

The user guide tells the rest. Licences of the fonts built into $lib and the guide: Licences/.
TEXT
}

step "archives"
dist="$root/dist"
mkdir -p "$dist"
win="$stage/Harmolo-$version-windows"
lin="$stage/Harmolo-$version-linux-x86_64"
mkdir -p "$win/x64" "$win/x86" "$lin"
cp -r "$root/build/win64/bin/Harmolo.dll" "$root/build/win64/bin/Harmolo.clap" "$stage/common/$guide" \
  "$stage/common/Presets" "$win/x64/"
cp -r "$root/build/win64/vst3/Harmolo.vst3" "$win/x64/"
cp -r "$stage/common/$guide" "$stage/common/Presets" "$win/x64/Harmolo.vst3/Contents/x86_64-win/"
cp -r "$root/build/win32/bin/Harmolo.dll" "$stage/common/$guide" "$stage/common/Presets" "$win/x86/"
cp -r "$stage/common/Licences" "$win/"
install_text windows | sed 's/$/\r/' >"$win/INSTALL.txt"
cp "$root/build/release/bin/Harmolo.so" "$root/build/release/bin/Harmolo.clap" "$stage/common/$guide" "$lin/"
cp -r "$root/build/release/lv2/Harmolo.lv2" "$lin/"
cp -r "$root/build/release/vst3/Harmolo.vst3" "$lin/"
cp -r "$stage/common/$guide" "$stage/common/Presets" "$lin/Harmolo.vst3/Contents/x86_64-linux/"
cp -r "$stage/common/Presets" "$stage/common/Licences" "$lin/"
install_text linux >"$lin/INSTALL.txt"
chmod -R u=rwX,go=rX "$win" "$lin"
chmod 755 "$lin/Harmolo.so" "$lin/Harmolo.clap" "$lin/Harmolo.vst3/Contents/x86_64-linux/Harmolo.so" \
  "$lin/Harmolo.lv2/HarmoloLV2.so"

rm -f "$dist/Harmolo-$version-linux-x86_64.tar.gz" "$dist/Harmolo-$version-windows.zip"
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$stage" -cf - "$(basename "$lin")" | gzip -n -9 >"$dist/Harmolo-$version-linux-x86_64.tar.gz"
/usr/bin/python3 - "$stage" "$(basename "$win")" "$dist/Harmolo-$version-windows.zip" <<'PY'
# Sorted entries, the last commit's time, fixed permissions and no extra fields: the same bytes every run.
import os, sys, time, zipfile
base, top, out = sys.argv[1:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]  # zip times start in 1980
entries = []
for folder, dirs, files in os.walk(os.path.join(base, top)):
    rel = os.path.relpath(folder, base).replace(os.sep, "/")
    entries.append(rel + "/")
    entries += [rel + "/" + f for f in files]
with zipfile.ZipFile(out, "w") as z:
    for name in sorted(entries):
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.create_system = 3
        if name.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            z.writestr(info, b"")
        else:
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(base, name), "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
PY
(cd "$dist" && sha256sum "Harmolo-$version-linux-x86_64.tar.gz" "Harmolo-$version-windows.zip")
