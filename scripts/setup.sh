#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quiet and quick when everything is already
# there; otherwise one apt-get run.
#
#   scripts/setup.sh play    what building and playing the game needs
#   scripts/setup.sh         that, and what the tests, benchmarks and fuzzers need
set -euo pipefail

play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libfontconfig-dev libx11-dev libxext-dev fonts-vlgothic
  libmpg123-dev libvorbis-dev libpng-dev libjpeg62-turbo-dev libmp3lame-dev
)
test_packages=(
  clang-14 libclang-rt-14-dev strace
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick xdotool python3 python3-xlib openbox libgl1-mesa-dri
)

packages=("${play_packages[@]}")
if [ "${1:-all}" != play ]; then packages+=("${test_packages[@]}"); fi

# One query for them all: the check runs before every game started by scripts/play.sh.
declare -A installed=()
while read -r name want ok state; do
  if [ "$want $ok $state" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
