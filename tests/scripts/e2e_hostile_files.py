#!/usr/bin/env python3
"""The real game on hostile data: each row of the table starts the built game headless on a
fresh copy of the built data set (dats/, snds/) with one file made hostile by the row (or a
lock file left in the way), in a runtime folder of its own, and checks how it ends: the exit
status (never a signal), the exact lines on standard error (the frame trace aside), the peak
memory of the game (ru_maxrss from wait4), the processor time it took, and for a row that
signals the game while it loads a file, that the game ended within a second of the signal
without opening the file after it.

Usage: e2e_hostile_files.py [--sanitized] path/to/pomurikone [row name ...]
--sanitized: the game is built with the sanitizers, whose slower code and leak check at the end
take their time and memory: the limits of time are four times, of memory twice as large.
The data set is taken from dats/ and snds/ beside the executable. Every hostile file is made
here, small or sparse; nothing large is stored.
"""
import ctypes
import os
import shutil
import signal
import struct
import sys
import tempfile
import threading
import time
import traceback
import zlib
from pathlib import Path

GAME_NAME = "ぽむりこね"
MEMORY_LIMIT_MB = 300    # the most the game may hold with any file within the limits
CPU_LIMIT_S = 15.0       # processor time of a whole run, start-up to the end
QUIT_LIMIT_S = 1.0       # from a signal to the end of the game
WALL_CAP_S = 300.0       # a run that is still going after this (a busy machine aside) is stuck
CPU_BEFORE_SIGNAL_S = 0.3  # the game's processor time spent in a file before it is signalled

IN_OPEN = 0x20


# ---- Files the rows put in place -------------------------------------------------------------

def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(width, height, idat):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", idat) +
            png_chunk(b"IEND", b""))


def black_png(side):
    """A black side x side picture: a few hundred KB at 8192 x 8192."""
    compressor = zlib.compressobj(9)
    row = bytes(1 + side * 3)
    parts = [compressor.compress(row * 256) for _ in range(side // 256)]
    parts.append(compressor.compress(row * (side % 256)))
    parts.append(compressor.flush())
    return png(side, side, b"".join(parts))


def inflating_png(megabytes):
    """A 1 x 1 picture whose image data goes on for `megabytes` MiB of compressed zeros, each
    inflating to a thousand times its size."""
    compressor = zlib.compressobj(9)
    zeros = bytes(1 << 20)
    block = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    repeat = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    count = max(1, (megabytes << 20) // len(repeat))
    inflated = (count + 1) << 20
    tail = b"\x03\x00" + struct.pack(">I", ((inflated % 65521) << 16) | 1)  # empty last block
    return png(1, 1, block + repeat * count + tail)


def rle8_bmp(side):
    """An 8-bit run-length BMP of side x side whose pixels end at once: 1 KB."""
    palette = bytes(4 * 256)
    pixels = b"\x00\x01"  # end of the bitmap
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 1, len(pixels), 2835, 2835, 256, 0)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette +
            pixels)


def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def progressive_jpeg(scans, side=8):
    """A grey progressive JPEG of side x side whose DC scan is followed by `scans` refinement
    scans of one coefficient, each a few bytes."""
    frame = struct.pack(">BHHB", 8, side, side, 1) + bytes([1, 0x11, 0])
    quant = b"\x00" + bytes([1] * 64)
    # One Huffman table holding the single code "0" for symbol 0 (DC: no difference; AC: EOB0).
    table = bytes([1] + [0] * 15) + b"\x00"
    blocks = (side // 8) * (side // 8)
    data = b"\x00" * ((blocks + 7) // 8)  # one "0" bit per block, padded with ones below
    first = jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0x00])) + data
    refine = jpeg_segment(0xDA, bytes([1, 1, 0x00, 1, 1, 0x00])) + data
    return (b"\xff\xd8" + jpeg_segment(0xDB, quant) + jpeg_segment(0xC2, frame) +
            jpeg_segment(0xC4, b"\x00" + table) + jpeg_segment(0xC4, b"\x10" + table) +
            first + refine * scans + b"\xff\xd9")


def marker_fill_jpeg(fill_bytes):
    """`fill_bytes` of 0xFF marker fill before the frame of a small JPEG."""
    return b"\xff\xd8" + b"\xff" * fill_bytes + progressive_jpeg(0)[2:]


