#!/usr/bin/env bash
# Sets up what playing needs, builds the game and its data set (nothing else) and starts the
# game. Arguments go to the game. CMake's configure step runs only when build/ has not been
# configured yet, or was configured for another source folder or with the tests: a built tree
# goes straight to the (quick) build and the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play

# The value of a variable in build/'s CMake cache, or nothing.
cached() {
  sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt 2>/dev/null
}

configured=false
if [ -f build/CMakeCache.txt ] && { [ -f build/Makefile ] || [ -f build/build.ninja ]; }; then
  home=$(cached CMAKE_HOME_DIRECTORY)
  if [ -n "$home" ] && [ "$(realpath -q "$home" || true)" != "$(realpath .)" ]; then
    # A cache made for another source folder (this one moved or copied): CMake refuses it.
    echo "play: build/ was configured for $home; configuring it for this folder"
    rm -rf build/CMakeCache.txt build/CMakeFiles
  elif [ "$(cached GAME_TESTS)" = OFF ]; then
    configured=true
  fi
fi
if ! $configured; then
  # A new build/ is made with Ninja: it finds a built tree up to date in a tenth of Make's time.
  generator=()
  if [ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF \
    >/dev/null
fi
cmake --build build -j"$(nproc)" --target pomurikone game_data
exec build/pomurikone "$@"
