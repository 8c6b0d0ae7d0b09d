#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages, when it is missing, then checks
# that every tool the tests call is there and runs, so a missing one fails here and not as tests
# that did not run.
set -euo pipefail

# wine64 holds the 64-bit loader; the `wine` command that runs it comes with the `wine` package.
# wine32 must stay away: its loader cannot run here and the `wine` command would pick it first.
packages=(g++ cmake make googletest libgtest-dev libbenchmark-dev g++-multilib
          mingw-w64 wine wine64 qemu-user libstb-dev zlib1g-dev libz-mingw-w64-dev
          libx11-dev libxtst-dev xvfb xauth fonts-open-sans fonts-dejavu-core
          ardour   # ardour: the real-host session test (ardour7-lua, ardour-vst-scanner)
          xdotool x11-utils imagemagick  # the Ardour GUI check: input, window trees and hints, pictures
          lv2-dev liblilv-dev pkg-config lilv-utils jalv jackd2  # the LV2 edition, its loader and hosts
          qtractor xdotool x11-apps  # a real CLAP host (under Xvfb, on JACK's dummy driver), driven and pictured
          valgrind  # scripts/bench-instructions.sh: the benchmarks' cost in instructions
          python3-markdown weasyprint poppler-utils)  # the user guide as a PDF, and its checks
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

fail() { echo "setup: $*" >&2; exit 1; }
for tool in g++ cmake make qemu-i386 wine x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix ardour7-lua xvfb-run Xvfb; do
  command -v "$tool" >/dev/null || fail "'$tool' is missing after installing ${packages[*]}"
done
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q "install ok installed"; then
  fail "wine32 is installed; its loader cannot run on this machine and 'wine' would pick it. Remove it (apt-get remove wine32)."
fi
[ -x /usr/lib/wine/wine64 ] || fail "the 64-bit wine loader /usr/lib/wine/wine64 is missing"
qemu-i386 --version >/dev/null || fail "qemu-i386 does not run"
[ -x /usr/lib/ardour7/ardour-vst-scanner ] || fail "Ardour's plug-in scanner /usr/lib/ardour7/ardour-vst-scanner is missing"
for tool in lv2info jalv.gtk3 jackd jack_lsp pkg-config valgrind callgrind_annotate xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || fail "'$tool' is missing after installing ${packages[*]}"
done
pkg-config --exists lv2 lilv-0 || fail "the LV2 headers or lilv are missing (lv2-dev, liblilv-dev)"
for tool in pdftotext pdftoppm pdfinfo gzip tar; do
  command -v "$tool" >/dev/null || fail "'$tool' is missing after installing ${packages[*]}"
done
# Debian's Python, whatever python3 comes first on the PATH: its modules make the guide.
/usr/bin/python3 -c 'import markdown, weasyprint, zipfile' 2>/dev/null ||
  fail "/usr/bin/python3 cannot import markdown and weasyprint (python3-markdown, weasyprint)"
for font in /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf; do
  [ -f "$font" ] || fail "the guide's font $font is missing"
done
