#!/usr/bin/env bash
# End-to-end run of the built game on a virtual X display. A copy of the executable gets a
# small data set beside it; in each of the four screen modes the game must open its window at
# the mode's size, show the off-white splash screen, and end with code 0 on Escape or when its
# window is closed. Then: a missing picture must end it with a failure code and a line naming
# the file, and a second copy must not start (-1, exit status 255) and say why.
# Every wait polls against a generous time limit, never a fixed sleep: on a busy machine (every
# core taken, a two-core CI runner) a start or an answer of the X server may take many seconds.
# Usage: scripts/e2e-modes.sh path/to/pomurikone
set -uo pipefail

LIMIT=120  # seconds any one thing may take to happen

game=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/pomurikone-e2e-XXXXXX)
xvfb_pid=""
failures=0

cleanup() {
    for pid in $(jobs -p); do
        [ "$pid" != "$xvfb_pid" ] && kill "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the command every tenth of a second until it succeeds; fails after $1 seconds.
poll() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

for tool in Xvfb openbox xdotool xprop import convert /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh)"; exit 1; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "e2e: python3-xlib is missing"; exit 1; }

# ---- The data set ----------------------------------------------------------------------------

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

write_wav() {
    local bytes=8820  # 0.2 s of mono 16-bit silence at 22050 Hz
    { printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16; le16 1; le16 1
      le32 22050; le32 44100; le16 2; le16 16; printf 'data'; le32 "$bytes"
      head -c "$bytes" /dev/zero; } >"$1"
}

make_game_folder() {
    local dir=$1
    mkdir -p "$dir/dats" "$dir/snds"
    cp "$game" "$dir/pomurikone"
    for f in moriback mori_cave mori_red; do
        convert -size 320x240 xc:'rgb(40,80,40)' "PNG24:$dir/dats/$f.png"
    done
    convert -size 64x64 xc:'rgb(40,80,40)' "PNG24:$dir/dats/bmpaa.png"
    for f in title gameyod gameover gameclea; do
        convert -size 320x240 xc:'rgb(60,60,90)' "BMP3:$dir/dats/$f.bmp"
    done
    convert -size 320x1200 xc:'rgb(90,60,60)' "BMP3:$dir/dats/bmpresipi.bmp"
    convert -size 320x728 xc:'rgb(71,108,108)' "BMP3:$dir/dats/bmp.bmp"
    for f in BGM_qz_cyber01 BGM_qz_4_field03 BGM_pokutanet BGM_qz_neorock07 BGM_qz_acoustic05; do
        write_wav "$dir/snds/$f.mp3"
    done
    write_wav "$dir/snds/item.wav"
    printf '# effects\nitem.wav\n' >"$dir/snds/0sndcfg.txt"
}

make_game_folder "$work/game"