def ogg_page(serial, sequence, packets, first=False, last=False):
    lacing = b""
    for packet in packets:
        lacing += b"\xff" * (len(packet) // 255) + bytes([len(packet) % 255])
    flags = (2 if first else 0) | (4 if last else 0)
    header = (b"OggS\x00" + bytes([flags]) + struct.pack("<qIII", 0, serial, sequence, 0) +
              bytes([len(lacing)]) + lacing)
    page = header + b"".join(packets)
    crc = ogg_crc(page)
    return page[:22] + struct.pack("<I", crc) + page[26:]


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def vorbis_headers_sharing_a_page():
    """An Ogg Vorbis stream whose three header packets share its first page, with a codebook of
    2^20 entries in its setup, then a page of another stream."""
    ident = (b"\x01vorbis" + struct.pack("<IBIiii", 0, 1, 44100, 0, 0, 0) + bytes([0xB8]) +
             b"\x01")
    comment = b"\x03vorbis" + struct.pack("<I", 0) + struct.pack("<I", 0) + b"\x01"
    # Setup: one codebook (sync "BCV", 1 dimension, 2^20 entries, all of length 1, no lookup),
    # the rest of the setup left out: the decoder must refuse it before or while reading it.
    bits = BitWriter()
    bits.put(0x564342, 24)
    bits.put(1, 16)
    bits.put(1 << 20, 24)
    bits.put(0, 1)  # not ordered
    bits.put(0, 1)  # not sparse
    for _ in range(1 << 10):
        bits.put(0, 5)  # length 1
    setup = b"\x05vorbis" + bytes([0]) + bits.bytes()
    first = ogg_page(0x1234, 0, [ident, comment, setup], first=True)
    other = ogg_page(0x5678, 0, [b"\x00" * 40], first=True, last=True)
    return first + other


class BitWriter:
    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, bits):
        self.value |= (value & ((1 << bits) - 1)) << self.count
        self.count += bits

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


# ---- The rows --------------------------------------------------------------------------------

class Row:
    """One run of the game. `make(game)` changes the copy of the data in folder `game` (and may
    return a cleanup); `until` is "itself" (the game ends on its own), "first frame" (the game
    is sent `signal` once it has drawn its first frame) or the data file (as "dats/x.png") it is
    sent `signal` while loading, after which it must not open `next_file`. Either way the game
    has spent `busy` seconds of processor time since (in that file, or decoding sounds beside
    its frames) when it is signalled."""

    def __init__(self, name, make, status, lines, until="itself", sig=signal.SIGTERM,
                 next_file=None, memory_mb=None, check=None, root_only=False,
                 busy=None):
        self.name = name
        self.make = make
        self.status = status
        self.lines = lines
        self.until = until
        self.sig = sig
        self.next_file = next_file
        self.memory_mb = memory_mb
        self.check = check
        self.root_only = root_only
        self.busy = busy if busy is not None else 0.0 if until == "first frame" else CPU_BEFORE_SIGNAL_S


def replace(path, data):
    path.unlink(missing_ok=True)
    path.write_bytes(data)


def put(name, data):
    """Puts the file made by `data` at `name`, made in a child process of its own: a game's peak
    memory (ru_maxrss) counts the memory of the process that started it, so the runner must not
    grow by the files it makes."""
    def make(game):
        pid = os.fork()
        if pid == 0:
            try:
                replace(game / name, data() if callable(data) else data)
                os._exit(0)
            except BaseException:
                traceback.print_exc()
                os._exit(1)
        _, status = os.waitpid(pid, 0)
        if status != 0:
            raise RuntimeError(f"could not make {name}")
    return make


MUSIC = ["BGM_qz_cyber01.mp3", "BGM_qz_4_field03.mp3", "BGM_pokutanet.mp3",
         "BGM_qz_neorock07.mp3", "BGM_qz_acoustic05.mp3"]


def longer_music(times):
    """Every music track `times` as long: its frames over again."""
    def make(game):
        for name in MUSIC:
            track = game / "snds" / name
            replace(track, track.read_bytes() * times)
    return make


def remove(name):
    return lambda game: (game / name).unlink()


def oversize(name, size):
    def make(game):
        (game / name).unlink()
        with open(game / name, "wb") as file:
            file.truncate(size)  # sparse: nothing is written
    return make


def sound_list(*lines, folders=()):
    def make(game):
        for folder in folders:
            (game / "snds" / folder).mkdir()
        replace(game / "snds" / "0sndcfg.txt", b"".join(line + b"\n" for line in lines))
    return make


