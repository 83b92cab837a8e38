// The kit's system room: settings made before start-up, starting and ending the kit (window,
// renderer, back buffer and the other rooms), the message pump and the player's request to quit,
// the clock and Sleep, the single-instance lock, error messages and the resolution of the game's
// file names.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"
#include "kit/x11_present.h"

KitSettings kitSettings;
KitSystem kitSystem;

namespace {

constexpr const char* DEFAULT_LOCK_NAME = "pomurikone";
// The game's folder under the user's cache folder, which holds the lock when there is no runtime
// folder.
constexpr const char* LOCK_CACHE_FOLDER = "pomurikone";
constexpr int MAX_SCREEN_SIDE = 4096;

int instanceLockFd = -1;

uint64_t MonotonicNs();

bool IsHeadlessDriver(const char* driver) {
    return driver != nullptr &&
           (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Appends src to out (holding used bytes) without passing outSize; returns the new length.
size_t AppendCut(char* out, size_t used, size_t outSize, const char* src) {
    while (*src != '\0' && used + 1 < outSize) out[used++] = *src++;
    out[used] = '\0';
    return used;
}

// The executable's directory with a final slash, asked of SDL once and kept.
const char* ExecutableDirectory() {
    static char directory[1024];
    static bool known = false;
    if (!known) {
        char* base = SDL_GetBasePath();
        if (base != nullptr) {
            AppendCut(directory, 0, sizeof directory, base);
            SDL_free(base);
        } else {
            AppendCut(directory, 0, sizeof directory, "./");
        }
        known = true;
    }
    return directory;
}

// The folder that holds the single-copy lock: the session's runtime folder, else a folder of the
// game's own under the user's cache folder (`inCache`). False when the environment names
// neither, or the path does not fit.
bool LockFolderPath(char* out, size_t outSize, bool* inCache) {
    // Only absolute paths count, as the XDG base directory rules have it.
    auto absolute = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] == '/' ? value : nullptr;
    };
    int written = -1;
    *inCache = true;
    if (const char* runtime = absolute("XDG_RUNTIME_DIR")) {
        *inCache = false;
        written = std::snprintf(out, outSize, "%s", runtime);
    } else if (const char* cache = absolute("XDG_CACHE_HOME")) {
        written = std::snprintf(out, outSize, "%s/%s", cache, LOCK_CACHE_FOLDER);
    } else if (const char* home = absolute("HOME")) {
        written = std::snprintf(out, outSize, "%s/.cache/%s", home, LOCK_CACHE_FOLDER);
    }
    return written > 0 && static_cast<size_t>(written) < outSize;
}

// Makes the game's cache folder, and the cache folder above it when there is none yet, open to
// the user alone. A failure shows when the folder is opened.
void MakeLockCacheFolder(char* folder) {
    char* slash = std::strrchr(folder, '/');
    if (slash != nullptr && slash != folder) {
        *slash = '\0';
        mkdir(folder, 0700);
        *slash = '/';
    }
    mkdir(folder, 0700);
}

// Opens (making it when missing) the lock file `name`.lock in `folder`, which only the user may
// write to: so no one else can take the name first, or put a link there that would make the game
// open or make a file elsewhere. The file must be the user's; one others could open (left by
// `touch`, say) is made the user's alone, and `wasOpen` says so: someone else may have opened it
// before, and may hold it. Returns the descriptor, or -1 with the reason written.
int OpenLockFile(const char* folder, const char* name, bool* wasOpen, char* why, size_t whySize) {
    const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    int fd = -1;
    if (directory < 0 || fstat(directory, &status) != 0) {
        std::snprintf(why, whySize, "%s", std::strerror(errno));
    } else if (status.st_uid != geteuid()) {
        std::snprintf(why, whySize, "its folder belongs to another user");
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::snprintf(why, whySize, "its folder is writable by other users");
    } else {
        char file[sizeof kitSeam.lockName + 8];
        std::snprintf(file, sizeof file, "%s.lock", name);
        fd = openat(directory, file, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat lock;
        if (fd < 0 || fstat(fd, &lock) != 0) {
            std::snprintf(why, whySize, "%s", std::strerror(errno));
        } else if (!S_ISREG(lock.st_mode)) {
            std::snprintf(why, whySize, "it is not a regular file");
        } else if (lock.st_uid != geteuid()) {
            std::snprintf(why, whySize, "it belongs to another user");
        } else if ((lock.st_mode & 077) != 0) {
            *wasOpen = true;
            if (fchmod(fd, 0600) != 0) std::snprintf(why, whySize, "%s", std::strerror(errno));
        }
        if (fd >= 0 && why[0] != '\0') {
            close(fd);
            fd = -1;
        }
    }
    if (directory >= 0) close(directory);
    return fd;
}

// Whether a process of another user holds a lock on the open file `fd`, as the system's list of
// locks tells (false when it cannot tell: then the lock is taken for another copy's).
bool HeldByAnotherUser(int fd) {
    struct stat lock;
    FILE* locks = fstat(fd, &lock) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
    if (locks == nullptr) return false;
    bool other = false;
    char line[256];
    while (std::fgets(line, sizeof line, locks) != nullptr) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" first.
        char kind[16];
        long pid;
        unsigned int major;
        unsigned int minor;
        unsigned long long inode;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor,
                        &inode) != 5 ||
            std::strcmp(kind, "FLOCK") != 0 || inode != lock.st_ino ||
            makedev(major, minor) != lock.st_dev || pid <= 0) {
            continue;
        }
        char process[64];
        std::snprintf(process, sizeof process, "/proc/%ld", pid);
        struct stat holder;
        if (stat(process, &holder) == 0 && holder.st_uid != geteuid()) other = true;
    }
    std::fclose(locks);
    return other;
}

