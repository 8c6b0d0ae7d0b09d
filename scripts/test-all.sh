#!/usr/bin/env bash
# Sets up, builds every target and runs every test: Linux x86-64 with sanitizers and under
# ThreadSanitizer, then the Release builds users install (Linux x86-64, Linux i386, Windows
# x86-64 and i386), whose tests run on those very libraries; then checks the libraries' exports
# and imports and that the runnable builds render and store byte-identical results.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/setup.sh"
failures=()
check() {  # name, command...
  local name="$1"; shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures+=("$name"); fi
}
run_ctest() {  # folder, ctest options...
  local dir="$root/build/$1"; shift
  local log="$dir/ctest-output.log"
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 900 "$@") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] && return 0
  # LeakSanitizer's own tracer now and then crashes at a process's exit after every test in it
  # passed (a known fault of the sanitizer runtime, not a leak report). Only then are the
  # failed tests run once more; any other failure stands.
  grep -q 'LeakSanitizer has encountered a fatal error' "$log" || return 1
  echo "LeakSanitizer's tracer crashed at exit: running the failed tests once more"
  (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 900 --rerun-failed)
}

step "Linux x86-64 (AddressSanitizer, UndefinedBehaviorSanitizer)"
BUILD_TYPE=Debug configure native -DHARMOLO_SANITIZE=ON
build native
check "native tests" run_ctest native

step "Linux x86-64 (ThreadSanitizer)"
BUILD_TYPE=Debug configure tsan -DHARMOLO_TSAN=ON
build tsan harmolo_core_tests harmolo_realtime_tests harmolo_editor_threads_tests Harmolo
check "thread tests" run_ctest tsan -R 'harmolo_(core|realtime|editor_threads)_tests'

step "Linux x86-64 Release"
BUILD_TYPE=Release configure release
build release
check "release tests" run_ctest release

step "Linux i386 Release (under qemu-i386)"
BUILD_TYPE=Release configure i386 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-i386.cmake"
build i386
check "i386 tests" run_ctest i386

step "Windows x86-64 Release (under wine)"
BUILD_TYPE=Release configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
build win64
check "win64 tests" run_ctest win64

step "gallery pictures (harmolo-gallery --headless), the same on Linux and Windows"
gallery_same() {
  local out="$root/build/gallery"
  rm -rf "$out"; mkdir -p "$out/native" "$out/win64"
  "$root/build/native/bin/harmolo-gallery" --headless --out "$out/native" >"$out/native.list"
  wine "$root/build/win64/bin/harmolo-gallery.exe" --headless --out "Z:$out/win64" >/dev/null
  # The gallery names every picture it wrote: the folder holds exactly those, the same number of
  # 100 % pictures for every skin (the zoomed ones, "-200", show one skin), and the Windows build
  # wrote the same bytes.
  local listed plain skins
  listed="$(sed 's#.*[/\\]##' "$out/native.list" | tr -d '\r' | sort)"
  plain="$(grep -v -- '-200\.png$' <<<"$listed")"
  skins="$(ls "$root/resources/skins" | wc -l)"
  [ -n "$listed" ] && [ "$listed" = "$(ls "$out/native" | sort)" ] &&
    [ $(( $(wc -l <<<"$plain") % skins )) -eq 0 ] && diff -r "$out/native" "$out/win64"
}
check "gallery pictures" gallery_same

step "Windows i386 Release (built and inspected; cannot run here)"
BUILD_TYPE=Release configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DHARMOLO_TESTS=OFF
build win32 Harmolo

step "exports and imports"
libcheck="$root/build/native/bin/libcheck"
expected_exports=$'VSTPluginMain\nmain\nwinampDSPGetHeader2'
exports_ok() {  # library
  local got; got="$("$libcheck" exports "$1" | sort)"
  [ "$got" = "$(sort <<<"$expected_exports")" ] || { echo "  $1 exports:"; echo "$got" | sed 's/^/    /'; return 1; }
}
system_imports_only() {  # dll
  local bad; bad="$("$libcheck" imports "$1" | grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|ntdll|ws2_32|shlwapi|version|comctl32|winmm|uxtheme|dwmapi|imm32)\.dll$' || true)"
  [ -z "$bad" ] || { echo "  $1 imports non-system DLLs: $bad"; return 1; }
}
for lib in native/bin/Harmolo.so release/bin/Harmolo.so i386/bin/Harmolo.so win64/bin/Harmolo.dll win32/bin/Harmolo.dll; do
  check "exports of $lib" exports_ok "$root/build/$lib"
done
lv2_exports_ok() {  # the LV2 library: its descriptors and nothing else
  local got; got="$("$libcheck" exports "$root/build/release/lv2/Harmolo.lv2/HarmoloLV2.so" | sort)"
  [ "$got" = "$(printf 'lv2_descriptor\nlv2ui_descriptor' | sort)" ] || { echo "  exports: $got"; return 1; }
}
check "exports of release/lv2/Harmolo.lv2/HarmoloLV2.so" lv2_exports_ok
clap_exports_ok() {  # a CLAP library: its entry record and nothing else
  local got; got="$("$libcheck" exports "$1")"
  [ "$got" = "clap_entry (data)" ] || { echo "  exports: $got"; return 1; }
}
for lib in native/bin/Harmolo.clap release/bin/Harmolo.clap win64/bin/Harmolo.clap; do
  check "exports of $lib" clap_exports_ok "$root/build/$lib"
