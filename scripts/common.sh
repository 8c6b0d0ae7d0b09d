# Shared by the scripts: build folders and how to configure each build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
export WINEDEBUG=-all
# No Mono or Gecko prompts when wine makes its prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"

configure() {  # folder, cmake options...
  local dir="$root/build/$1"; shift
  # ccache, where a developer has it, shares compiled units between checkouts and builds.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${launcher[@]+"${launcher[@]}"} "$@" >/dev/null
}
build() {  # folder, targets...
  local dir="$root/build/$1"; shift
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}
step() { printf '\n=== %s\n' "$*"; }