// False only when another copy of the game holds the lock: a process of the user holds the
// user's own lock file, which no one else could open. The single copy is a convenience: when the
// lock cannot be had for any other reason, the game says so and plays all the same.
bool AcquireInstanceLock(const char* name) {
    char folder[1024];
    char path[1024] = "";
    char why[256] = "";
    bool inCache = false;
    bool wasOpen = false;
    int fd = -1;
    if (!LockFolderPath(folder, sizeof folder, &inCache)) {
        std::snprintf(why, sizeof why, "no runtime folder (XDG_RUNTIME_DIR) and no home folder");
    } else {
        if (inCache) MakeLockCacheFolder(folder);
        KitSeamInstanceLockPath(name, path, sizeof path);
        fd = OpenLockFile(folder, name, &wasOpen, why, sizeof why);
    }
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Someone who opened the file while others could (before it was made the user's alone)
        // holds it still: that is no proof of another copy.
        const bool otherUser = error == EWOULDBLOCK && !wasOpen && HeldByAnotherUser(fd);
        close(fd);
        fd = -1;
        if (error == EWOULDBLOCK && !wasOpen && !otherUser) {
            // Started from a desktop launcher, a line on standard error alone shows nothing.
            ShowErrorMessage(ProgramName(),
                             "cannot start: another copy of the game is already running");
            return false;
        }
        if (wasOpen) {
            std::snprintf(why, sizeof why, "it is held, but it was open to other users");
        } else if (otherUser) {
            std::snprintf(why, sizeof why, "it is held by another user");
        } else {
            std::snprintf(why, sizeof why, "%s", std::strerror(error));
        }
    }
    if (fd < 0) {
        char shown[ShownNameSize(sizeof path)];
        std::fprintf(
            stderr, "%s: cannot take the single-copy lock%s%s: %s; playing on without it\n",
            ProgramName(), path[0] != '\0' ? " " : "", ShownName(path, shown, sizeof shown), why);
        return true;
    }
    instanceLockFd = fd;
    return true;
}

void ReleaseInstanceLock() {
    if (instanceLockFd < 0) return;
    flock(instanceLockFd, LOCK_UN);
    close(instanceLockFd);
    instanceLockFd = -1;
}

// ---- The player's request to quit ----------------------------------------------------------

// SIGTERM and SIGINT are taken by the kit, not by SDL: SDL's handler is only heard when the
// window's events are pumped, which work on the main thread (a picture decoding) may not do for
// long. The kit's handler notes the request, which ProcessMessage and KitQuitAsked read as a
// closed window, and wakes the quit watch.
constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT};
// KitQuitAsked looks at the window's events at most this often: a closed window is still heard
// at once, and asking in a decoder's inner loop costs nothing.
constexpr uint32_t QUIT_PUMP_PERIOD_MS = 5;
// A quit asked during start-up ends the process after this long even when the work under way
// does not stop for it, so that every quit is over within the second.
constexpr uint64_t START_UP_QUIT_GRACE_NS = 700ull * 1000 * 1000;

