#!/usr/bin/env bash
# Builds the data set and writes its contact sheet, docs/contact-sheet.png: the sprite sheet at
# 2x with every set labelled, and every picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target game_data contact_sheet
mkdir -p docs
build/tools/contact_sheet build docs/contact-sheet.png
echo "wrote docs/contact-sheet.png"
