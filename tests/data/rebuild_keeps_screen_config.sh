#!/usr/bin/env bash
# The player's screen configuration survives a rebuild of the data set after a data source
# changed, and a deleted one is written again with the default. Builds the data set alone, in a
# scratch build of a copy of the sources.
#
#   tests/data/rebuild_keeps_screen_config.sh SOURCE_FOLDER [CMAKE_ARGUMENTS...]
set -euo pipefail

source_folder=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/src"
tar -C "$source_folder" --exclude='./build*' --exclude=./out --exclude=./.git -cf - . |
  tar -C "$work/src" -xf -
# Compiled paths relative to the scratch folder, and no hash of the folder, so that a compiler
# cache serves each run.
export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1

build() {
  cmake --build "$work/build" --target game_data -j2 >"$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log"; exit 1; }
}

cmake -S "$work/src" -B "$work/build" -DGAME_TESTS=OFF "$@" >"$work/configure.log" 2>&1 ||
  { tail -20 "$work/configure.log"; exit 1; }
build
config="$work/build/dats/zscrcnf.txt"
stamp="$work/build/data.stamp"
default="$work/src/tools/data/zscrcnf.txt"
failures=0
check() {  # what, expected text, file
  if [ "$(cat "$3")" != "$2" ]; then
    echo "FAIL: $1: expected"
    printf '%s\n' "$2"
    echo "got"
    cat "$3"
    failures=$((failures + 1))
  fi
}
check "a first build writes the default" "$(cat "$default")" "$config"

# The player edits the setting; then a data source changes (a pull), newer than the data set.
printf 'S:1\n' >"$config"
generated=$(stat -c %Y "$stamp")
echo "# changed" >>"$work/src/tools/data/effects.txt"
touch -d "@$((generated + 1))" "$work/src/tools/data/effects.txt"
build
if [ "$(stat -c %Y "$stamp")" -le "$generated" ]; then
  echo "FAIL: the data set was not made again after its source changed"
  failures=$((failures + 1))
fi
check "the player's setting after the data set was made again" "S:1" "$config"

rm "$config"
build
check "a deleted setting is written again with the default" "$(cat "$default")" "$config"

((failures == 0)) && echo "the screen configuration is written only when it is missing"
exit $((failures > 0))