std::atomic<bool> quitSignalled{false};
struct sigaction savedActions[std::size(QUIT_SIGNALS)];
bool signalTaken[std::size(QUIT_SIGNALS)] = {};
bool quitPumped = false;
uint32_t lastQuitPumpMs = 0;

// The quit watch, a thread for the kit's life. A quit signal it passes on as SDL_QUIT, which
// wakes a wait for events (the pause without focus). A quit asked during start-up (before the
// first frame) it gives the grace above to end, then ends the process itself (the lock goes with
// it). It is woken through a pipe, which a signal handler may write to; the pipe is made once and
// kept, so a handler never writes to a descriptor closed meanwhile.
int watchPipe[2] = {-1, -1};
std::thread watch;
std::atomic<bool> quitNoted{false};    // a quit was asked
std::atomic<bool> startUpOver{false};  // the first frame came without a quit
std::atomic<bool> watchEnd{false};     // the kit has ended
// Held while the watch pushes an event, and by the kit's end before SDL's events go.
std::mutex eventsLock;
bool eventsUp = false;

void WakeWatch() {
    if (watchPipe[1] < 0) return;
    const ssize_t written = write(watchPipe[1], "", 1);
    (void)written;
}

void OnQuitSignal(int) {
    const int savedErrno = errno;
    quitSignalled.store(true);
    quitNoted.store(true);
    WakeWatch();
    errno = savedErrno;
}

// Takes the quit signals that still do what they do by default; one the game was started
// ignoring (SIGINT in a background job) stays ignored. A program that runs the kit and told SDL
// to take no signals (a fuzzer, whose own handler comes later) keeps them.
void TakeQuitSignals() {
    quitSignalled = false;
    if (SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE)) return;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        signalTaken[i] = sigaction(QUIT_SIGNALS[i], nullptr, &savedActions[i]) == 0 &&
                         savedActions[i].sa_handler == SIG_DFL &&
                         sigaction(QUIT_SIGNALS[i], &action, nullptr) == 0;
    }
}

void GiveBackQuitSignals() {
    for (size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) {
        if (signalTaken[i]) sigaction(QUIT_SIGNALS[i], &savedActions[i], nullptr);
        signalTaken[i] = false;
    }
}

void WatchQuit() {
    uint64_t deadline = 0;
    bool passedOn = false;
    for (;;) {
        int timeoutMs = -1;
        if (deadline != 0) {
            const uint64_t now = MonotonicNs();
            if (now >= deadline) _exit(0);
            timeoutMs = static_cast<int>((deadline - now + 999999) / 1000000);
        }
        pollfd wake{watchPipe[0], POLLIN, 0};
        poll(&wake, 1, timeoutMs);
        char drained[64];
        while (read(watchPipe[0], drained, sizeof drained) > 0) {
        }
        if (watchEnd.load()) return;
        if (!passedOn && quitSignalled.load()) {
            passedOn = true;
            const std::lock_guard<std::mutex> hold(eventsLock);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            if (eventsUp) SDL_PushEvent(&quit);
        }
        if (deadline == 0 && quitNoted.load() && !startUpOver.load()) {
            deadline = MonotonicNs() + START_UP_QUIT_GRACE_NS;
        }
    }
}

void StartWatch() {
    quitNoted = false;
    startUpOver = false;
    watchEnd = false;
    if (kitSeam.enabled && !kitSeam.quitWatch) return;
    if (watchPipe[0] < 0 && pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        watchPipe[0] = watchPipe[1] = -1;
        return;
    }
    watch = std::thread(WatchQuit);
}

void EndWatch() {
    watchEnd = true;
    WakeWatch();
    if (watch.joinable()) watch.join();
}

// A quit asked during start-up starts the watch's grace.
void NoteQuit() {
    if (startUpOver.load() || quitNoted.load()) return;
    quitNoted = true;
    WakeWatch();
}

uint32_t QuitClockMs() {
    return kitSeam.enabled ? kitSeam.clock : static_cast<uint32_t>(MonotonicNs() / 1000000);
}