# A session of our own: the single-instance lock lives in the runtime folder, so runs of this
# script side by side (or a game already open on this machine) do not count as other copies.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# ---- The virtual display ---------------------------------------------------------------------

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
poll "$LIMIT" test -s "$work/display" ||
    { echo "e2e: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# The game draws through X; only the sound card is a dummy.
run_env=(env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER SDL_AUDIODRIVER=dummy)

# Prints the first client window of the window manager other than window $1 (a message box),
# waiting up to LIMIT seconds for one; prints nothing when none shows.
other_client() {
    box=$(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' |
        while read -r w; do [ "$((w))" != "$1" ] && echo "$((w))"; done | head -n1)
    [ -n "$box" ]
}
find_box() {
    local box=""
    poll "$LIMIT" other_client "$1"
    echo "$box"
}

# Waits up to $2 seconds for our child $1 to end; sets status to its exit status, or to
# "timeout" (and kills it: the game turns SIGTERM into a close request it may not reach).
wait_exit() {
    local pid=$1 limit=$2
    if poll "$limit" not_running "$pid"; then
        wait "$pid"
        status=$?
        return
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=timeout
}
not_running() { ! kill -0 "$1" 2>/dev/null; }

# The game's visible window, by its process id (a slow start under a loaded machine or the
# sanitizers may take a while).
find_window() {
    timeout "$LIMIT" xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | tail -n1
}

# Gives window $1 the focus; fails when the window manager has not given it in LIMIT seconds.
activate() {
    timeout "$LIMIT" xdotool windowactivate --sync "$1" 2>/dev/null
    poll "$LIMIT" is_active "$1"
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

close_window() {
    [ -n "$1" ] || return
    /usr/bin/python3 - "$1" <<'EOF'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                     data=(32, [delete, X.CurrentTime, 0, 0, 0]))
w.send_event(event, event_mask=X.NoEventMask)
d.flush()
EOF
}

# Asks the game $1 to close through every window it shows now (the renderer may have made its
# window anew since it was first found), and asks again every few seconds until it has ended.
close_game() {
    local pid=$1 end=$((SECONDS + LIMIT)) w
    while [ "$SECONDS" -lt "$end" ]; do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            close_window "$w" 2>/dev/null
        done
        poll 5 not_running "$pid" && return
    done
}

# Pixels of the screen holding exactly the splash's off-white.
count_off_white() {
    import -window root "png:$1" 2>/dev/null
    convert "$1" -format %c histogram:info:- | awk '/#FFFFFD/ { gsub(":", "", $1); print $1 }'
}

# ---- Each screen mode, ended by Escape and by closing the window -----------------------------

declare -A mode_size=([0]="640x480" [1]="640x480" [2]="320x240" [3]="1024x768")
# Off-white pixels the splash leaves on the screen: the picture's area but for its line of text.
# Full screen may letterbox at a whole multiple (3 x 320x240 on 1024x768) or fill the screen.
declare -A min_white=([0]=291840 [1]=291840 [2]=72960 [3]=656640)
declare -A max_white=([0]=307200 [1]=307200 [2]=76800 [3]=786432)

# Runs the game at $1 in screen mode $2 (its dats/zscrcnf.txt says so) and ends it by $3
# (escape or close); checks the window's size, the splash on screen and the exit status.
check_run() {
    local exe=$1 mode=$2 ending=$3 name="$4" failures_before=$failures pid wid size white
    local started=$SECONDS end
    "${run_env[@]}" "$exe" >"$work/out.log" 2>&1 &
    pid=$!
    wid=$(find_window "$pid")
    if [ -z "$wid" ]; then
        wait_exit "$pid" 1
        # A loaded machine (or the sanitizers) can hold up the very first start: one retry.
        if [ -z "${retrying:-}" ]; then
            echo "retrying: $name: no window after $((SECONDS - started)) s, starting once more"
            retrying=1 check_run "$@"
            return
        fi
        fail "$name: no window"; cat "$work/out.log"; xwininfo -root -tree | grep '"'
        return
    fi
    # The window may still be taking its final size, the assets loading: look until it shows.
    end=$((SECONDS + LIMIT))
    while :; do
        # The renderer may replace the first window with one of its own kind: ask again.
        wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n1)
        size=$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry/ { print $2 }')
        white=$(count_off_white "$work/shot.png")
        white=${white:-0}
        [ "$size" = "${mode_size[$mode]}" ] && [ "$white" -ge "${min_white[$mode]}" ] &&
            [ "$white" -le "${max_white[$mode]}" ] && break
        [ "$SECONDS" -ge "$end" ] && break
        sleep 0.2
    done
    [ "$size" = "${mode_size[$mode]}" ] || fail "$name: window $size, expected ${mode_size[$mode]}"
    if [ "$white" -lt "${min_white[$mode]}" ] || [ "$white" -gt "${max_white[$mode]}" ]; then
        fail "$name: $white off-white pixels on screen, expected ${min_white[$mode]} to ${max_white[$mode]}"
    fi
    if [ "$ending" = escape ]; then
        activate "$wid" || fail "$name: the window did not get the focus"
        # Held until the game has ended: it reads Escape once a frame, whenever that comes.
        xdotool keydown Escape
        wait_exit "$pid" "$LIMIT"
        xdotool keyup Escape 2>/dev/null
    else
        close_game "$pid"
        wait_exit "$pid" "$LIMIT"
    fi
    if [ "$status" != 0 ]; then
        fail "$name: exit status $status, expected 0"
        cat "$work/out.log"
        xwininfo -root -tree | grep '"' | head -20
    fi
    [ "$failures" = "$failures_before" ] &&
        echo "ok: $name ($size, $white off-white pixels, $((SECONDS - started)) s)"
}

# Full screen on a bare X server, before any window manager runs: the game's own window covers
# the display all the same, the picture letterboxed on it.
printf 'S:3\n' >"$work/game/dats/zscrcnf.txt"
check_run "$work/game/pomurikone" 3 close "mode 3 without a window manager, close"

