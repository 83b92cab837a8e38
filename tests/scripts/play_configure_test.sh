#!/usr/bin/env bash
# scripts/play.sh runs CMake's configure step only when build/ needs it, then builds the game and
# its data set and starts the game with the arguments given. Each case runs a copy of the script
# in a scratch folder of its own, with a stand-in cmake that records its calls (and writes what a
# configure and a build would leave) and a stand-in setup.
#
#   tests/scripts/play_configure_test.sh SOURCE_FOLDER
set -euo pipefail

source_folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# Records the call; a configure leaves a cache and a build file, a build leaves the game.
echo "cmake $*" >>"$CALLS"
if [ "$1" = --build ]; then
  printf '#!/bin/sh\necho "game $*" >>"$CALLS"\n' >build/pomurikone
  chmod +x build/pomurikone
else
  mkdir -p build
  generator="Unix Makefiles"
  case " $* " in *" -G Ninja "*) generator=Ninja ;; esac
  tests=ON
  case " $* " in *" -DGAME_TESTS=OFF "*) tests=OFF ;; esac
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nCMAKE_GENERATOR:INTERNAL=%s\nGAME_TESTS:BOOL=%s\n' \
    "$PWD" "$generator" "$tests" >build/CMakeCache.txt
  if [ "$generator" = Ninja ]; then touch build/build.ninja; else touch build/Makefile; fi
fi
EOF
printf '#!/bin/sh\n' >"$work/bin/ninja"
chmod +x "$work/bin/cmake" "$work/bin/ninja"

readonly CONFIGURE_NEW="cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF"
readonly CONFIGURE_AGAIN="cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF"
readonly BUILD="cmake --build build -j$(nproc) --target pomurikone game_data"
readonly GAME="game -x 1"

failures=0
# case name, what to lay in build/ before (a shell command run in the copy), expected calls
check() {
  local name=$1 before=$2 expected=$3
  local tree="$work/$name"
  mkdir -p "$tree/scripts"
  cp "$source_folder/scripts/play.sh" "$tree/scripts/"
  printf '#!/bin/sh\n' >"$tree/scripts/setup.sh"
  chmod +x "$tree/scripts/setup.sh"
  (cd "$tree" && eval "$before")
  local calls="$work/$name.calls"
  : >"$calls"
  if ! CALLS=$calls PATH="$work/bin:$PATH" "$tree/scripts/play.sh" -x 1 >"$work/$name.out" 2>&1; then
    echo "FAIL: $name: the play command failed:"
    cat "$work/$name.out"
    failures=$((failures + 1))
    return
  fi
  if [ "$(cat "$calls")" != "$expected" ]; then
    echo "FAIL: $name: expected"
    printf '%s\n' "$expected"
    echo "got"
    cat "$calls"
    failures=$((failures + 1))
  fi
}

cache() {  # home folder, GAME_TESTS, build file
  mkdir -p build
  printf 'CMAKE_HOME_DIRECTORY:INTERNAL=%s\nGAME_TESTS:BOOL=%s\n' "$1" "$2" >build/CMakeCache.txt
  if [ -n "$3" ]; then touch "build/$3"; fi
}

check "no-build-folder" ":" "$CONFIGURE_NEW
$BUILD
$GAME"
check "built-for-playing" 'cache "$PWD" OFF Makefile' "$BUILD
$GAME"
check "built-for-playing-with-ninja" 'cache "$PWD" OFF build.ninja' "$BUILD
$GAME"
# CMake keeps the folder's real path; the play command may be reached through a link to it.
check "reached-by-a-link" \
  'mv "$PWD" "$PWD-real" && ln -s "$PWD-real" "$PWD" && cd "$PWD-real" && cache "$PWD" OFF Makefile' \
  "$BUILD
$GAME"
check "built-with-the-tests" 'cache "$PWD" ON Makefile' "$CONFIGURE_AGAIN
$BUILD
$GAME"
check "configure-cut-short" 'cache "$PWD" OFF ""' "$CONFIGURE_AGAIN
$BUILD
$GAME"
check "built-for-another-folder" 'cache /elsewhere/pomurikone OFF Makefile' "$CONFIGURE_NEW
$BUILD
$GAME"
if ! grep -qx "play: build/ was configured for /elsewhere/pomurikone; configuring it for this folder" \
  "$work/built-for-another-folder.out"; then
  echo "FAIL: built-for-another-folder: no line saying why build/ is configured again"
  failures=$((failures + 1))
fi

((failures == 0)) && echo "the play command configures only when build/ needs it"
exit $((failures > 0))