// Undoes whatever part of start-up has been done; used by EndMediaSystem and by failures. The
// watch and the signals go last: a quit asked during start-up is still watched while the kit
// shuts down.
void TearDown() {
    KitSoundEnd();
    KitInputEnd();
    KitTextEnd();
    KitImagesEnd();
    if (kitSystem.backBuffer != nullptr) SDL_DestroyTexture(kitSystem.backBuffer);
    KitX11PresentEnd();
    if (kitSystem.renderer != nullptr) SDL_DestroyRenderer(kitSystem.renderer);
    if (kitSystem.window != nullptr) SDL_DestroyWindow(kitSystem.window);
    {
        const std::lock_guard<std::mutex> hold(eventsLock);
        eventsUp = false;
    }
    if (SDL_WasInit(0) != 0) SDL_Quit();
    kitSystem = KitSystem{};
    ReleaseInstanceLock();
    EndWatch();
    GiveBackQuitSignals();
    quitPumped = false;
}

// An X server that offers no direct rendering (neither DRI3 nor DRI2: Xvfb, a remote display,
// a machine without a GPU) gives OpenGL only through Mesa's software rasteriser: in play at
// twice the size on Xvfb, 143 MB, 19 threads and a quarter of a core, against 67 MB, 3 threads
// and a twentieth of a core for SDL's software renderer drawing the same picture.
bool X11WithoutDirectRendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int opcode;
    int event;
    int error;
    Display* display = info.info.x11.display;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

int SoftwareRendererIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "software") == 0) {
            return i;
        }
    }
    return -1;
}

// SDL's first renderer that works (OpenGL where there is a GPU), unless SDL_RENDER_DRIVER names
// one, or the display has no GPU to draw with: then the software renderer.
SDL_Renderer* CreateRenderer(SDL_Window* window, bool vsync) {
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    int index = -1;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && X11WithoutDirectRendering(window)) {
        index = SoftwareRendererIndex();
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, index, flags);
    if (renderer == nullptr && vsync) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    }
    return renderer;
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            kitSystem.hasFocus = true;
            kitSystem.hadFocus = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: kitSystem.hasFocus = false; break;
        case SDL_WINDOWEVENT_CLOSE: kitSystem.closed = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
            KitX11PresentWhole();
            kitSystem.exposed = true;
            break;
        default: break;
    }
}

// SDL stores the legacy X title property (WM_NAME) as a Latin-1 string, so a title outside
// Latin-1 reads as mojibake to tools that look the window up by that name. It is set again
// here as UTF-8, as the window manager's own title property is.
void SetLegacyTitle(SDL_Window* window, const char* title) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, info.info.x11.window, XA_WM_NAME, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    XFlush(display);
}

void ShowTitle(SDL_Window* window, const char* title) {
    SDL_SetWindowTitle(window, title);
    SetLegacyTitle(window, title);
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: kitSystem.closed = true; break;
        case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
        default: KitInputHandleEvent(event); break;
    }
}

}  // namespace

// The kit's lines begin with the program's name, the window title the game gave, as the
// game's own error lines do.
const char* ProgramName() {
    return kitSettings.title[0] != '\0' ? kitSettings.title : "kit";
}

void KitReport(const char* what, const char* detail) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), what, detail);
}

// ---- Settings before start-up --------------------------------------------------------------

int ChangeWindowMode(int windowed) {
    kitSettings.windowed = windowed != 0;
    return 0;
}

int SetWindowScale(double scale) {
    if (!(scale > 0.0 && scale <= 16.0)) return -1;
    kitSettings.windowScale = scale;
    return 0;
}

int SetScreenMode(int width, int height, int /*colourBits*/, int /*refreshRate*/) {
    if (kitSystem.started) return -1;
    if (width <= 0 || height <= 0 || width > MAX_SCREEN_SIDE || height > MAX_SCREEN_SIDE) {
        return -1;
    }
    kitSettings.screenWidth = width;
    kitSettings.screenHeight = height;
    return 0;
}

int SetWindowTitle(const char* title) {
    if (title == nullptr) return -1;
    AppendCut(kitSettings.title, 0, sizeof kitSettings.title, title);
    if (kitSystem.window != nullptr) ShowTitle(kitSystem.window, kitSettings.title);
    return 0;
}

int SetLogFileFlag(int /*enabled*/) {
    return 0;
}

// ---- Start and end ---------------------------------------------------------------------------

