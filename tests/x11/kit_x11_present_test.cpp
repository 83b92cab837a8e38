// The kit's present to a real X window (Xvfb): the window shows exactly the back buffer at its
// scale, black around it, whether the picture goes from memory shared with the server, through
// the socket of a server without MIT-SHM, or over TCP as to a server on another machine; Xlib
// prints nothing; a window uncovered gets its whole picture again, while the game runs and
// while it waits for the focus. ctest runs this once per kind of server through
// scripts/xvfb-run-test.sh; KIT_X11_PRESENT names the way the kit must take on it ("shared" or
// "socket"). Keys and the clock are the seam's; the X server is polled, never waited on blindly.
#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"
#include "kit/x11_present.h"
#include "tests/support/case_names.h"

// Last: Xlib's macros (None, Bool, Status...) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

// Every shared segment offered to an X server comes through here before libXext: those the
// kit offers (it is linked into this executable, SDL is not) are counted.
std::atomic<int> segmentsOffered{0};

extern "C" Bool XShmAttach(Display* display, XShmSegmentInfo* segment) {
    using Attach = Bool (*)(Display*, XShmSegmentInfo*);
    static const auto attach = reinterpret_cast<Attach>(dlsym(RTLD_NEXT, "XShmAttach"));
    Dl_info caller{};
    Dl_info self{};
    if (dladdr(__builtin_return_address(0), &caller) != 0 &&
        dladdr(reinterpret_cast<void*>(&XShmAttach), &self) != 0 &&
        caller.dli_fbase == self.dli_fbase) {
        segmentsOffered += 1;
    }
    return attach != nullptr ? attach(display, segment) : False;
}

namespace {

constexpr int BUFFER_W = 320;
constexpr int BUFFER_H = 240;
constexpr double DEADLINE_S = 60.0;  // what a loaded two-core machine may take to show a picture
constexpr uint32_t COVER = 0xFF00FF;

// The picture the tests draw: boxes of their own colours over a background, one with a stripe
// of single pixels, so a pixel out of place or of the wrong scale shows.
struct Box {
    int x1, y1, x2, y2;
    uint32_t colour;
};
constexpr Box SCENE[] = {
    {0, 0, 320, 240, 0x203040},   {5, 5, 60, 40, 0xF0C020},       {100, 90, 260, 180, 0x30A050},
    {0, 200, 320, 201, 0xE0E0E0}, {310, 230, 320, 240, 0x8020C0}, {150, 0, 151, 240, 0x10F0F0},
};
// The change of the second picture: a band of rows near the top.
constexpr Box CHANGE = {20, 10, 90, 20, 0xC04010};

uint32_t SceneColour(int x, int y, bool changed) {
    uint32_t colour = 0;
    for (const Box& box : SCENE) {
        if (x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2) colour = box.colour;
    }
    if (changed && x >= CHANGE.x1 && x < CHANGE.x2 && y >= CHANGE.y1 && y < CHANGE.y2) {
        colour = CHANGE.colour;
    }
    return colour;
}

void DrawScene(bool changed) {
    ClearDrawTarget();
    for (const Box& box : SCENE) PutBox(box.x1, box.y1, box.x2, box.y2, box.colour, 1);
    if (changed) PutBox(CHANGE.x1, CHANGE.y1, CHANGE.x2, CHANGE.y2, CHANGE.colour, 1);
}

// Where the back buffer lands: a window at twice the size, or the full 1024x768 screen of
// scripts/xvfb-run-test.sh at the largest whole scale, between black bars.
struct Layout {
    const char* name;
    bool windowed;
    int windowW, windowH, left, top, scale;
};
constexpr Layout WINDOW_X2 = {"Window2x", true, 640, 480, 0, 0, 2};
constexpr Layout FULL_SCREEN = {"FullScreen", false, 1024, 768, 32, 24, 3};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name << ": a " << layout.windowW << "x" << layout.windowH << " window, the "
         << BUFFER_W << "x" << BUFFER_H << " picture at (" << layout.left << ", " << layout.top
         << ") " << layout.scale << " times";
}

