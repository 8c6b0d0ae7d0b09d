#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages, when it is missing.
set -euo pipefail

packages=(g++ cmake make googletest libgtest-dev libbenchmark-dev g++-multilib
          mingw-w64 wine64 qemu-user libstb-dev zlib1g-dev libz-mingw-w64-dev
          libx11-dev libxtst-dev xvfb xauth fonts-open-sans fonts-dejavu-core)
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
