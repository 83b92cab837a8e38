#!/usr/bin/env bash
# Makes the screenshots of the game's screens (splash, title, help, intro card, an open sign,
# the retry and stage-clear pictures, stages 1 to 8, the boss's phases, the ending) into
# docs/screens/, by playing short replays headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target screenshots
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  build/tools/screenshots/screenshots docs/screens