int InitMediaSystem() {
    if (kitSystem.started) {
        KitReport("cannot start", "the kit is already running");
        return -1;
    }
    // From here on a quit is the player's at any moment, the lock's message box included.
    TakeQuitSignals();
    StartWatch();
    if (!kitSeam.enabled || kitSeam.lockName[0] != '\0') {
        const char* name = kitSeam.lockName[0] != '\0' ? kitSeam.lockName : DEFAULT_LOCK_NAME;
        if (!AcquireInstanceLock(name)) {
            TearDown();
            return -1;
        }
    }

    // Every hint is set before the sound starts: SDL's audio thread reads hints.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Nearest-neighbour everywhere: the picture is pixel art, scaled by whole steps.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The software renderer draws into the window surface; unless told otherwise SDL would
    // show that surface through a hidden OpenGL context, which on X11 alone more than doubles
    // the game's memory (153 MB against 65) and adds 17 threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        KitReport("cannot start the video system", SDL_GetError());
        TearDown();
        return -1;
    }
    {
        const std::lock_guard<std::mutex> hold(eventsLock);
        eventsUp = true;
    }
    kitSystem.headless = kitSeam.enabled || IsHeadlessDriver(SDL_GetCurrentVideoDriver());

    const int width = kitSettings.screenWidth;
    const int height = kitSettings.screenHeight;
    Uint32 windowFlags = SDL_WINDOW_SHOWN;
    int windowX = SDL_WINDOWPOS_CENTERED;
    int windowY = SDL_WINDOWPOS_CENTERED;
    int windowWidth = width;
    int windowHeight = height;
    SDL_Rect desktop;
    if (kitSettings.windowed) {
        windowWidth = static_cast<int>(width * kitSettings.windowScale + 0.5);
        windowHeight = static_cast<int>(height * kitSettings.windowScale + 0.5);
    } else if (SDL_GetDisplayBounds(0, &desktop) == 0) {
        // Full screen is a request to the window manager; without one the window would stay
        // at the screen size in the middle of the display. A borderless window covering the
        // display is full screen either way.
        windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        windowX = desktop.x;
        windowY = desktop.y;
        windowWidth = desktop.w;
        windowHeight = desktop.h;
    } else {
        windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    kitSystem.window = SDL_CreateWindow(kitSettings.title, windowX, windowY, windowWidth,
                                        windowHeight, windowFlags);
    if (kitSystem.window == nullptr) {
        KitReport("cannot open the window", SDL_GetError());
        TearDown();
        return -1;
    }
    if (!kitSettings.windowed) SDL_ShowCursor(SDL_DISABLE);  // nothing to point at on the game
    kitSystem.renderer = CreateRenderer(kitSystem.window, !kitSystem.headless);
    if (kitSystem.renderer == nullptr) {
        KitReport("cannot create the renderer", SDL_GetError());
        TearDown();
        return -1;
    }
    // After the renderer: one that needs another kind of window has SDL make the window anew.
    SetLegacyTitle(kitSystem.window, kitSettings.title);
    KitX11PresentStart(kitSystem.window, kitSystem.renderer);
    kitSystem.backBuffer = SDL_CreateTexture(kitSystem.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, width, height);
    if (kitSystem.backBuffer == nullptr) {
        KitReport("cannot create the back buffer", SDL_GetError());
        TearDown();
        return -1;
    }
    if (SDL_SetRenderTarget(kitSystem.renderer, kitSystem.backBuffer) != 0) {
        KitReport("cannot draw into the back buffer", SDL_GetError());
        TearDown();
        return -1;
    }
    kitSystem.started = true;
    KitDrawStart();
    KitImagesStart();
    if (!KitTextStart()) {
        TearDown();
        return -1;
    }
    // Input first: it sets a hint, and SDL's audio thread reads hints from the sound's start.
    KitInputStart();
    KitSoundStart();

    if ((SDL_GetWindowFlags(kitSystem.window) & SDL_WINDOW_INPUT_FOCUS) != 0) {
        kitSystem.hasFocus = true;
        kitSystem.hadFocus = true;
    }
    return 0;
}

int EndMediaSystem() {
    TearDown();
    kitSettings = KitSettings{};
    return 0;
}

namespace {

// Set while ProcessMessage waits for the focus; the seam's tests look from another thread.
std::atomic<bool> waitingForFocus{false};

// Lost focus pauses the game, but only once it ever had focus: a window that never got it (no
// window manager, dummy driver) must not hang the game.
bool PausedForFocus() {
    return !kitSystem.closed && (!kitSeam.enabled || kitSeam.pauseWithoutFocus) &&
           kitSystem.hadFocus && !kitSystem.hasFocus;
}

}  // namespace

