// A steady frame allocates nothing on a real X display either: the game started as a player
// starts it (StartGame, with the shipped data set and its screen configuration) on SDL's X11
// video driver and the software renderer, each replay played twice through the frame loop's
// own pass, and in the second play the 1,000 frames after the first 100 must not touch the
// heap, the present to the window and the X event pump included. Every replay in the default
// mode (320x240 shown at twice the size), one busy replay in each other mode; after it, the
// window on the X server must hold exactly the back buffer at the mode's scale. Needs an X display
// (scripts/xvfb-run-test.sh starts Xvfb); keys and the clock are still the seam's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/frame_loop.h"
#include "tests/alloc/heap_counter.h"
#include "tests/alloc/replay_frames.h"
#include "tests/support/test_files.h"

// Last: Xlib's macros (None, Bool, Status...) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xvfb's screen as scripts/xvfb-run-test.sh makes it.
constexpr int DISPLAY_W = 1024;
constexpr int DISPLAY_H = 768;

struct ModeView {
    int windowW, windowH;  // the window's size in pixels
    int bufferW, bufferH;  // the back buffer's
    int left, top, scale;  // where the back buffer lands on the window, and how enlarged
};

// What each screen mode shows: mode 1 draws into a 640x480 back buffer itself; full screen
// letterboxes at the largest whole scale that fits the display.
ModeView ViewOf(int mode) {
    switch (mode) {
        case SCREEN_MODE_WINDOW_640: return {640, 480, 640, 480, 0, 0, 1};
        case SCREEN_MODE_WINDOW_X1: return {320, 240, 320, 240, 0, 0, 1};
        case SCREEN_MODE_FULL:
            return {DISPLAY_W, DISPLAY_H, 320, 240, (DISPLAY_W - 960) / 2, (DISPLAY_H - 720) / 2,
                    3};
        default: return {640, 480, 320, 240, 0, 0, 2};
    }
}

// The kit's window; SDL numbers windows from 1 after each start.
SDL_Window* GameWindow() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id <= 16 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
    return window;
}

std::string RendererName() {
    SDL_Window* window = GameWindow();
    SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return "none";
    return info.name;
}

int xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    xErrors += 1;
    return 0;
}

// What the X server shows in the game's window, as 0xRRGGBB pixels row by row; empty when it
// cannot be read.
std::vector<uint32_t> WindowOnTheServer(int* width, int* height) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(GameWindow(), &wm) || wm.subsystem != SDL_SYSWM_X11) return {};
    Display* display = wm.info.x11.display;
    XSync(display, False);  // every picture sent has been drawn
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, wm.info.x11.window, &attributes) == 0) return {};
    xErrors = 0;
    XErrorHandler previous = XSetErrorHandler(CountXError);
    XImage* image =
        XGetImage(display, wm.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr || xErrors != 0) return {};
    // Each channel from its mask, as 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            shift += 1;
        }
        return static_cast<uint32_t>(((pixel >> shift) & mask) * 255 / (mask != 0 ? mask : 1));
    };
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(attributes.width * attributes.height));
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(channel(p, image->red_mask) << 16 |
                             channel(p, image->green_mask) << 8 | channel(p, image->blue_mask));
        }
    }
    XDestroyImage(image);
    *width = attributes.width;
    *height = attributes.height;
    return pixels;
}

class X11FrameAllocTest : public ::testing::TestWithParam<std::tuple<int, std::string>> {
   protected:
    // One copy of the shipped data set for the whole suite: each test writes its own screen
    // configuration into it.
    static void SetUpTestSuite() {
        folder = MakeScratchFolder("alloc-x11");
        for (const char* part : {"dats", "snds"}) {
            std::filesystem::copy(std::filesystem::path(GAME_DATA_DIR) / part,
                                  std::filesystem::path(folder) / part,
                                  std::filesystem::copy_options::recursive);
        }
    }
    static void TearDownTestSuite() { RemoveFolder(folder); }

    void SetUp() override {
        const int mode = std::get<0>(GetParam());
        WriteFileBytes(folder + "/dats/zscrcnf.txt", "S:" + std::to_string(mode) + "\n");
        KitSeamEnable();
        KitSeamSetBaseDirectory(folder.c_str());
        // The hints override the seam's dummy drivers and go with SDL_Quit.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        ASSERT_EQ(StartGame(), 0);
        started = true;
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        ASSERT_EQ(RendererName(), "software");
        // Shown straight through X, not through a hidden OpenGL context.
        ASSERT_EQ(SDL_GetWindowFlags(GameWindow()) & SDL_WINDOW_OPENGL, 0u);
        ASSERT_EQ(screenMode, mode);
    }

    void TearDown() override {
        if (started) ResetGameForTest(1);
        // Even after a failed start: the screen settings StartGame gave the kit go with it, or
        // the next test's window would take this one's scale.
        EndMediaSystem();
        screenMode = SCREEN_MODE_WINDOW_X2;
    }

    static std::string folder;
    bool started = false;
};

std::string X11FrameAllocTest::folder;

