# Shared by the scripts: build folders and how to configure each build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
export WINEDEBUG=-all
# No Mono or Gecko prompts when wine makes its prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"

configure() {  # folder, cmake options...
  local dir="$root/build/$1"; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
}
build() {  # folder, targets...
  local dir="$root/build/$1"; shift
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
step() { printf '\n=== %s\n' "$*"; }