# From here on a window manager: full screen, focus and the close button are its business.
openbox --sm-disable >/dev/null 2>&1 &
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
poll "$LIMIT" wm_running || { echo "e2e: the window manager did not start"; exit 1; }

for mode in 0 1 2 3; do
    for ending in escape close; do
        printf 'S:%d\n' "$mode" >"$work/game/dats/zscrcnf.txt"
        check_run "$work/game/pomurikone" "$mode" "$ending" "mode $mode, $ending"
    done
done

# The shipped data set, when the build has made it beside the game: its configuration says
# mode 0.
if [ -f "$(dirname "$game")/dats/zscrcnf.txt" ] && [ -d "$(dirname "$game")/snds" ]; then
    check_run "$game" 0 escape "shipped data set, mode 0, escape"
fi

# ---- A missing picture -----------------------------------------------------------------------

mv "$work/game/dats/title.bmp" "$work/title.bmp"
printf 'S:2\n' >"$work/game/dats/zscrcnf.txt"
# No display: the reason goes to standard error only.
env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/game/pomurikone" \
    >"$work/out.log" 2>"$work/err.log" &
wait_exit $! "$LIMIT"
if [ "$status" = 0 ] || [ "$status" = timeout ]; then
    fail "missing picture: exit status $status, expected a failure code"
elif ! grep -q "cannot load .*dats/title\.bmp: No such file or directory" "$work/err.log"; then
    fail "missing picture: no line naming the file on standard error"; cat "$work/err.log"
else
    echo "ok: missing picture (exit status $status): $(grep 'cannot load' "$work/err.log")"
fi
# With a display the reason is also shown in a message box, which holds the program until it
# is dismissed.
"${run_env[@]}" "$work/game/pomurikone" >"$work/out.log" 2>"$work/err.log" &
pid=$!
game_window=$(find_window "$pid")
box=$(find_box "${game_window:-0}")
if [ -z "$box" ]; then
    fail "missing picture: no message box on the display"
else
    sleep 0.3
    still=$(kill -0 "$pid" 2>/dev/null && echo running)
    [ "$still" = running ] || fail "missing picture: ended before the box was dismissed"
    close_window "$box"
fi
wait_exit "$pid" "$LIMIT"
if [ "$status" = 0 ] || [ "$status" = timeout ]; then
    fail "missing picture with a display: exit status $status"
else
    echo "ok: missing picture with a display: message box, exit status $status"
fi
mv "$work/title.bmp" "$work/game/dats/title.bmp"

# ---- A second copy ---------------------------------------------------------------------------

"${run_env[@]}" "$work/game/pomurikone" >"$work/out.log" 2>&1 &
first=$!
if [ -z "$(find_window "$first")" ]; then
    fail "second copy: the first copy did not start"; cat "$work/out.log"
else
    "${run_env[@]}" "$work/game/pomurikone" >"$work/out2.log" 2>"$work/err2.log" &
    second=$!
    box=$(find_box "$(find_window "$first")")
    if [ -z "$box" ]; then
        fail "second copy: no message box on the display"
    else
        close_window "$box"
    fi
    wait_exit "$second" "$LIMIT"
    expected="ぽむりこね: cannot start: another copy of the game is already running"
    if [ "$status" != 255 ]; then
        fail "second copy: exit status $status, expected 255"
    elif [ "$(head -n1 "$work/err2.log")" != "$expected" ]; then
        fail "second copy: standard error says '$(head -n1 "$work/err2.log")'"
    else
        echo "ok: second copy refused (255) with a message box: $expected"
    fi
fi
# The window is found by its name through the legacy title property as well as the UTF-8 one.
window=$(find_window "$first")
if [ -n "$window" ]; then
    named=$(LANG=C xdotool search --name 'ぽむりこね' 2>/dev/null | tail -n1)
    legacy=$(xprop -id "$window" WM_NAME)
    if [ "$named" != "$window" ]; then
        fail "title: xdotool finds '$named' by name, not the game's window $window"
    elif [ "$legacy" != 'WM_NAME(UTF8_STRING) = "ぽむりこね"' ]; then
        fail "title: the legacy property reads $legacy"
    else
        echo "ok: found by its name; $legacy"
    fi
fi
close_window "$window"
wait_exit "$first" "$LIMIT"

if [ "$failures" -gt 0 ]; then
    echo "e2e: $failures check(s) failed"
    exit 1
fi
echo "e2e: all checks passed"