def lock_file(mode, owner=None, held=False):
    """A lock file left in the runtime folder: its mode, its owner (another user's id) and
    whether a process of another user (root alone can make one) or of this one holds it."""
    def make(game):
        lock = game.parent / "runtime" / "pomurikone.lock"
        lock.write_bytes(b"")
        os.chmod(lock, mode)
        if owner is not None:
            os.chown(lock, owner, owner)
        if held:
            return hold_lock(lock)
        return None
    return make


def hold_lock(lock):
    """Holds `lock` from a child process, read-only and shared when it can be another user's;
    returns what releases it."""
    ready_read, ready_write = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            import fcntl
            fd = os.open(lock, os.O_RDONLY)  # as another user could while the file was open
            if os.getuid() == 0:
                os.setgid(65534)
                os.setuid(65534)
            fcntl.flock(fd, fcntl.LOCK_SH)
            os.write(ready_write, b"1")
            signal.pause()
        finally:
            os._exit(0)
    os.close(ready_write)
    os.read(ready_read, 1)
    os.close(ready_read)

    def release():
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)
    return release


def held_by_another_copy(game):
    import fcntl
    lock = game.parent / "runtime" / "pomurikone.lock"
    fd = os.open(lock, os.O_RDWR | os.O_CREAT, 0o600)
    fcntl.flock(fd, fcntl.LOCK_EX)
    return lambda: os.close(fd)


def mode_is(name, mode):
    def check(game):
        found = os.stat(game.parent / "runtime" / name).st_mode & 0o7777
        return None if found == mode else f"{name} has mode {found:o}, expected {mode:o}"
    return check


LOCK = "{runtime}/pomurikone.lock"
LARGE_PICTURE_SIDE = 2048  # the largest picture the game accepts (its pixel budget), decoded at length

ROWS = [
    Row("the built data set plays", lambda game: None, 0, [], until="first frame"),
    Row("SIGINT in play", lambda game: None, 0, [], until="first frame", sig=signal.SIGINT),
    Row("a missing picture", remove("dats/title.bmp"), 1,
        [f"{GAME_NAME}: cannot load {{game}}/dats/title.bmp: No such file or directory"]),
    Row("a picture over the file limit", oversize("dats/title.bmp", (64 << 20) + 1), 1,
        [f"{GAME_NAME}: cannot load {{game}}/dats/title.bmp: larger than 67108864 bytes"]),
    Row("sound-list names with control bytes",
        sound_list(b"..\\\x1b]0;x\x07.wav", b"\x1b[2Jfolder", folders=["\x1b[2Jfolder"]),
        0, [f'{GAME_NAME}: {{game}}/snds/0sndcfg.txt: slot 0 is silent: '
            f'"..\\\\\\x1b]0;x\\x07.wav" has a ".." part',
            f"{GAME_NAME}: {{game}}/snds/0sndcfg.txt: slot 1 is silent: cannot load "
            f"{{game}}/snds/\\x1b[2Jfolder: not a regular file"],
        until="first frame"),
    Row("a lock file others may read", lock_file(0o644), 0, [], until="first frame",
        check=mode_is("pomurikone.lock", 0o600)),
    Row("a lock file others may read, held", lock_file(0o644, held=True), 0,
        [f"{GAME_NAME}: cannot take the single-copy lock {LOCK}: it is held, but it was open "
         f"to other users; playing on without it"], until="first frame"),
    # Held still, after an earlier start made it the player's alone.
    Row("the player's own lock file held by another user", lock_file(0o600, held=True), 0,
        [f"{GAME_NAME}: cannot take the single-copy lock {LOCK}: it is held by another user; "
         f"playing on without it"], until="first frame", root_only=True),
    Row("a lock file of another user", lock_file(0o600, owner=65534), 0,
        [f"{GAME_NAME}: cannot take the single-copy lock {LOCK}: it belongs to another user; "
         f"playing on without it"], until="first frame", root_only=True),
    Row("another copy holds the lock", held_by_another_copy, 255,
        [f"{GAME_NAME}: cannot start: another copy of the game is already running"]),
    # The music decodes beside the game: the quit stops it.
    Row("SIGTERM while long music decodes", longer_music(3), 0, [], until="first frame",
        busy=CPU_BEFORE_SIGNAL_S),
    # The largest picture the game takes loads in a few tens of milliseconds of its time: the
    # signal goes as soon as the game opens it, and the game must load nothing after it.
    Row("SIGTERM while the largest picture loads",
        put("dats/moriback.png", lambda: black_png(LARGE_PICTURE_SIDE)), 0, [],
        until="dats/moriback.png", busy=0.0, next_file="dats/mori_cave.png"),
    Row("SIGINT while the largest picture loads",
        put("dats/moriback.png", lambda: black_png(LARGE_PICTURE_SIDE)), 0, [],
        until="dats/moriback.png", busy=0.0, sig=signal.SIGINT, next_file="dats/mori_cave.png"),
]

