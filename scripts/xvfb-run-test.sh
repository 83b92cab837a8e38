#!/usr/bin/env bash
# Runs a test command on a virtual X display of its own (Xvfb picks a free display number, so
# runs side by side do not meet), then ends the display; the command's exit status is the
# script's. Under Xvfb, OpenGL is Mesa's llvmpipe. --no-shm starts a server without the
# MIT-SHM extension; --tcp one that also listens on TCP, reached there (DISPLAY=localhost:N) as
# a server on another machine would be.
# Usage: scripts/xvfb-run-test.sh [--no-shm] [--tcp] command [arguments...]
set -uo pipefail

listen=(-nolisten tcp)
extensions=()
host=""
while [ $# -gt 0 ]; do
    case "$1" in
        --no-shm) extensions=(-extension MIT-SHM) ;;
        --tcp) listen=(-listen tcp); host=localhost ;;
        *) break ;;
    esac
    shift
done

command -v Xvfb >/dev/null || { echo "xvfb-run-test: Xvfb is missing (scripts/setup.sh)"; exit 1; }
work=$(mktemp -d /tmp/pomurikone-xvfb-XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -noreset: a test process starts and ends the kit many times, and each end leaves the server
# without clients. Left to reset then, the server drops whoever connects meanwhile, and the next
# start fails ("x11 not available"), often on a busy machine.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset "${listen[@]}" "${extensions[@]}" \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "xvfb-run-test: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# The X drivers, not the headless ones the other tests set; a runtime folder of our own.
mkdir -m 0700 "$work/runtime"
env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER DISPLAY="$host:$(head -n1 "$work/display")" \
    XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy "$@"