// The window's picture as the layout shows the scene, row by row.
std::vector<uint32_t> Expected(const Layout& layout, bool changed) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < layout.windowH; ++y) {
        for (int x = 0; x < layout.windowW; ++x) {
            const int bx = (x - layout.left) / layout.scale;
            const int by = (y - layout.top) / layout.scale;
            const bool inside =
                x >= layout.left && y >= layout.top && bx < BUFFER_W && by < BUFFER_H;
            pixels.push_back(inside ? SceneColour(bx, by, changed) : 0);
        }
    }
    return pixels;
}

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Asks `condition` every few milliseconds until it holds; false when the deadline passes first.
bool WaitUntil(const std::function<bool()>& condition) {
    const double deadline = Now() + DEADLINE_S;
    while (!condition()) {
        if (Now() > deadline) return false;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

int xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    xErrors += 1;
    return 0;
}

// The tests' own connection to the X server, to look at the screen and to lay other windows
// over the game's, as another program would.
class Screen {
   public:
    Screen() : display(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (display != nullptr) XCloseDisplay(display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    Display* display;

    // What the screen shows in w x h from (x, y), as 0xRRGGBB pixels row by row; empty when it
    // cannot be read.
    std::vector<uint32_t> Read(int x, int y, int w, int h) const {
        xErrors = 0;
        XErrorHandler previous = XSetErrorHandler(CountXError);
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h), AllPlanes, ZPixmap);
        XSync(display, False);
        XSetErrorHandler(previous);
        std::vector<uint32_t> pixels;
        if (image == nullptr || xErrors != 0) return pixels;
        // The screen of scripts/xvfb-run-test.sh is 24-bit: red, green and blue in their bytes.
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // A window of one colour laid over (x, y, w, h) of the screen, above every other; 0 when
    // it cannot be made.
    Window Cover(int x, int y, int w, int h) const {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = COVER;
        attributes.override_redirect = True;
        const Window cover =
            XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect, &attributes);
        XMapRaised(display, cover);
        XFlush(display);
        return cover;
    }

    void Remove(Window cover) const {
        XDestroyWindow(display, cover);
        XFlush(display);
    }

    void Focus(Window window) const {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
    }
};

// The game's window as the X server knows it.
Window GameWindow() {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(kitSystem.window, &wm) || wm.subsystem != SDL_SYSWM_X11) return 0;
    return wm.info.x11.window;
}

class KitX11PresentTest : public ::testing::TestWithParam<Layout> {
   protected:
    // One connection of the tests' own for the whole suite: fewer connections made back to back.
    static void SetUpTestSuite() { screenHeld = new Screen(); }
    static void TearDownTestSuite() {
        delete screenHeld;
        screenHeld = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(screen.display, nullptr) << "needs an X display (scripts/xvfb-run-test.sh)";
        const char* way = std::getenv("KIT_X11_PRESENT");
        ASSERT_NE(way, nullptr) << "KIT_X11_PRESENT names the way the kit must present";
        expectedWay = std::strcmp(way, "shared") == 0 ? KIT_X11_SHARED_MEMORY : KIT_X11_SOCKET;
    }

    void TearDown() override {
        if (started) EndMediaSystem();
    }

    // The kit on SDL's X11 driver and software renderer, in the layout's screen mode; the
    // hints override the seam's dummy drivers and go with SDL_Quit. Its lines on standard
    // error go to `errors`.
    void Start(std::string* errors = nullptr) {
        KitSeamEnable();
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        ChangeWindowMode(GetParam().windowed ? 1 : 0);
        SetWindowScale(2.0);
        SetScreenMode(BUFFER_W, BUFFER_H, 16, 60);
        testing::internal::CaptureStderr();
        started = InitMediaSystem() == 0;
        const std::string lines = testing::internal::GetCapturedStderr();
        if (errors != nullptr) *errors = lines;
        ASSERT_TRUE(started) << lines;
        SelectDrawTarget(DRAW_TARGET_BACK);
        window = GameWindow();
        ASSERT_NE(window, 0u);
        Window child;
        ASSERT_TRUE(XTranslateCoordinates(screen.display, window, DefaultRootWindow(screen.display),
                                          0, 0, &windowX, &windowY, &child));
    }

