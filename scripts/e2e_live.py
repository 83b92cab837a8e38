"""Shared pieces of the live end-to-end tests (e2e-keys.py, e2e-window.py): a virtual X display
with a window manager, a copy of the built game with the shipped data set, the game's frame
trace (POMURIKONE_TRACE=1: one line of state a frame on standard error), real key events
through XTEST, sent on a connection to the display kept open, and pictures of the game's window
(ImageMagick).

Everything waits by polling with generous time limits, never by a fixed sleep, so the tests
hold on a loaded two-core machine as on an idle eight-core one. What a key did is judged by the
frames the trace shows it held, through the game's rules; a step that needs a key let go within a
few frames, and got it late because the machine was busy, is tried again, saying so.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

POLL = 0.01  # seconds between two looks at the trace
# Seconds a frame may take to show up on a loaded machine (every core busy, the X server, the
# window manager and xdotool all waiting their turn), and the game's start up to its first frame,
# which makes dozens of round trips to the X server.
FRAME_LIMIT = 120.0
START_LIMIT = 300.0
RETRIES = 10  # tries of a step whose timing the machine spoiled, before it counts as failed

# Bits of the trace's keys field: the key table's indices.
KEY_BITS = {"Left": 0, "Right": 1, "Up": 2, "Down": 3, "z": 4, "x": 5, "c": 6, "a": 7,
            "s": 8, "d": 9, "F12": 10, "F8": 11}

SCENE_TITLE, SCENE_PLAY, SCENE_INTRO, SCENE_SPLASH = 0, 1, 2, 3

# The stage intro: after these frames Z or X held starts play, after these it starts by itself.
INTRO_HOLD_FRAMES = 40
INTRO_AUTO_FRAMES = 150

INT_FIELDS = ("frame", "scene", "timer", "stage", "keys", "image", "swing", "ground", "fps",
              "help", "code", "unlocked", "choice", "sign")
FLOAT_FIELDS = ("x", "y", "vx", "vy")


class Failure(Exception):
    pass


class Checks:
    """Counts failed checks; each check says what it saw."""

    def __init__(self):
        self.failures = 0
        self.retries = 0

    def check(self, ok, what):
        if ok:
            print("ok: " + what, flush=True)
        else:
            print("FAIL: " + what, flush=True)
            self.failures += 1
        return ok

    def equal(self, actual, expected, what):
        return self.check(actual == expected, f"{what}: {actual!r} (expected {expected!r})")

    def frames_equal(self, seen, expected, what):
        """Two lists of per-frame values; says only how many agree, or where they part."""
        if seen == expected:
            return self.check(True, f"{what}: {len(seen)} frames, from {seen[0]!r} to "
                              f"{seen[-1]!r}" if seen else f"{what}: no frames")
        at = next((i for i, (a, b) in enumerate(zip(seen, expected)) if a != b),
                  min(len(seen), len(expected)))
        return self.check(False, f"{what}: from frame {at} on {seen[at:at + 5]!r} (expected "
                          f"{expected[at:at + 5]!r}; {len(seen)} frames, expected "
                          f"{len(expected)})")

    def retrying(self, tries, why):
        """A step the machine's timing spoiled (a key let go or pressed frames late) goes
        again; after RETRIES tries it fails, saying why the last one did not count."""
        if tries >= RETRIES:
            raise Failure(f"{tries} tries, none timed as it needs: {why}")
        self.retries += 1
        print(f"retrying: {why}", flush=True)

    def finish(self, name):
        retried = f" ({self.retries} step(s) retried)" if self.retries else ""
        if self.failures:
            print(f"{name}: {self.failures} check(s) failed{retried}")
            sys.exit(1)
        print(f"{name}: all checks passed{retried}")


def key_down(frame, key):
    return bool(frame["keys"] & 1 << KEY_BITS[key])


def frames_held(frames, key):
    """How many of the frames have the key down."""
    return sum(1 for f in frames if key_down(f, key))


def intro_rule(frames, start, end):
    """(scene, timer) that frames start+1 to end must show by the intro's rule, given the keys
    the trace shows, with frame `start` on the intro: its timer counts up each frame, and play
    begins (timer 0) in the first frame with A pressed (down, and up the frame before), with Z
    or X held once the timer is past INTRO_HOLD_FRAMES, or with the timer past
    INTRO_AUTO_FRAMES. Also the index of the frame in which play begins, or None."""
    expected = []
    timer = frames[start]["timer"]
    for i in range(start + 1, end + 1):
        f = frames[i]
        timer += 1
        pressed_a = key_down(f, "a") and not key_down(frames[i - 1], "a")
        held = key_down(f, "z") or key_down(f, "x")
        if pressed_a or (timer > INTRO_HOLD_FRAMES and held) or timer > INTRO_AUTO_FRAMES:
            expected.append((SCENE_PLAY, 0))
            return expected, i
        expected.append((SCENE_INTRO, timer))
    return expected, None


def why_intro_ended(frames, intro, began):
    """Why the intro begun in frame `intro` started play in frame `began` without A."""
    x_held = frames_held(frames[intro + 1:began + 1], "x")
    if x_held > INTRO_HOLD_FRAMES:
        return f"X from the title held {x_held} frames into the intro, needs <= {INTRO_HOLD_FRAMES}"
    return f"the intro ran its {INTRO_AUTO_FRAMES} frames first"


def parse_trace_line(text):
    if not text.startswith("trace "):
        return None
    head, _, sign_line = text.partition(" line=")
    record = {"line": sign_line}
    for field in head.split()[1:]:
        name, _, value = field.partition("=")
        record[name] = float(value) if name in FLOAT_FIELDS else int(value)
    return record


class Game:
    """One run of the game: its process, its window and its frame trace."""

    def __init__(self, session, folder, name):
        self.session = session
        self.name = name
        self.err_path = os.path.join(session.work, name + ".err")
        self.out = open(os.path.join(session.work, name + ".out"), "wb")
        self.err = open(self.err_path, "wb")
        env = dict(session.env)
        env["POMURIKONE_TRACE"] = "1"
        self.process = subprocess.Popen([os.path.join(folder, "pomurikone")], env=env,
                                        stdout=self.out, stderr=self.err)
        self.started = time.monotonic()
        self.frames = []  # every trace record read so far, in order
        self.lags = []  # frames each key pressed so far stayed down after it was let go
        self.arrivals = []  # when each was read (seconds, monotonic)
        self._reader = open(self.err_path, "rb")
        self._partial = b""
        self.other_lines = []
        self.window = None

    # ---- The trace ---------------------------------------------------------------------------

    def read_trace(self):
        data = self._reader.read()
        if not data:
            return
        data = self._partial + data
        lines = data.split(b"\n")
        self._partial = lines.pop()
        for raw in lines:
            text = raw.decode("utf-8", "replace")
            record = parse_trace_line(text)
            if record is None:
                self.other_lines.append(text)
            else:
                self.frames.append(record)
                self.arrivals.append(time.monotonic())

    def longest_gap(self, first, last):
        """The longest time between the reading of two following frames from first to last."""
        return max((self.arrivals[i] - self.arrivals[i - 1] for i in range(first + 1, last + 1)),
                   default=0.0)

    def wait_for(self, condition, what, limit=FRAME_LIMIT, start=None):
        """The first frame from index `start` on (default: the next frame) that meets the
        condition; raises Failure after `limit` seconds."""
        self.read_trace()
        index = len(self.frames) if start is None else start
        deadline = time.monotonic() + limit
        while True:
            self.read_trace()
            while index < len(self.frames):
                if condition(self.frames[index]):
                    return index
                index += 1
            if self.process.poll() is not None:
                raise Failure(f"{self.name}: the game ended ({self.process.returncode}) "
                              f"while waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"{self.name}: no frame with {what} in {limit:.0f} s "
                              f"(last: {self.frames[-1] if self.frames else None})")
            time.sleep(POLL)

    def wait_frames(self, count, what="frames"):
        """Waits until `count` more frames have been traced; returns the last one's index."""
        self.read_trace()
        target = len(self.frames) + count - 1
        return self.wait_for(lambda f: True, what, start=target)

    # ---- Window and keys ---------------------------------------------------------------------

    def find_window(self):
        # Asked once the first frame has run: SDL may replace its first window with one of the
        # renderer's kind while it starts.
        self.wait_for(lambda f: True, "a first frame", start=0, limit=START_LIMIT)
        print(f"{self.name}: first frame {time.monotonic() - self.started:.1f} s after the start",
              flush=True)
        out = run(["timeout", str(int(FRAME_LIMIT)), "xdotool", "search", "--sync",
                   "--onlyvisible", "--pid", str(self.process.pid)])
        ids = out.split()
        if not ids:
            raise Failure(f"{self.name}: no window")
        self.window = ids[-1]
        return self.window

    def activate(self):
        activate_window(self.window, "the game's window")

    def press(self, key, held=None):
        """Key `key` down through XTEST until the trace shows it down in the game's key table
        (and held(frame, first frame down) says enough, if given), then up until the trace
        shows it up. Returns (first index with the key down, first index with it up again)."""
        bit = 1 << KEY_BITS[key]
        self.read_trace()
        start = len(self.frames)  # taken before the key goes down: its first frame counts
        self.session.keyboard.send(key, True)
        try:
            down = decided = self.wait_for(lambda f: f["keys"] & bit, f"{key} down", start=start)
            if held is not None:
                first = self.frames[down]
                decided = self.wait_for(lambda f: not f["keys"] & bit or held(f, first),
                                        f"{key} held enough", start=down)
        finally:
            self.session.keyboard.send(key, False)
        up = self.wait_for(lambda f: not f["keys"] & bit, f"{key} up", start=down)
        self.lags.append(max(0, up - decided - 1))
        return down, up

    def lag(self):
        """Frames a key let go has lately stayed down after the frame read before it was let
        go: the median of the last five presses."""
        recent = sorted(self.lags[-5:])
        return recent[len(recent) // 2] if recent else 1

    def screenshot(self, path):
        """The window's picture as (width, height, bytes of RGB)."""
        run(["import", "-window", self.window, "png:" + path])
        size = run(["identify", "-format", "%w %h", path]).split()
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
        return int(size[0]), int(size[1]), rgb

    def hold_until_exit(self, key):
        """The key held down until the game has ended (it reads the key once a frame, whenever
        that comes); the game's exit status."""
        self.session.keyboard.send(key, True)
        try:
            return self.wait_exit()
        finally:
            self.session.keyboard.send(key, False)

    def wait_exit(self, limit=FRAME_LIMIT):
        try:
            return self.process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "timeout"

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()
        self._reader.close()


class Keyboard:
    """Key events through XTEST on a connection of our own, kept open: an event reaches the
    server at once, where starting a program for each (xdotool) can take most of a second on
    a busy machine, and a key meant to be let go within a few frames is held for twenty."""

    def __init__(self):
        from Xlib import X, XK, display
        from Xlib.ext import xtest
        self._display = display.Display()
        if not self._display.has_extension("XTEST"):
            raise SystemExit("e2e: the display has no XTEST")
        self._fake_input, self._press, self._release = xtest.fake_input, X.KeyPress, X.KeyRelease
        self._keysym = XK.string_to_keysym

    def send(self, key, down):
        """Key `key` (an X key name) down or up; returns once the server has it."""
        keycode = self._display.keysym_to_keycode(self._keysym(key))
        self._fake_input(self._display, self._press if down else self._release, keycode)
        self._display.sync()

    def close(self):
        self._display.close()


class Session:
    """A work folder, a runtime folder of its own (the single-instance lock lives there), a
    virtual display and a window manager; all of it goes at the end."""

    def __init__(self, game_path):
        self.game_path = os.path.realpath(game_path)
        self.work = tempfile.mkdtemp(prefix="pomurikone-live-")
        self.processes = []
        self.games = []
        self.keyboard = None
        for tool in ("Xvfb", "openbox", "xdotool", "xprop", "import", "convert", "identify"):
            if shutil.which(tool) is None:
                raise SystemExit(f"e2e: {tool} is missing (scripts/setup.sh)")
        runtime = os.path.join(self.work, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ)
        self.env.pop("SDL_VIDEODRIVER", None)  # the game draws through X
        self.env.pop("SDL_RENDER_DRIVER", None)
        self.env["SDL_AUDIODRIVER"] = "dummy"
        self.env["XDG_RUNTIME_DIR"] = runtime
        try:
            self._start_display()
        except BaseException:
            self.close()
            raise

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                                stderr=open(os.path.join(self.work, "xvfb.log"), "wb"))
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise SystemExit("e2e: Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        wait_until(lambda: "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                              check=False), "the window manager")
        self.keyboard = Keyboard()

    def game_folder(self, name, mode):
        """A copy of the game with the shipped data set beside it, in screen mode `mode`."""
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        shutil.copy2(self.game_path, os.path.join(folder, "pomurikone"))
        built = os.path.dirname(self.game_path)
        for data in ("dats", "snds"):
            if not os.path.isdir(os.path.join(built, data)):
                raise SystemExit(f"e2e: no {data}/ beside {self.game_path} (build game_data)")
            shutil.copytree(os.path.join(built, data), os.path.join(folder, data))
        with open(os.path.join(folder, "dats", "zscrcnf.txt"), "w") as config:
            config.write(f"S:{mode}\n")
        return folder

    def start(self, folder, name):
        game = Game(self, folder, name)
        self.games.append(game)
        return game

    def close(self):
        for game in self.games:
            game.close()
        if self.keyboard is not None:
            self.keyboard.close()
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def run(command, check=True):
    result = subprocess.run(command, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(command)}: exit {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def activate_window(window, what):
    """Gives the window the focus and waits until the window manager says it has it."""
    run(["timeout", str(int(FRAME_LIMIT)), "xdotool", "windowactivate", "--sync", window],
        check=False)
    wait_until(lambda: run(["xdotool", "getactivewindow"], check=False).strip() == window,
               f"focus on {what}")


def wait_until(condition, what, limit=FRAME_LIMIT):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"no {what} in {limit:.0f} s")
        time.sleep(POLL)


def main(body, name):
    """Runs body(session, checks) with the built game given as the first argument."""
    if len(sys.argv) != 2:
        raise SystemExit(f"usage: {sys.argv[0]} path/to/pomurikone")
    # Ended from outside (a time limit of ctest), the display and the games go all the same.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(f"e2e: ended by signal {number}"))
    checks = Checks()
    session = Session(sys.argv[1])
    try:
        body(session, checks)
    except Failure as failure:
        checks.check(False, str(failure))
        for game in session.games:
            game.read_trace()
            if game.other_lines:
                print(f"{game.name} said: " + " | ".join(game.other_lines[-5:]))
    finally:
        session.close()
    checks.finish(name)