done
vst3_exports_ok() {  # a VST 3 bundle's library: the factory with the platform's module entry and exit
  local got; got="$("$libcheck" exports "$root/build/$1" | sort)"
  [ "$got" = "$(printf '%s\n' "${@:2}" | sort)" ] || { echo "  $1 exports: $got"; return 1; }
}
for build in native release; do
  check "exports of $build/vst3/Harmolo.vst3" vst3_exports_ok "$build/vst3/Harmolo.vst3/Contents/x86_64-linux/Harmolo.so" \
    GetPluginFactory ModuleEntry ModuleExit
done
check "exports of win64/vst3/Harmolo.vst3" vst3_exports_ok "win64/vst3/Harmolo.vst3/Contents/x86_64-win/Harmolo.vst3" \
  GetPluginFactory InitDll ExitDll
for dll in win64/bin/Harmolo.dll win32/bin/Harmolo.dll win64/bin/Harmolo.clap \
           win64/vst3/Harmolo.vst3/Contents/x86_64-win/Harmolo.vst3; do
  check "imports of $dll" system_imports_only "$root/build/$dll"
done
refuses_broken_exports() {  # a copy of the x86-64 DLL whose first export lies outside the image
  local broken="$root/build/compare-broken-exports.dll"
  python3 "$root/tests/release/broken-exports.py" "$root/build/win64/bin/Harmolo.dll" "$broken"
  ! "$libcheck" exports "$broken" >/dev/null 2>&1
}
check "libcheck refuses exports outside the code" refuses_broken_exports

step "the same renders and states on every runnable build (the Release libraries, and the sanitizer build)"
cmp_dir="$root/build/compare"
rm -rf "$cmp_dir"; mkdir -p "$cmp_dir"
# Each case: its name, then the options of harmolo-render.
render_cases=(default shaped nochord)
case_default=()
case_shaped=(--param "Note2 Start=10" --param "Note3 Velocity Scale=-40" --param "Note1 End=300"
             --param "Transpose=-5" --slot 4 --rate 48000 --block 256)
case_nochord=(--slot "No Chord" --param "Transpose=12" --block 32)
render_all() {  # case name, options...
  local name="$1"; shift
  "$root/build/release/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-release.mid" \
    --save-state "$cmp_dir/$name-release.state" "$@" >/dev/null
  "$root/build/native/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-native.mid" \
    --save-state "$cmp_dir/$name-native.state" "$@" >/dev/null
  qemu-i386 "$root/build/i386/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-i386.mid" \
    --save-state "$cmp_dir/$name-i386.state" "$@" >/dev/null
  wine "$root/build/win64/bin/harmolo-render.exe" "Z:$root/examples/melody.mid" "Z:$cmp_dir/$name-win64.mid" \
    --save-state "Z:$cmp_dir/$name-win64.state" "$@" >/dev/null
  "$root/build/release/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-lv2.mid" \
    --save-state "$cmp_dir/$name-lv2.state" --plugin "$root/build/release/lv2/Harmolo.lv2" "$@" >/dev/null
  "$root/build/release/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-clap.mid" \
    --save-state "$cmp_dir/$name-clap.state" --plugin "$root/build/release/bin/Harmolo.clap" "$@" >/dev/null
  wine "$root/build/win64/bin/harmolo-render.exe" "Z:$root/examples/melody.mid" "Z:$cmp_dir/$name-clap-win64.mid" \
    --save-state "Z:$cmp_dir/$name-clap-win64.state" --plugin "Z:$root/build/win64/bin/Harmolo.clap" "$@" >/dev/null
  "$root/build/release/bin/harmolo-render" "$root/examples/melody.mid" "$cmp_dir/$name-vst3.mid" \
    --save-state "$cmp_dir/$name-vst3.state" --plugin "$root/build/release/vst3/Harmolo.vst3" "$@" >/dev/null
  wine "$root/build/win64/bin/harmolo-render.exe" "Z:$root/examples/melody.mid" "Z:$cmp_dir/$name-win64-vst3.mid" \
    --save-state "Z:$cmp_dir/$name-win64-vst3.state" --plugin "Z:$root/build/win64/vst3/Harmolo.vst3" "$@" >/dev/null
  for build in native i386 win64 lv2 clap clap-win64 vst3 win64-vst3; do
    cmp "$cmp_dir/$name-release.mid" "$cmp_dir/$name-$build.mid" || return 1
    cmp "$cmp_dir/$name-release.state" "$cmp_dir/$name-$build.state" || return 1
  done
}
for name in "${render_cases[@]}"; do
  declare -n options="case_$name"
  check "identical render '$name'" render_all "$name" ${options[@]+"${options[@]}"}
  unset -n options
done

step "Ardour: a real host's session with the plug-in (the Linux x86-64 Release library)"
# Ardour cannot load the sanitizer build; the Release library is what users install anyway.
check "Ardour session test" bash "$root/tests/ardour/ardour-session-test.sh" "$root/build/release/bin/Harmolo.so"
check "Ardour session test (LV2)" bash "$root/tests/ardour/ardour-session-test.sh" "$root/build/release/lv2/Harmolo.lv2"
check "Ardour session test (VST 3)" bash "$root/tests/ardour/ardour-session-test.sh" "$root/build/release/vst3/Harmolo.vst3"

step "Qtractor: a real CLAP host lists Harmolo.clap, loads a session with it and opens its editor (Release library)"
check "Qtractor CLAP test" bash "$root/tests/qtractor/qtractor-clap-test.sh" "$root/build/release/bin/Harmolo.clap" "$root/build/qtractor"

step "packages: scripts/package.sh twice, the unpacked libraries in Ardour's scanner, harmolo-render and wine"
check "package test" bash "$root/tests/package/package-test.sh"

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAILED: ${failures[*]}"
  exit 1
fi
echo "all checks passed"
