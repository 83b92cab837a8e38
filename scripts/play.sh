#!/usr/bin/env bash
# Sets up what playing needs, builds the game and its data set (nothing else) and starts the
# game. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target pomurikone game_data
exec build/pomurikone "$@"