int ProcessMessage() {
    if (!kitSystem.started) return -1;
    SDL_Event event;
    kitSystem.exposed = false;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    if (quitSignalled.load()) kitSystem.closed = true;
    // The first frame: start-up is over.
    if (!kitSystem.closed) startUpOver = true;
    if (PausedForFocus()) {
        waitingForFocus = true;
        while (PausedForFocus()) {
            // Uncovered while paused, the window gets its picture again, or it would show what
            // lay over it until the focus comes back. The game waits here before it draws its
            // next frame, so the back buffer still holds the last picture shown.
            if (kitSystem.exposed) {
                kitSystem.exposed = false;
                PresentBackBuffer();
            }
            // A quit signal comes as SDL_QUIT, from the quit watch.
            if (SDL_WaitEvent(&event) == 0) break;
            HandleEvent(event);
            while (SDL_PollEvent(&event)) HandleEvent(event);
            if (quitSignalled.load()) kitSystem.closed = true;
        }
        waitingForFocus = false;
    }
    return kitSystem.closed ? -1 : 0;
}

bool KitQuitAsked() {
    if (quitSignalled.load()) kitSystem.closed = true;
    if (!kitSystem.closed && kitSystem.started) {
        const uint32_t now = QuitClockMs();
        if (!quitPumped || now - lastQuitPumpMs >= QUIT_PUMP_PERIOD_MS) {
            quitPumped = true;
            lastQuitPumpMs = now;
            // Peeking leaves every other event queued for the frame loop. SDL sends SDL_QUIT
            // when its last window is closed.
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) {
                kitSystem.closed = true;
            }
        }
    }
    if (kitSystem.closed) NoteQuit();
    return kitSystem.closed;
}

int QuitRequested() {
    return KitQuitAsked() ? 1 : 0;
}

bool KitSeamWaitingForFocus() {
    return waitingForFocus;
}

// ---- Clock ---------------------------------------------------------------------------------

namespace {

constexpr uint64_t NS_PER_MS = 1000000;
constexpr uint64_t NS_PER_S = 1000000000;
// Until a few sleeps have been seen the margin is a guess. Then the worst sixteenth of the
// recent wake-ups is left aside, so that a moment of load does not keep every later frame
// waiting awake, and a little is added for the next one.
constexpr int WAKE_SAMPLES_NEEDED = 8;
constexpr int64_t WAKE_MARGIN_START_NS = 500000;
constexpr int64_t WAKE_MARGIN_HEADROOM_NS = 50000;
constexpr int64_t WAKE_MARGIN_MIN_NS = 100000;
// Waiting awake costs a core; past this a late frame is the lesser harm.
constexpr int64_t WAKE_MARGIN_MAX_NS = 1000000;

KitWakeHistory wakeHistory;

uint64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * NS_PER_S + static_cast<uint64_t>(now.tv_nsec);
}

// The pause hint keeps a wait spent awake from starving the core's other hardware thread.
void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

uint32_t KitMilliClockAt(uint64_t nowNs) {
    return static_cast<uint32_t>(nowNs / NS_PER_MS);
}

uint64_t KitSleepDeadlineNs(uint64_t nowNs, uint32_t milliseconds) {
    return (nowNs / NS_PER_MS + milliseconds) * NS_PER_MS;
}

void KitRecordWake(KitWakeHistory& history, int64_t lateNs) {
    history.lateNs[history.next] = std::max<int64_t>(lateNs, 0);
    history.next = (history.next + 1) % KitWakeHistory::SIZE;
    if (history.count < KitWakeHistory::SIZE) history.count += 1;
}

int64_t KitWakeMarginNs(const KitWakeHistory& history) {
    if (history.count < WAKE_SAMPLES_NEEDED) return WAKE_MARGIN_START_NS;
    int64_t late[KitWakeHistory::SIZE];
    std::copy(history.lateNs, history.lateNs + history.count, late);
    const int rank = history.count - 1 - history.count / 16;
    std::nth_element(late, late + rank, late + history.count);
    return std::clamp(late[rank] + WAKE_MARGIN_HEADROOM_NS, WAKE_MARGIN_MIN_NS, WAKE_MARGIN_MAX_NS);
}

