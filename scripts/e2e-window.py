#!/usr/bin/python3
"""The built game's window on a virtual X display with a window manager: its title, and the
pause while another window has the focus. The game is left on its stage intro, which starts
play by itself after 150 frames (3.75 s); another window takes the focus for longer than that.
While it has the focus the game must not run a single frame (its frame trace stands still and
it uses no processor time); once the game's window has the focus again it goes on from the
very frame it stopped at: the same intro, its timer one frame further.
Usage: scripts/e2e-window.py path/to/pomurikone
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_live as live  # noqa: E402
from e2e_live import SCENE_INTRO  # noqa: E402

TITLE = "ぽむりこね"
INTRO_AUTO_FRAMES = 150
QUIET = 1.0  # seconds without a new frame that count as stopped
PAUSE = 4.5  # seconds the other window keeps the focus: more than the intro's 150 frames


def window_names(window):
    """The window's _NET_WM_NAME (UTF-8) and its legacy WM_NAME with its type, as bytes."""
    from Xlib import Xatom, display
    d = display.Display()
    w = d.create_resource_object("window", int(window))
    utf8 = d.intern_atom("UTF8_STRING")
    net_name = w.get_full_property(d.intern_atom("_NET_WM_NAME"), utf8)
    wm_name = w.get_full_property(Xatom.WM_NAME, 0)  # any type
    names = (bytes(net_name.value) if net_name else None,
             bytes(wm_name.value) if wm_name else None,
             d.get_atom_name(wm_name.property_type) if wm_name else None)
    d.close()
    return names


def cpu_ms(pid):
    """User and system time the process has used, in milliseconds (whole clock ticks)."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")


def wait_quiet(game, limit=live.FRAME_LIMIT):
    """Waits until no new frame has come for QUIET seconds; returns the trace's length then."""
    deadline = time.monotonic() + limit
    count, since = len(game.frames), time.monotonic()
    while time.monotonic() - since < QUIET:
        if time.monotonic() > deadline:
            raise live.Failure(f"the game still runs frames {limit:.0f} s after losing focus")
        game.read_trace()
        if len(game.frames) != count:
            count, since = len(game.frames), time.monotonic()
        time.sleep(live.POLL)
    return count


def title(game, checks):
    net_name, wm_name, wm_type = window_names(game.window)
    checks.equal(net_name.decode("utf-8") if net_name is not None else None, TITLE,
                 "the window's _NET_WM_NAME")
    # The legacy name holds the same UTF-8 bytes (tools that look windows up by it find it).
    checks.equal(wm_name, TITLE.encode("utf-8"), f"the window's WM_NAME ({wm_type})")


def focus_pause(session, game, checks):
    # The other window first, so its start does not eat into the intro's 150 frames.
    other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another window"],
                             env=session.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    session.processes.append(other)
    # xmessage gives no process id to search by; on this display it is the only one.
    other_window = live.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                             "--classname", "xmessage"]).split()[-1]

    game.activate()
    game.wait_for(lambda f: f["scene"] == live.SCENE_SPLASH, "the splash", start=0)
    game.press("x")
    down, _ = game.press("x")
    checks.equal(game.frames[down]["scene"], SCENE_INTRO, "X twice: the stage intro")

    # Running, the game shows about 40 frames a second.
    ms0, start = cpu_ms(game.process.pid), len(game.frames)
    began = time.monotonic()
    end = game.wait_frames(40)
    running_rate = (end + 1 - start) / (time.monotonic() - began)
    running_ms = cpu_ms(game.process.pid) - ms0

    live.run(["timeout", "10", "xdotool", "windowactivate", "--sync", other_window],
             check=False)
    live.wait_until(lambda: live.run(["xdotool", "getactivewindow"], check=False).strip() ==
                    other_window, "focus on the other window")
    lost = time.monotonic()
    stopped = wait_quiet(game)
    last = game.frames[stopped - 1]
    checks.check(last["scene"] == SCENE_INTRO and last["timer"] < INTRO_AUTO_FRAMES,
                 f"stopped on the intro at its frame {last['timer']} "
                 f"({(time.monotonic() - lost - QUIET):.2f} s after the focus went)")

    # Still, for the rest of the pause: no frame, no processor time.
    ms0 = cpu_ms(game.process.pid)
    watched = time.monotonic()
    while time.monotonic() - lost < PAUSE or time.monotonic() - watched < 2.0:
        game.read_trace()
        time.sleep(0.05)
    paused_ms = cpu_ms(game.process.pid) - ms0
    paused_for = time.monotonic() - watched
    checks.equal(len(game.frames) - stopped, 0, f"frames run in {paused_for:.1f} s without focus")
    # Running, the game takes some 16-20% of a core; waiting for the focus, nothing but SDL's
    # sound thread (a few milliseconds). 50 ms in 3.5 s leaves room for a clock tick or two.
    checks.check(paused_ms <= 50,
                 f"processor time without focus: {paused_ms} ms in {paused_for:.1f} s "
                 f"(running: {running_ms} ms for 40 frames, {running_rate:.1f} frames/s)")

    resumed_at = time.monotonic()
    game.activate()
    first = game.wait_for(lambda f: True, "a frame after the focus came back", start=stopped)
    f = game.frames[first]
    checks.equal((f["frame"], f["scene"], f["timer"]),
                 (last["frame"] + 1, SCENE_INTRO, last["timer"] + 1),
                 f"the first frame {time.monotonic() - resumed_at:.2f} s after the focus came "
                 f"back, {time.monotonic() - lost:.1f} s after it went")
    end = game.wait_frames(20)
    checks.equal([game.frames[i]["timer"] for i in range(first, end + 1)],
                 list(range(last["timer"] + 1, last["timer"] + 2 + end - first)),
                 "the intro's timer runs on frame by frame")

    live.run(["xdotool", "keydown", "Escape"])
    status = game.wait_exit()
    live.run(["xdotool", "keyup", "Escape"])
    checks.equal(status, 0, "Escape: the game's exit status")


def body(session, checks):
    folder = session.game_folder("window", 0)
    game = session.start(folder, "window")
    game.find_window()
    title(game, checks)
    focus_pause(session, game, checks)


if __name__ == "__main__":
    live.main(body, "e2e-window")