# Hostile files of each class the decoders bound: refused with one line naming the file, or
# played on.
REFUSED = f"{GAME_NAME}: cannot load {{game}}/dats/moriback.png: "
ROWS += [
    Row("an 8192 x 8192 PNG", put("dats/moriback.png", lambda: black_png(8192)), 1,
        [REFUSED + "picture header says 8192x8192, over 4096 per side"]),
    Row("an 8192 x 8192 RLE8 BMP of 1 KB", put("dats/moriback.png", lambda: rle8_bmp(8192)), 1,
        [REFUSED + "picture header says 8192x8192, over 4096 per side"]),
    Row("a progressive JPEG of a million scans",
        put("dats/moriback.png", lambda: progressive_jpeg(1_000_000)), 1,
        [REFUSED + "JPEG of more than 64 scans"]),
    Row("a 1 x 1 PNG inflating to 63 GiB",
        put("dats/moriback.png", lambda: inflating_png(63)), 1,
        [REFUSED + "PNG image data of 66061056 bytes, over the 1041 a 1x1 picture needs"]),
    # The fill is skipped as it is read: a picture like any other.
    Row("64 MiB of JPEG marker fill",
        put("dats/moriback.png", lambda: marker_fill_jpeg((64 << 20) - 1024)), 0, [],
        until="first frame"),
    Row("Ogg Vorbis headers sharing a page, then another stream",
        put("snds/BGM_qz_4_field03.mp3", vorbis_headers_sharing_a_page), 0,
        [f"{GAME_NAME}: cannot decode {{game}}/snds/BGM_qz_4_field03.mp3: a Vorbis setup of "
         "1048576 codebook entries (1048576 in one), 0 values and 0 partition cells, more than "
         "the kit decodes; it stays silent"],
        until="first frame", busy=1.0),
]


# ---- Running a row ---------------------------------------------------------------------------

