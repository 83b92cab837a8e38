#!/usr/bin/python3
"""What the game's window costs: the built game on a virtual X display with a window manager
(Xvfb and openbox, as the end-to-end tests run it), in screen mode 0 (320x240 shown at twice
the size), taken into play on stage 1 with real key events (X, X, A) and left to play for
20 seconds. Over the last 15 of them it measures the game's processor time (user and system,
from /proc/PID/stat, as a share of one core), the X server's too, and the frames the game
presented a second (from its frame trace, one line a presented frame: 40 when every frame is
shown); at the end, its resident memory now and at its peak (VmRSS, VmHWM), its threads, and
whether an OpenGL driver was loaded into it. A screenshot of the display at the end must show
a picture (many colours, not a blank window).

Each renderer set-up is measured in its own fresh process and display, three runs by default:
  default   no SDL_RENDER_DRIVER, as a player starts the game (on Xvfb, which has no direct
            rendering, the kit takes SDL's software renderer rather than Mesa's software OpenGL)
  software  SDL_RENDER_DRIVER=software
The targets are under 100 MB resident and under 5% of a core; a run fails when the game did
not show 40 frames a second or the screenshot shows no picture.

Usage: scripts/bench-window.py [--runs N] [--renderer default|software ...] [--shots DIR]
                               [path/to/pomurikone or a build folder]
(default: build/pomurikone; the shipped data set must be beside it: build game_data.)
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_live as live  # noqa: E402
from e2e_live import SCENE_INTRO, SCENE_PLAY, SCENE_TITLE  # noqa: E402

WARM_UP = 5.0  # seconds of play before measuring
MEASURED = 15.0  # seconds measured
FRAME_RATE = 40
MIN_COLOURS = 16  # a shown stage has far more; a blank or black window has one or two
TARGET_RSS_MB = 100
TARGET_CPU = 5.0

RENDERERS = {
    "default": {},
    "software": {"SDL_RENDER_DRIVER": "software"},
}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rpartition(")")[2].split()
    return int(fields[11]) + int(fields[12])


def status(pid):
    """VmRSS and VmHWM in MB and the thread count, from /proc/PID/status."""
    values = {}
    with open(f"/proc/{pid}/status") as text:
        for line in text:
            name, _, value = line.partition(":")
            values[name] = value.split()
    return (int(values["VmRSS"][0]) / 1024, int(values["VmHWM"][0]) / 1024,
            int(values["Threads"][0]))


def opengl_loaded(pid):
    """Whether a Mesa or vendor OpenGL driver is mapped into the process."""
    with open(f"/proc/{pid}/maps") as maps:
        text = maps.read()
    return "_dri.so" in text or "libGLX_mesa" in text or "libnvidia-glcore" in text


def colours(path):
    out = live.run(["convert", path, "-format", "%k", "info:"])
    return int(out.strip() or 0)


def into_play(game):
    """Splash (X), title (X: stage 1's intro), intro (A: play at once)."""
    down, _ = game.press("x")
    game.wait_for(lambda f: f["scene"] == SCENE_TITLE, "the title", start=down)
    down, _ = game.press("x")
    game.wait_for(lambda f: f["scene"] == SCENE_INTRO, "stage 1's intro", start=down)
    down, _ = game.press("a")
    game.wait_for(lambda f: f["scene"] == SCENE_PLAY, "play", start=down)


def measure(game_path, renderer, run, shots):
    session = live.Session(game_path)
    try:
        session.env.update(RENDERERS[renderer])
        folder = session.game_folder("game", 0)
        game = session.start(folder, "game")
        game.find_window()
        game.activate()
        into_play(game)
        pid = game.process.pid
        xserver = session.processes[0].pid
        time.sleep(WARM_UP)
        game.read_trace()
        frames0, ticks0, xticks0, t0 = (len(game.frames), cpu_ticks(pid), cpu_ticks(xserver),
                                        time.monotonic())
        time.sleep(MEASURED)
        game.read_trace()
        frames1, ticks1, xticks1, t1 = (len(game.frames), cpu_ticks(pid), cpu_ticks(xserver),
                                        time.monotonic())
        rss, hwm, threads = status(pid)
        gl = opengl_loaded(pid)
        shot = os.path.join(shots or session.work, f"window-{renderer}-{run}.png")
        live.run(["import", "-window", "root", "png:" + shot])
        scene = game.frames[-1]["scene"]
        tick = os.sysconf("SC_CLK_TCK")
        seconds = t1 - t0
        return {
            "rss": rss, "hwm": hwm, "threads": threads, "gl": gl,
            "cpu": 100.0 * (ticks1 - ticks0) / tick / seconds,
            "xcpu": 100.0 * (xticks1 - xticks0) / tick / seconds,
            "fps": (frames1 - frames0) / seconds,
            "colours": colours(shot), "scene": scene, "shot": shot if shots else None,
        }
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("game", nargs="?", default="build/pomurikone")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--renderer", action="append", choices=sorted(RENDERERS))
    parser.add_argument("--shots", help="keep each run's screenshot in this folder")
    args = parser.parse_args()
    game = args.game
    if os.path.isdir(game):
        game = os.path.join(game, "pomurikone")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    load = open("/proc/loadavg").read().split()[:3]
    print(f"load average {' '.join(load)}; {MEASURED:.0f} s measured after {WARM_UP:.0f} s "
          f"of play, screen mode 0")
    failed = False
    for renderer in args.renderer or ["default", "software"]:
        results = []
        for run in range(1, args.runs + 1):
            try:
                r = measure(game, renderer, run, args.shots)
            except live.Failure as failure:
                print(f"{renderer} run {run}: FAIL: {failure}")
                failed = True
                continue
            results.append(r)
            shown = abs(r["fps"] - FRAME_RATE) <= 0.5 and r["colours"] >= MIN_COLOURS
            failed |= not shown or r["scene"] != SCENE_PLAY
            print(f"{renderer} run {run}: RSS {r['rss']:.1f} MB (peak {r['hwm']:.1f}), "
                  f"{r['threads']} threads, CPU {r['cpu']:.1f}% of a core (X server "
                  f"{r['xcpu']:.1f}%), {r['fps']:.2f} frames shown a second, OpenGL "
                  f"{'loaded' if r['gl'] else 'not loaded'}, screenshot {r['colours']} colours"
                  f"{'' if shown else ' FAIL: not every frame shown'}"
                  f"{' ' + r['shot'] if r['shot'] else ''}", flush=True)
        if results:
            med = {k: statistics.median(r[k] for r in results)
                   for k in ("rss", "hwm", "threads", "cpu", "xcpu", "fps")}
            met = med["rss"] < TARGET_RSS_MB and med["cpu"] < TARGET_CPU
            print(f"{renderer} median of {len(results)}: RSS {med['rss']:.1f} MB (peak "
                  f"{med['hwm']:.1f}), {med['threads']:.0f} threads, CPU {med['cpu']:.1f}% "
                  f"(X server {med['xcpu']:.1f}%), {med['fps']:.2f} frames a second; targets "
                  f"(< {TARGET_RSS_MB} MB, < {TARGET_CPU}%) {'met' if met else 'MISSED'}",
                  flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
