#!/usr/bin/python3
"""The built game's window on a virtual X display with a window manager: its title, and the
pause while another window has the focus. The game is left on its stage intro, which starts
play by itself after 150 frames (3.75 s); another window takes the focus for longer than that.
While it has the focus the game must not run a single frame (its frame trace stands still and
it uses no processor time); once the game's window has the focus again it goes on from the
very frame it stopped at: the same intro, its timer one frame further. On a busy machine the
focus may go only after the intro has started play: then back to the title and again
("retrying: ...").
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
# Seconds without a new frame that count as stopped: at least this, and at least five times
# the longest wait between two frames while the game ran with the focus (a busy machine).
QUIET = 1.0
PAUSE = 4.5  # seconds the other window keeps the focus: more than the intro's 150 frames
PAUSED_MS = 10.0  # the frame loop's processor time allowed while paused: a few events' worth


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


def cpu_ms(pid, thread=None):
    """Processor time one thread of the process has used, or all of them, in milliseconds."""
    total = 0
    for task in [thread] if thread is not None else os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that has just ended
    return total / 1e6


def wait_quiet(game, quiet, limit=live.FRAME_LIMIT):
    """Waits until no new frame has come for `quiet` seconds; returns the trace's length then."""
    deadline = time.monotonic() + limit
    count, since = len(game.frames), time.monotonic()
    while time.monotonic() - since < quiet:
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
    other_window = live.run(["timeout", str(int(live.FRAME_LIMIT)), "xdotool", "search",
                             "--sync", "--onlyvisible", "--classname", "xmessage"]).split()[-1]

    game.activate()
    game.wait_for(lambda f: f["scene"] == live.SCENE_SPLASH, "the splash", start=0)
    down, _ = game.press("x")
    checks.equal(game.frames[down]["scene"], live.SCENE_TITLE, "X: the title")

    # Running (on the title, which waits), the game shows about 40 frames a second.
    pid = game.process.pid
    ms0, start = cpu_ms(pid, pid), len(game.frames)
    began = time.monotonic()
    end = game.wait_frames(40)
    running_rate = (end + 1 - start) / (time.monotonic() - began)
    running_ms = cpu_ms(pid, pid) - ms0
    quiet = max(QUIET, 5 * game.longest_gap(start, end))

    for tries in range(1, live.RETRIES + 1):
        intro, _ = game.press("x")
        checks.equal(game.frames[intro]["scene"], SCENE_INTRO, "X on the title: the stage intro")
        live.activate_window(other_window, "the other window")
        lost = time.monotonic()
        stopped = wait_quiet(game, quiet)
        last = game.frames[stopped - 1]
        expected, began_play = live.intro_rule(game.frames, intro, stopped - 1)
        if not checks.frames_equal([(f["scene"], f["timer"]) for f in
                                    game.frames[intro + 1:intro + 1 + len(expected)]],
                                   expected, "(scene, timer) of the intro's frames up to the "
                                   "pause, by its rule") or began_play is None:
            break
        checks.retrying(tries, f"play began before the pause: "
                        f"{live.why_intro_ended(game.frames, intro, began_play)}; the focus "
                        f"went {stopped - 1 - intro} frames after X")
        game.activate()
        down, _ = game.press("F8")
        checks.equal(game.frames[down]["scene"], live.SCENE_TITLE, "F8: back to the title")
    checks.check(last["scene"] == SCENE_INTRO,
                 f"stopped on the intro at its frame {last['timer']} "
                 f"({(time.monotonic() - lost - quiet):.2f} s after the focus went, "
                 f"{quiet:.1f} s without a frame)")

    # Still, for the rest of the pause: no frame, no processor time.
    main0, all0 = cpu_ms(pid, pid), cpu_ms(pid)
    watched = time.monotonic()
    while time.monotonic() - lost < PAUSE or time.monotonic() - watched < 2.0:
        game.read_trace()
        time.sleep(0.05)
    paused_ms, paused_all_ms = cpu_ms(pid, pid) - main0, cpu_ms(pid) - all0
    paused_for = time.monotonic() - watched
    checks.equal(len(game.frames) - stopped, 0, f"frames run in {paused_for:.1f} s without focus")
    # Running, the frame loop takes some 4% of a core; waiting for the focus, its thread
    # sleeps in the wait for the next event. The sound threads play on (10-20 ms a second of
    # mixing, more on a busy machine), so they are not counted.
    checks.check(paused_ms <= PAUSED_MS,
                 f"processor time of the frame loop without focus: {paused_ms:.1f} ms in "
                 f"{paused_for:.1f} s (running: {running_ms:.1f} ms for 40 frames, "
                 f"{running_rate:.1f} frames/s; the whole game paused: {paused_all_ms:.1f} ms)")

    resumed_at = time.monotonic()
    game.activate()
    first = game.wait_for(lambda f: True, "a frame after the focus came back", start=stopped)
    came = time.monotonic()
    # The intro goes on by its rule: its timer one frame further each frame, until it starts
    # play by itself.
    end = game.wait_frames(20)
    expected, _ = live.intro_rule(game.frames, stopped - 1, end)
    f = game.frames[first]
    checks.equal((f["frame"], f["scene"], f["timer"]), (last["frame"] + 1,) + expected[0],
                 f"the first frame {came - resumed_at:.2f} s after the focus came back, "
                 f"{came - lost:.1f} s after it went")
    checks.frames_equal([(f["scene"], f["timer"]) for f in
                         game.frames[first:first + len(expected)]],
                        expected, "(scene, timer): the intro runs on frame by frame")

    status = game.hold_until_exit("Escape")
    checks.equal(status, 0, "Escape: the game's exit status")


def body(session, checks):
    folder = session.game_folder("window", 0)
    game = session.start(folder, "window")
    game.find_window()
    title(game, checks)
    focus_pause(session, game, checks)


if __name__ == "__main__":
    live.main(body, "e2e-window")