    std::vector<uint32_t> Shown() const {
        return screen.Read(windowX, windowY, GetParam().windowW, GetParam().windowH);
    }

    // Whether the screen shows `picture` in the game's window, polled until it does.
    bool WaitForPicture(const std::vector<uint32_t>& picture,
                        const std::function<void()>& between = nullptr) const {
        return WaitUntil([&] {
            if (between) between();
            return Shown() == picture;
        });
    }

    // Rows [top, bottom) of the window shown in the cover's colour.
    bool CoverShown(int top, int bottom) const {
        const std::vector<uint32_t> band =
            screen.Read(windowX, windowY + top, GetParam().windowW, bottom - top);
        if (band.empty()) return false;
        for (uint32_t pixel : band) {
            if (pixel != COVER) return false;
        }
        return true;
    }

    // The first pixel where the screen differs from `picture`, for the failure's message.
    std::string FirstDifference(const std::vector<uint32_t>& picture) const {
        const std::vector<uint32_t> shown = Shown();
        if (shown.size() != picture.size()) return "the window cannot be read";
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != picture[i]) {
                char text[96];
                std::snprintf(text, sizeof text, "(%zu, %zu) shows %06X, expected %06X",
                              i % static_cast<size_t>(GetParam().windowW),
                              i / static_cast<size_t>(GetParam().windowW), shown[i], picture[i]);
                return text;
            }
        }
        return "none";
    }

    static Screen* screenHeld;
    const Screen& screen = *screenHeld;
    KitX11Way expectedWay = KIT_X11_SOCKET;
    bool started = false;
    Window window = 0;
    int windowX = 0;
    int windowY = 0;
};

TEST_P(KitX11PresentTest, TheWindowShowsTheBackBufferExactlyThisServersWay) {
    segmentsOffered = 0;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(KitX11PresentWay(), expectedWay);
    // Memory is offered only to a local server that has MIT-SHM: it takes what it is offered.
    EXPECT_EQ(segmentsOffered, expectedWay == KIT_X11_SHARED_MEMORY ? 1 : 0);
    DrawScene(false);
    PresentBackBuffer();
    const std::vector<uint32_t> expected = Expected(GetParam(), false);
    EXPECT_TRUE(WaitForPicture(expected)) << "the first difference: " << FirstDifference(expected);
    // The second picture changes a band of rows only: the window shows it whole all the same.
    DrawScene(true);
    PresentBackBuffer();
    const std::vector<uint32_t> changed = Expected(GetParam(), true);
    EXPECT_TRUE(WaitForPicture(changed)) << "the first difference: " << FirstDifference(changed);
}

TEST_P(KitX11PresentTest, XlibPrintsNothing) {
    std::string errors;
    ASSERT_NO_FATAL_FAILURE(Start(&errors));
    EXPECT_EQ(errors, "");
    DrawScene(false);
    testing::internal::CaptureStderr();
    PresentBackBuffer();
    const bool shown = WaitForPicture(Expected(GetParam(), false));
    EndMediaSystem();
    started = false;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shown);
}