TEST_P(X11FrameAllocTest, SteadyFramesAllocateNothingAndTheWindowShowsTheBackBuffer) {
    const int mode = std::get<0>(GetParam());
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(std::get<1>(GetParam()), &replay, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(ExpectSecondPlayAllocatesNothing(replay));

    // The last frame as the X server shows it: the back buffer, each pixel a scale x scale
    // block, and black around it.
    const ModeView view = ViewOf(mode);
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> shownPixels = WindowOnTheServer(&w, &h);
    ASSERT_FALSE(shownPixels.empty()) << "the window cannot be read from the X server";
    ASSERT_EQ(w, view.windowW);
    ASSERT_EQ(h, view.windowH);
    ASSERT_EQ(KitSeamBackBufferWidth(), view.bufferW);
    ASSERT_EQ(KitSeamBackBufferHeight(), view.bufferH);
    std::vector<uint32_t> buffer(static_cast<size_t>(view.bufferW * view.bufferH));
    ASSERT_TRUE(KitSeamReadBackBuffer(buffer.data(), view.bufferW, view.bufferH));
    int differing = 0;
    std::string first;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int bx = (x - view.left) / view.scale;
            const int by = (y - view.top) / view.scale;
            const bool inside =
                x >= view.left && y >= view.top && bx < view.bufferW && by < view.bufferH;
            const uint32_t expected =
                inside ? buffer[static_cast<size_t>(by * view.bufferW + bx)] : 0x000000;
            const uint32_t shown = shownPixels[static_cast<size_t>(y * w + x)];
            if (shown != expected && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) shows %06X, expected %06X", x, y, shown,
                              expected);
                first = text;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "window pixels unlike the back buffer; the first: " << first;
}

// A player who asks for no renderer, on a display without direct rendering (Xvfb), where
// OpenGL would only be Mesa's software rasteriser: the kit takes SDL's software renderer and
// shows its picture straight through X. Asked for by name, OpenGL is still taken (the OpenGL
// kit test draws with it on this same display).
TEST(X11RendererChoice, NoRendererAskedAndNoDirectRenderingGivesTheSoftwareRenderer) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (scripts/xvfb-run-test.sh)";
    int opcode;
    int event;
    int error;
    const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                        XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    ASSERT_FALSE(direct) << "needs a display without direct rendering, as Xvfb is";

    KitSeamEnable();
    const std::string asked = std::getenv("SDL_RENDER_DRIVER");  // the seam's "software"
    unsetenv("SDL_RENDER_DRIVER");
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    ChangeWindowMode(1);
    SetWindowScale(2.0);
    const bool started = InitMediaSystem() == 0;
    const std::string renderer = RendererName();
    const Uint32 flags = started ? SDL_GetWindowFlags(GameWindow()) : 0;
    EndMediaSystem();
    setenv("SDL_RENDER_DRIVER", asked.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(renderer, "software");
    EXPECT_EQ(flags & SDL_WINDOW_OPENGL, 0u);
}

// Every test here starts the kit and ends it again, and each end leaves the X server without
// clients. A server that resets then drops whoever connects while it does, and that start fails
// with "x11 not available" (often, on a busy machine). The display these tests run on outlives
// its last client: a mark one connection leaves on the root window is there for the next, with
// none connected in between.
TEST(X11Display, OutlivesItsLastClient) {
    constexpr unsigned char MARK[] = "left by the last client";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (scripts/xvfb-run-test.sh)";
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "POMURIKONE_TEST_MARK", False), XA_STRING, 8,
                    PropModeReplace, MARK, sizeof MARK - 1);
    XCloseDisplay(display);  // after a round trip: the server holds the mark

    // A resetting server may drop this connection too: asked again until one is let in.
    display = nullptr;
    for (int tries = 0; tries < 100 && display == nullptr; ++tries) {
        display = XOpenDisplay(nullptr);
    }
    ASSERT_NE(display, nullptr);
    const Atom name = XInternAtom(display, "POMURIKONE_TEST_MARK", False);
    Atom type = 0;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 64, True, XA_STRING, &type,
                       &format, &length, &remaining, &value);  // read and taken away
    const std::string found =
        value != nullptr ? std::string(reinterpret_cast<char*>(value), length) : "";
    if (value != nullptr) XFree(value);
    XCloseDisplay(display);
    EXPECT_EQ(found, reinterpret_cast<const char*>(MARK)) << "the server reset";
}

std::string ModeAndReplayName(const ::testing::TestParamInfo<std::tuple<int, std::string>>& info) {
    return "mode" + std::to_string(std::get<0>(info.param)) + "_" +
           ByFileStem({std::get<1>(info.param), info.index});
}

INSTANTIATE_TEST_SUITE_P(DefaultMode, X11FrameAllocTest,
                         ::testing::Combine(::testing::Values(SCREEN_MODE_WINDOW_X2),
                                            ::testing::ValuesIn(ReplayFiles())),
                         ModeAndReplayName);

// The boss fight: the sword's trail, glows, effects and messages on every present path.
INSTANTIATE_TEST_SUITE_P(
    OtherModes, X11FrameAllocTest,
    ::testing::Combine(::testing::Values(SCREEN_MODE_WINDOW_640, SCREEN_MODE_WINDOW_X1,
                                         SCREEN_MODE_FULL),
                       ::testing::Values(std::string(ALLOC_REPLAY_DIR) + "/stage9_boss.replay")),
    ModeAndReplayName);

}  // namespace
