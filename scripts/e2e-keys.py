#!/usr/bin/python3
"""Every key of the game's key table, pressed for real: XTEST key events into the
built game's window on a virtual X display, in screen mode 0 with the shipped data set. What
each key did is read from the game's frame trace (POMURIKONE_TRACE=1, one line of state a
frame) and, where a picture shows it, from screenshots of the window.

Run 1 goes splash (X), title (C: the help picture; Right, Down, Up: the code restarts; the
code Right Left Z Right Left; Right and Left choose stage 5; X), intro (A), play: F12 (the
frame-rate line), Right (walk), Up (read the sign), Z held (close it), Left (walk), X (jump),
Z (swing), C held (hurt pose), S and D (read by nothing), F12 again, F8 (title), Escape.
Run 2 leaves the splash with Z.

Each outcome is worked out from the frames the trace shows a key held, by the game's rules. A
busy machine delivers key events late: where a step needs a key let go within a few frames (a
tap, a walk that must end over the sign, A before the intro ends) and it was not, the step goes
again ("retrying: ...").
Usage: scripts/e2e-keys.py path/to/pomurikone
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_live as live  # noqa: E402
from e2e_live import SCENE_INTRO, SCENE_PLAY, SCENE_SPLASH, SCENE_TITLE  # noqa: E402
from e2e_live import frames_held, key_down  # noqa: E402

SCALE = 2  # screen mode 0 shows the 320x240 picture at twice the size

# The player, from the game's rules: walking speed, the slow-down once no arrow is held, and
# the jump (first speed, gravity each frame, the boost while X is held in the first 6 frames).
WALK_SPEED = 3.0
WALK_DECAY = 1.0 / 3.0
STOP_SPEED = 0.1
JUMP_SPEED = -6.0
GRAVITY = 0.7
JUMP_HOLD_BOOST = 0.6
JUMP_HOLD_FRAMES = 6
IMAGE_STAND, IMAGE_WINDUP, IMAGE_STRIKE, IMAGE_HURT = 0, 4, 5, 7
TILE = 16
STAGE_5 = 4  # its index: the museum, no creatures; a sign at column 3 beside the start
MUSEUM_SIGN = "[森林博物館]"
SIGN_COLUMN = 3
# The museum's floor row holds walls in columns 0 and 19; the player's box reaches 4 px either
# side of its position, and a walk that would take it into a wall stops flush against it.
HALF_WIDTH = 4
WALL_COLUMNS = (0, 19)
# How far a walk at full speed goes on once the arrow is let go: 1 + 1/3 + 1/9 px.
GLIDE = WALK_SPEED * (WALK_DECAY + WALK_DECAY ** 2 + WALK_DECAY ** 3)


def changed_pixels(before, after, box):
    """Pixels inside box (x0, y0, x1, y1), right and bottom exclusive, that differ between two
    screenshots, with whether each got lighter. A channel one step darker still counts as
    lighter: the software renderer's blend rounds each of its two products down, so text's
    faintest edge pixels can land a step below what lies under them."""
    width = before[0]
    x0, y0, x1, y1 = box
    changed = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * width + x) * 3
            a, b = before[2][i:i + 3], after[2][i:i + 3]
            if a != b:
                changed.append((x, y, all(q >= p - 1 for p, q in zip(a, b))))
    return changed


def check_text(checks, changed, left, top, what):
    """Text drawn (the game's text is light on these screens) from (left, top) of the picture:
    enough pixels, all lighter than before, none above or left of its corner."""
    lighter = sum(1 for _, _, light in changed if light)
    checks.check(len(changed) >= 100 and lighter == len(changed),
                 f"{what}: {len(changed)} pixels changed, {lighter} of them lighter")
    if changed:
        x = min(x for x, _, _ in changed) // SCALE
        y = min(y for _, y, _ in changed) // SCALE
        checks.check(x >= left and y >= top,
                     f"{what}: starts at ({x}, {y}), not above or left of ({left}, {top})")


def picture_at_twice(path):
    """The picture file at twice its size, nearest neighbour, as RGB bytes."""
    return subprocess.run(["convert", path, "-scale", "200%", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def title_and_help(game, checks, folder, work):
    """C shows the help picture (exactly dats/title.bmp at twice the size, but for the "C to
    return" line), X does not start from it, C hides it again."""
    down, _ = game.press("c")
    f = game.frames[down]
    checks.equal((f["scene"], f["help"]), (SCENE_TITLE, 1), "C on the title: help shown")
    game.wait_frames(3)  # the frame that drew it has been presented
    shot = game.screenshot(os.path.join(work, "help.png"))
    width, height, rgb = shot
    checks.equal((width, height), (640, 480), "the window's size")
    expected = picture_at_twice(os.path.join(folder, "dats", "title.bmp"))
    text_box = (260 * SCALE, 229 * SCALE)  # "C to return" from here to the corner
    differing = 0
    for y in range(height):
        for x in range(width):
            if x >= text_box[0] and y >= text_box[1]:
                continue
            i = (y * width + x) * 3
            if rgb[i:i + 3] != expected[i:i + 3]:
                differing += 1
    checks.equal(differing, 0, "pixels of the window unlike the help picture (outside its "
                 "text line)")
    picture = (width, height, expected)
    check_text(checks, changed_pixels(picture, shot, (0, 0, width, height)), 260, 229,
               "the 'C to return' line over the help picture")

    down, _ = game.press("x")
    f = game.frames[down]
    checks.equal((f["scene"], f["help"]), (SCENE_TITLE, 1), "X with the help shown: stays")

    down, _ = game.press("c")
    f = game.frames[down]
    checks.equal((f["scene"], f["help"]), (SCENE_TITLE, 0), "C again: help hidden")
    game.wait_frames(3)
    _, _, rgb = game.screenshot(os.path.join(work, "title.png"))
    same = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == expected[i:i + 3])
    checks.check(same < len(rgb) // 3 // 2,
                 f"the help picture is gone: {same} of {len(rgb) // 3} pixels still match")


def stage_select(game, checks):
    """The arrows and Z key the code; a wrong key starts it over; then Left and Right choose."""
    steps = [("Right", 1), ("Down", 0), ("Right", 1), ("Up", 0),
             ("Right", 1), ("Left", 2), ("z", 3), ("Right", 4)]
    for key, code in steps:
        down, _ = game.press(key)
        f = game.frames[down]
        checks.equal((f["code"], f["unlocked"], f["choice"]), (code, 0, 0),
                     f"{key} on the title: code position")
    # The fifth key completes the code; in that same frame Left also chooses, down to stage 1.
    down, _ = game.press("Left")
    f = game.frames[down]
    checks.equal((f["code"], f["unlocked"], f["choice"]), (5, 1, 0), "Left ends the code")
    for key, choice in [("Right", 1), ("Right", 2), ("Right", 3), ("Right", 4), ("Right", 5),
                        ("Left", 4)]:
        down, _ = game.press(key)
        checks.equal(game.frames[down]["choice"], choice, f"{key} chooses the stage")
    down, _ = game.press("x")
    f = game.frames[down]
    checks.equal((f["scene"], f["stage"], f["timer"]), (SCENE_INTRO, STAGE_5, 0),
                 "X on the title: the intro of stage 5")
    return down


def intro_to_play(game, checks, intro):
    """A starts play from the intro at once, long before the intro would start it itself.
    `intro` is the frame in which X on the title began the intro. X let go late (held past the
    intro's first 40 frames) or A come late (after its 150) begins play without A: then back to
    the title with F8 and X again."""
    for tries in range(1, live.RETRIES + 1):
        down, _ = game.press("a")
        expected, began = live.intro_rule(game.frames, intro, down)
        seen = [(f["scene"], f["timer"]) for f in game.frames[intro + 1:intro + 1 + len(expected)]]
        if not checks.frames_equal(seen, expected, "(scene, timer) of the intro's frames up to "
                                   "A, by its rule"):
            return
        if began == down:
            before = game.frames[down - 1]
            checks.equal((before["scene"], game.frames[down]["scene"]),
                         (SCENE_INTRO, SCENE_PLAY), "A on the intro: play begins in its frame")
            checks.check(before["timer"] < live.INTRO_AUTO_FRAMES,
                         f"the intro had run {before['timer']} frames of "
                         f"{live.INTRO_AUTO_FRAMES}")
            return
        checks.retrying(tries, f"play began without A: "
                        f"{live.why_intro_ended(game.frames, intro, began)}; A came "
                        f"{down - intro} frames into the intro")
        down, _ = game.press("F8")
        checks.equal(game.frames[down]["scene"], SCENE_TITLE, "F8 in play: back to the title")
        intro, _ = game.press("x")
        f = game.frames[intro]
        checks.equal((f["scene"], f["stage"], f["timer"]), (SCENE_INTRO, STAGE_5, 0),
                     "X on the title: the intro of stage 5")


def standing(game):
    """Waits until the player stands still on the ground."""
    index = game.wait_for(lambda f: f["ground"] == 1 and f["vx"] == 0.0 and f["vy"] == 0.0
                          and f["sign"] == 0
                          and f["keys"] == 0, "the player standing")
    return game.frames[index]


def frame_rate_line(game, checks, work, on):
    """F12 turns the frame-rate line on or off: light text at (1, 230) of the picture, over
    the floor, which is all that changes there."""
    band = (0, 200 * SCALE, 320 * SCALE, 240 * SCALE)
    game.wait_frames(8)  # past the fade-in of the first 5 frames of play, all presented
    before = game.screenshot(os.path.join(work, "fps0.png"))
    down, _ = game.press("F12")
    checks.equal(game.frames[down]["fps"], 1 if on else 0, "F12: frame-rate line shown")
    game.wait_frames(3)
    after = game.screenshot(os.path.join(work, "fps1.png"))
    shown, hidden = (after, before) if on else (before, after)
    check_text(checks, changed_pixels(hidden, shown, band), 1, 230,
               f"the frame-rate line {'on' if on else 'off'}")


def floor_move(x, vx):
    """Where a move of vx from x along the museum's floor row ends, and the speed after it: a
    wall in the way stops the player flush against it, its speed 0."""
    edge = x + (HALF_WIDTH if vx > 0 else -HALF_WIDTH) + vx
    if vx == 0.0 or int(edge) // TILE not in WALL_COLUMNS:
        return x + vx, vx
    wall = int(edge) // TILE * TILE
    return (wall - HALF_WIDTH if vx > 0 else wall + TILE + HALF_WIDTH), 0.0


def check_walk(game, checks, first, last, key, what):
    """Every frame from `first` to `last`: while the arrow is held the player walks exactly
    WALK_SPEED a frame; once it is let go the speed decays by thirds to a stop; a wall stops it
    at once. Returns the frames the arrow was held."""
    direction = 1 if key == "Right" else -1
    wrong = []
    for i in range(first, last + 1):
        prev, f = game.frames[i - 1], game.frames[i]
        if key_down(f, key):
            vx = direction * WALK_SPEED
        else:
            vx = prev["vx"] * WALK_DECAY
            if abs(vx) < STOP_SPEED:
                vx = 0.0
        x, vx = floor_move(prev["x"], vx)
        if f["vx"] != vx or f["x"] != x or f["y"] != prev["y"]:
            wrong.append((f["frame"], (f["x"], f["vx"]), (x, vx)))
    held = frames_held(game.frames[first:last + 1], key)
    moved = game.frames[last]["x"] - game.frames[first - 1]["x"]
    ok = checks.equal(wrong, [], f"{what}: frames off the walk rule, (frame, (x, vx), "
                      f"expected) ({held} frames held, moved {moved:+.4f} to x "
                      f"{game.frames[last]['x']:.4f})")
    ok = checks.check(held >= 1 and game.frames[last]["vx"] == 0.0,
                      f"{what}: walked and stopped") and ok
    return held, ok


def walk(game, checks, key, let_go, what):
    """Walks with the arrow `key` until let_go(frame) says so, then waits until the player has
    stopped and checks the walk, frame by frame. Returns the frame it stopped in, the frames
    the arrow was held and whether the walk kept to the rule."""
    first, up = game.press(key, held=lambda f, _: let_go(f))
    stop = game.wait_for(lambda f: f["vx"] == 0.0, "the walk to end", start=up)
    return (stop,) + check_walk(game, checks, first, stop, key, what)


def walk_to_column(game, checks, column):
    """Walks to the given column, letting go of the arrow when the walk would end near its
    middle, given the frames a key let go has lately stayed down. Let go later than that, the
    walk may end beyond the column: then back the other way."""
    left = column * TILE
    aim = 1.5  # px short of the middle: a frame more or less still ends in the column
    for tries in range(1, live.RETRIES + 1):
        start = standing(game)["x"]
        lag = game.lag()
        if start < left:
            stop, held, ok = walk(game, checks, "Right", lambda f: f["x"] + WALK_SPEED * lag +
                                  GLIDE >= left + TILE / 2 - aim, "Right")
        else:
            stop, held, ok = walk(game, checks, "Left", lambda f: f["x"] - WALK_SPEED * lag -
                                  GLIDE <= left + TILE / 2 + aim, "Left")
        x = game.frames[stop]["x"]
        if int(x) // TILE == column or not ok:
            return stop
        checks.retrying(tries, f"the walk from x {start:.4f}, its arrow held {held} frames "
                        f"(let go {game.lags[-1]} frames late, {lag} expected), ended at x "
                        f"{x:.4f}, in column {int(x) // TILE}, needs column {column}: "
                        f"walking back")


def jump(game, checks, what, hold):
    """A jump from standing with X held `hold` frames (or longer, when it is let go late),
    checked frame by frame until it lands. Returns its height, the frames X was held and whether
    the jump kept to the rule."""
    floor = standing(game)
    first, _ = game.press("x", held=lambda f, first: f["frame"] >= first["frame"] + hold - 1)
    landed = game.wait_for(lambda f: f["ground"] == 1, "the landing", start=first)
    wrong = []
    vy = JUMP_SPEED + GRAVITY
    for n, i in enumerate(range(first, landed)):
        f, prev = game.frames[i], game.frames[i - 1]
        if n > 0:
            vy += GRAVITY
        if n + 1 <= JUMP_HOLD_FRAMES and key_down(f, "x"):
            vy -= JUMP_HOLD_BOOST
        if f["vy"] != vy or f["y"] != prev["y"] + vy or f["ground"] != 0:
            wrong.append((f["frame"], f["vy"], vy))
    held = frames_held(game.frames[first:landed], "x")
    height = floor["y"] - min(game.frames[i]["y"] for i in range(first, landed))
    ok = checks.equal(wrong, [], f"{what}: frames off the jump rule (held {held} frames, "
                      f"{height:.2f} px high, {landed - first} frames in the air)")
    ok = checks.equal(game.frames[landed]["y"], floor["y"], f"{what}: landed where it left") and ok
    return height, held, ok


def play(game, checks, work):
    start = standing(game)
    checks.equal((start["x"], start["image"], start["sign"]), (24.0, IMAGE_STAND, 0),
                 "the player stands at the stage's start")  # column 1, at its middle

    frame_rate_line(game, checks, work, on=True)

    # Right until the player is over the sign's column, then let go.
    stop = walk_to_column(game, checks, SIGN_COLUMN)
    checks.equal(game.frames[stop]["image"], IMAGE_STAND, "standing image once stopped")

    # Up over the sign opens it with the sign's first line. Z held closes it, but only once the
    # box has been open 16 frames; the closing timer starts ticking in that same frame and
    # stops at its count 12, so the box takes 11 frames to close. No swing comes of that Z.
    opened, _ = game.press("Up")
    f = game.frames[opened]
    checks.equal((f["sign"], f["line"]), (1, MUSEUM_SIGN), "Up on the sign: the box opens")
    down, up = game.press("z", held=lambda f, _: f["sign"] != 1)
    closing = max(down, opened + 16)
    gone = game.wait_for(lambda f: f["sign"] == 0, "the sign to close", start=down)
    checks.equal([game.frames[i]["sign"] for i in range(opened, gone + 1)],
                 [1] * (closing - opened) + [2] * 11 + [0],
                 f"the box from Up to gone, Z held from its frame {down - opened}")
    checks.equal([game.frames[i]["swing"] for i in range(down, up + 1) if
                  game.frames[i]["swing"]], [], "no swing from the Z that closed the sign")

    # Left for a little way; let go late, the walk ends at the wall of column 0.
    standing(game)
    walk(game, checks, "Left", lambda f: f["x"] <= 2 * TILE, "Left")

    # X jumps: the first frame with X down leaves the ground at the jump speed; each airborne
    # frame adds gravity and, while X is held in the first six, takes the boost off. A tap and
    # a long hold: the held jump goes higher, as long as the tap was let go within five frames.
    heights = []
    for what, hold in (("X tapped", 1), ("X held", 8)):
        for tries in range(1, live.RETRIES + 1):
            height, held, ok = jump(game, checks, what, hold)
            if held < JUMP_HOLD_FRAMES or hold >= JUMP_HOLD_FRAMES or not ok:
                break
            checks.retrying(tries, f"{what}: held {held} frames, needs <= "
                            f"{JUMP_HOLD_FRAMES - 1}")
        heights.append(height)
    checks.check(heights[1] > heights[0], f"the held jump goes higher than the tapped one "
                 f"({heights[1]:.2f} and {heights[0]:.2f} px)")

    # Z swings: wind-up in the swing's frames 2-4, strike 5-8, over at 9, however long Z is held.
    standing(game)
    first, _ = game.press("z")
    end = game.wait_for(lambda f: f["swing"] == 0, "the swing to end", start=first)
    seen = [(game.frames[i]["swing"], game.frames[i]["image"]) for i in range(first, end)]
    expected = [(t, IMAGE_WINDUP if t < 5 else IMAGE_STRIKE) for t in range(2, 9)]
    checks.equal(seen, expected, "Z: the swing's frames (timer, image)")
    checks.equal(game.frames[end]["image"], IMAGE_STAND, "standing image after the swing")

    # C held: the hurt pose in every frame it is held, and back to standing after.
    standing(game)
    first, up = game.press("c", held=lambda f, first: f["frame"] >= first["frame"] + 5)
    images = {game.frames[i]["image"] for i in range(first, up)}
    checks.equal(images, {IMAGE_HURT}, f"C held {up - first} frames: the player's images")
    checks.equal(game.frames[up]["image"], IMAGE_STAND, "C let go: standing image")

    # S and D are sampled but read by nothing: nothing changes while they are held.
    for key in ("s", "d"):
        before = standing(game)
        first, up = game.press(key)
        changed = [game.frames[i]["frame"] for i in range(first, up + 1) if
                   {k: v for k, v in game.frames[i].items() if k not in ("frame", "keys", "timer")}
                   != {k: v for k, v in before.items() if k not in ("frame", "keys", "timer")}]
        checks.equal(changed, [], f"{key.upper()} held: frames where anything changed")

    frame_rate_line(game, checks, work, on=False)

    down, _ = game.press("F8")
    f = game.frames[down]
    checks.equal((f["scene"], f["timer"], f["code"]), (SCENE_TITLE, 0, 0),
                 "F8 in play: back to the title")


def run1(session, checks):
    folder = session.game_folder("keys", 0)
    game = session.start(folder, "keys")
    game.find_window()
    game.activate()
    index = game.wait_for(lambda f: True, "a first frame", start=0)
    checks.equal(game.frames[index]["scene"], SCENE_SPLASH, "the game starts on the splash")
    # Only Z and X leave the splash; F12 toggles the frame-rate line on any screen.
    for key, fps in (("s", 0), ("d", 0), ("a", 0), ("c", 0), ("F8", 0), ("F12", 1), ("F12", 0)):
        down, _ = game.press(key)
        f = game.frames[down]
        checks.equal((f["scene"], f["fps"], f["help"]), (SCENE_SPLASH, fps, 0),
                     f"{key} on the splash: scene, frame-rate line, help")
    down, _ = game.press("x")
    checks.equal((game.frames[down]["scene"], game.frames[down]["timer"]), (SCENE_TITLE, 0),
                 "X leaves the splash in its frame")

    title_and_help(game, checks, folder, session.work)
    intro = stage_select(game, checks)
    intro_to_play(game, checks, intro)
    play(game, checks, session.work)

    status = game.hold_until_exit("Escape")
    checks.equal(status, 0, "Escape: the game's exit status")


def run2(session, checks):
    folder = session.game_folder("splash-z", 0)
    game = session.start(folder, "splash-z")
    game.find_window()
    game.activate()
    game.wait_for(lambda f: f["scene"] == SCENE_SPLASH, "the splash", start=0)
    down, _ = game.press("z")
    checks.equal(game.frames[down]["scene"], SCENE_TITLE, "Z leaves the splash")
    status = game.hold_until_exit("Escape")
    checks.equal(status, 0, "Escape on the title: the game's exit status")


def body(session, checks):
    run1(session, checks)
    run2(session, checks)


if __name__ == "__main__":
    live.main(body, "e2e-keys")