// The monotonic clock in whole milliseconds, as the clock Sleep waits on.
int GetMilliClock(int /*unused*/) {
    uint32_t ms = kitSeam.enabled ? kitSeam.clock : KitMilliClockAt(MonotonicNs());
    return static_cast<int>(ms);
}

long long GetCalendarSeconds() {
    return kitSeam.enabled ? kitSeam.calendarSeconds : static_cast<long long>(time(nullptr));
}

// Wakes when the millisecond clock has advanced by `milliseconds`, not that long after the
// call: the frame loop counts whole milliseconds, and counting from the call would add the part
// of the current millisecond already gone to the frame. A plain sleep on this kind of machine
// wakes a tenth of a millisecond late, and now and then a few, so it sleeps (to an absolute
// time, with the timer slack lowered) only until a margin before the deadline, learned from how
// late the recent sleeps woke, and waits the rest out awake.
void Sleep(unsigned int milliseconds) {
    if (kitSeam.enabled) {
        kitSeam.clock += milliseconds;
        kitSeam.slept += milliseconds;
        return;
    }
    static bool slackLowered = false;
    if (!slackLowered) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        slackLowered = true;
    }
    uint64_t now = MonotonicNs();
    const uint64_t deadline = KitSleepDeadlineNs(now, milliseconds);
    const uint64_t margin = static_cast<uint64_t>(KitWakeMarginNs(wakeHistory));
    if (deadline > now + margin) {
        const uint64_t wake = deadline - margin;
        const timespec at{static_cast<time_t>(wake / NS_PER_S), static_cast<long>(wake % NS_PER_S)};
        int failure;
        do {
            failure = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        } while (failure == EINTR);
        now = MonotonicNs();
        if (failure == 0) KitRecordWake(wakeHistory, static_cast<int64_t>(now - wake));
    }
    while (now < deadline) {
        CpuRelax();
        now = MonotonicNs();
    }
}

// ---- Messages and paths ----------------------------------------------------------------------

void ShowErrorMessage(const char* title, const char* text) {
    if (title == nullptr) title = "";
    if (text == nullptr) text = "";
    std::fprintf(stderr, "%s: %s\n", title, text);
    kitSeam.messageShown = true;
    if (kitSeam.enabled) return;
    bool display = false;
    if (kitSystem.started) {
        display = !kitSystem.headless;
    } else {
        display = !IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")) &&
                  (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr);
    }
    if (display) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, kitSystem.window);
}

char* ShownName(const char* name, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return out;
    size_t used = 0;
    for (const char* at = name != nullptr ? name : ""; *at != '\0'; ++at) {
        const unsigned char byte = static_cast<unsigned char>(*at);
        char piece[5] = {static_cast<char>(byte), '\0'};
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(piece, sizeof piece, "\\x%02x", byte);
        } else if (byte == '\\') {
            std::snprintf(piece, sizeof piece, "\\\\");
        }
        const size_t length = std::strlen(piece);
        if (used + length >= outSize) break;
        std::memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
    return out;
}

char* ResolveGamePath(const char* gamePath, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return out;
    out[0] = '\0';
    if (gamePath == nullptr) return out;
    size_t used = 0;
    const bool absolute = gamePath[0] == '/' || gamePath[0] == '\\';
    if (!absolute) {
        const char* base =
            kitSeam.baseDirectory[0] != '\0' ? kitSeam.baseDirectory : ExecutableDirectory();
        used = AppendCut(out, used, outSize, base);
        if (used > 0 && out[used - 1] != '/') used = AppendCut(out, used, outSize, "/");
    }
    const size_t start = used;
    used = AppendCut(out, used, outSize, gamePath);
    for (size_t i = start; i < used; ++i) {
        if (out[i] == '\\') out[i] = '/';
    }
    return out;
}

bool KitSeamInstanceLockPath(const char* name, char* out, size_t outSize) {
    if (name == nullptr || name[0] == '\0' || out == nullptr || outSize == 0) return false;
    char folder[1024];
    bool inCache;
    if (!LockFolderPath(folder, sizeof folder, &inCache)) return false;
    const int written = std::snprintf(out, outSize, "%s/%s.lock", folder, name);
    return written > 0 && static_cast<size_t>(written) < outSize;
}