// Another window laid over the middle of the game's and taken away again: the window is sent
// whole with the next picture, though only a band of rows far from the uncovered ones changed.
TEST_P(KitX11PresentTest, AnUncoveredWindowIsSentWholeAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int top = GetParam().windowH / 3;
    const int bottom = GetParam().windowH * 2 / 3;
    DrawScene(false);
    PresentBackBuffer();
    ASSERT_TRUE(WaitForPicture(Expected(GetParam(), false)));
    const Window cover = screen.Cover(windowX, windowY + top, GetParam().windowW, bottom - top);
    ASSERT_TRUE(WaitUntil([&] { return CoverShown(top, bottom); })) << "the cover never showed";
    screen.Remove(cover);
    DrawScene(true);
    const std::vector<uint32_t> changed = Expected(GetParam(), true);
    EXPECT_TRUE(WaitForPicture(changed,
                               [] {
                                   ProcessMessage();
                                   PresentBackBuffer();
                               }))
        << "the first difference: " << FirstDifference(changed);
}

// The game waits in ProcessMessage while its window lacks the focus. Uncovered meanwhile, the
// window shows the last picture again, and ProcessMessage still waits: no frame runs.
TEST_P(KitX11PresentTest, APausedWindowUncoveredShowsItsLastPictureAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    KitSeamPauseWithoutFocus(true);
    DrawScene(false);
    PresentBackBuffer();
    const std::vector<uint32_t> picture = Expected(GetParam(), false);
    ASSERT_TRUE(WaitForPicture(picture));
    screen.Focus(window);
    ASSERT_TRUE(WaitUntil([] {
        ProcessMessage();
        return kitSystem.hasFocus;
    })) << "the window never got the focus";

    // From here on only the worker touches the kit, until it is joined.
    std::atomic<bool> stop{false};
    std::atomic<int> returns{0};
    std::thread worker([&] {
        while (!stop) {
            if (ProcessMessage() != 0) break;
            returns += 1;
            SDL_Delay(1);
        }
    });
    struct Join {
        std::thread& worker;
        std::atomic<bool>& stop;
        ~Join() {
            stop = true;
            if (KitSeamWaitingForFocus()) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);  // wakes a wait that would never end
            }
            worker.join();
        }
    } join{worker, stop};

    screen.Focus(DefaultRootWindow(screen.display));
    ASSERT_TRUE(WaitUntil([] { return KitSeamWaitingForFocus(); })) << "the game never paused";
    const int returnsPaused = returns;
    const int top = GetParam().windowH / 4;
    const int bottom = GetParam().windowH * 3 / 4;
    const Window cover = screen.Cover(windowX, windowY + top, GetParam().windowW, bottom - top);
    ASSERT_TRUE(WaitUntil([&] { return CoverShown(top, bottom); })) << "the cover never showed";
    screen.Remove(cover);
    EXPECT_TRUE(WaitForPicture(picture)) << "the first difference: " << FirstDifference(picture);
    EXPECT_TRUE(KitSeamWaitingForFocus());
    EXPECT_EQ(returns, returnsPaused) << "ProcessMessage returned while the window lacked focus";

    screen.Focus(window);
    EXPECT_TRUE(WaitUntil([] { return !KitSeamWaitingForFocus(); })) << "the pause never ended";
}

Screen* KitX11PresentTest::screenHeld = nullptr;

INSTANTIATE_TEST_SUITE_P(Layouts, KitX11PresentTest, ::testing::Values(WINDOW_X2, FULL_SCREEN),
                         ByCaseName());

// Memory is shared only with a server on this machine: one reached through a local socket, not
// one through the network, though it listens on this machine too.
TEST(KitX11LocalConnection, OnlyALocalSocketReachesAServerOnThisMachine) {
    const std::string name = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    const size_t colon = name.find(':');
    ASSERT_NE(colon, std::string::npos) << "needs an X display (scripts/xvfb-run-test.sh)";
    Display* local = XOpenDisplay(name.substr(colon).c_str());
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(KitX11LocalConnection(ConnectionNumber(local)));
    XCloseDisplay(local);
    if (colon == 0) return;  // this server listens on no TCP port
    Display* network = XOpenDisplay(name.c_str());
    ASSERT_NE(network, nullptr);
    EXPECT_FALSE(KitX11LocalConnection(ConnectionNumber(network)));
    XCloseDisplay(network);
}

}  // namespace