class OpenWatch:
    """The data files the game opens, in order, from inotify."""

    def __init__(self, game):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.folders = {}
        for folder in ("dats", "snds"):
            wd = self.libc.inotify_add_watch(self.fd, str(game / folder).encode(), IN_OPEN)
            self.folders[wd] = folder
        self.opened = []

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return
            at = 0
            while at < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
                at += 16 + length
                if mask & IN_OPEN and name:
                    self.opened.append(f"{self.folders[wd]}/{name}")

    def close(self):
        os.close(self.fd)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_row(row, game_exe, data_root, scratch):
    work = Path(tempfile.mkdtemp(dir=scratch))
    game = work / "game"
    game.mkdir()
    shutil.copy2(game_exe, game / "pomurikone")
    shutil.copytree(data_root / "dats", game / "dats")
    shutil.copytree(data_root / "snds", game / "snds")
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700)
    release = row.make(game)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software",
               XDG_RUNTIME_DIR=str(runtime), POMURIKONE_TRACE="1")
    watch = OpenWatch(game)
    errors = []
    read_end, write_end = os.pipe()
    pid = os.posix_spawn(str(game / "pomurikone"), [str(game / "pomurikone")], env,
                         file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 2),
                                       (os.POSIX_SPAWN_CLOSE, read_end)])
    os.close(write_end)
    stderr = bytearray()
    reader = threading.Thread(target=lambda: read_all(read_end, stderr))
    reader.start()
    started = time.monotonic()
    signalled_at = None
    cpu_at_reached = None
    last_cpu_look = started
    killed = False
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done == pid:
            ended = time.monotonic()
            break
        watch.read()
        reached = (b"trace frame=" in stderr if row.until == "first frame" else
                   row.until in watch.opened)
        if signalled_at is None and reached:
            try:
                cpu = cpu_seconds(pid)
            except OSError:
                cpu = None
            if cpu_at_reached is None:
                cpu_at_reached = cpu
            if cpu is not None and cpu - cpu_at_reached >= row.busy:
                os.kill(pid, row.sig)
                signalled_at = time.monotonic()
        # A run that has already failed is not waited out.
        stuck = None
        if row.until == "itself" and b"trace frame=" in stderr:
            stuck = "played on: expected to end by itself"
        elif time.monotonic() - started > WALL_CAP_S:
            stuck = f"still running after {WALL_CAP_S:.0f} s"
        elif time.monotonic() - last_cpu_look > 0.1:
            last_cpu_look = time.monotonic()
            try:
                if cpu_seconds(pid) > CPU_LIMIT_S:
                    stuck = f"over {CPU_LIMIT_S:.0f} s of processor time"
            except OSError:
                pass
        if stuck is not None and not killed:
            os.kill(pid, signal.SIGKILL)
            errors.append(f"{stuck}: killed")
            killed = True
        time.sleep(0.002)
    reader.join()
    os.close(read_end)
    watch.read()
    watch.close()
    if release is not None:
        release()

    # What the game did.
    text = stderr.decode("utf-8", errors="backslashreplace")
    lines = [line for line in text.splitlines() if not line.startswith("trace ")]
    expected = [line.replace("{game}", str(game)).replace("{runtime}", str(runtime))
                for line in row.lines]
    if os.WIFSIGNALED(status) and not killed:
        errors.append(f"ended by signal {os.WTERMSIG(status)}")
    elif os.WEXITSTATUS(status) != row.status:
        errors.append(f"exit status {os.WEXITSTATUS(status)}, expected {row.status}")
    if len(lines) != len(expected) or any(
            line != want
            for i, (line, want) in enumerate(zip(lines, expected))):
        errors.append("standard error:\n    " + "\n    ".join(lines or ["(nothing)"]) +
                      "\n  expected:\n    " + "\n    ".join(expected or ["(nothing)"]))
    memory_mb = usage.ru_maxrss / 1024
    cpu = usage.ru_utime + usage.ru_stime
    memory_limit = row.memory_mb or MEMORY_LIMIT_MB
    if memory_mb >= memory_limit:
        errors.append(f"peak memory {memory_mb:.0f} MB, the limit {memory_limit} MB")
    if cpu >= CPU_LIMIT_S:
        errors.append(f"{cpu:.1f} s of processor time, the limit {CPU_LIMIT_S:.0f} s")
    ending = ("killed" if killed else f"signal {os.WTERMSIG(status)}" if os.WIFSIGNALED(status)
              else f"exit {os.WEXITSTATUS(status)}")
    figures = f"{ending}, {memory_mb:.0f} MB, {cpu:.2f} s cpu"
    if row.until not in ("itself",):
        if signalled_at is None:
            errors.append(f"never signalled: the game did not reach {row.until}")
        else:
            quit_s = ended - signalled_at
            figures += f", ended {quit_s * 1000:.0f} ms after {signal.Signals(row.sig).name}"
            if quit_s > QUIT_LIMIT_S:
                errors.append(f"ended {quit_s:.2f} s after the signal, the limit "
                              f"{QUIT_LIMIT_S:g} s")
    if row.next_file is not None and row.next_file in watch.opened:
        errors.append(f"went on to open {row.next_file}: the signal did not cut {row.until} short")
    if row.check is not None:
        problem = row.check(game)
        if problem:
            errors.append(problem)
    shutil.rmtree(work, ignore_errors=True)
    return errors, figures


def read_all(fd, into):
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return
        into += chunk


def main():
    global MEMORY_LIMIT_MB, CPU_LIMIT_S, QUIT_LIMIT_S
    args = sys.argv[1:]
    if "--sanitized" in args:
        CPU_LIMIT_S *= 4
        QUIT_LIMIT_S *= 4
        MEMORY_LIMIT_MB *= 2
    args = [a for a in args if a != "--sanitized"]
    if not args:
        sys.exit(__doc__)
    game_exe = Path(args[0]).resolve()
    data_root = game_exe.parent
    if not (data_root / "dats").is_dir() or not (data_root / "snds").is_dir():
        sys.exit(f"e2e: no built data set beside {game_exe}")
    rows = ROWS
    if args[1:]:
        rows = [row for row in rows if row.name in args[1:]]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="pomurikone-hostile-") as scratch:
        for row in rows:
            if row.root_only and os.getuid() != 0:
                print(f"skipped: {row.name} (only root can give a file to another user)")
                continue
            errors, figures = run_row(row, game_exe, data_root, Path(scratch))
            if errors:
                failures += 1
                print(f"FAIL: {row.name} ({figures})")
                for error in errors:
                    print(f"  {error}")
            else:
                print(f"ok: {row.name} ({figures})")
            sys.stdout.flush()
    if failures:
        sys.exit(f"e2e: {failures} row(s) failed")
    print("e2e: all rows passed")


if __name__ == "__main__":
    main()
