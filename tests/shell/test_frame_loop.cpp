// The frame loop driven pass by pass through the kit seam with a scripted clock: pacing, the
// two ways out at the top of a pass, the frame statistics, the splash picture in each screen
// mode, the program's exit codes, and the random seed taken from the calendar at start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/keys.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/case_names.h"
#include "tests/support/lock_environment.h"

namespace {

using namespace shell_fixture;

constexpr uint32_t OFF_WHITE = 0xFFFFFD;
constexpr uint32_t PAINT = 0xC80000;

void PaintBackBuffer() {
    SelectDrawTarget(DRAW_TARGET_BACK);
    PutBox(0, 0, KitSeamBackBufferWidth(), KitSeamBackBufferHeight(), MakeColorValue(200, 0, 0), 1);
}

std::vector<uint32_t> ReadBackBuffer() {
    int w = KitSeamBackBufferWidth();
    int h = KitSeamBackBufferHeight();
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), w, h));
    return pixels;
}

struct Bounds {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// The box around every pixel that is neither the splash's off-white nor the test's paint.
Bounds InkBounds(const std::vector<uint32_t>& pixels, int w, int h) {
    Bounds b;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y * w + x)];
            if (p == OFF_WHITE) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// ---- Pacing ------------------------------------------------------------------------------

class FrameLoopTest : public StartedGameTest {
   protected:
    void SetUp() override {
        StartedGameTest::SetUp();
        std::memset(keyStates, 0, sizeof keyStates);
    }

    // One pass after workMs of work since the previous pacing point; returns the time slept.
    uint32_t PassAfterWork(uint32_t workMs) {
        KitSeamAdvanceClock(workMs);
        uint32_t before = KitSeamSleptMilliseconds();
        EXPECT_EQ(RunFramePass(), 0);
        return KitSeamSleptMilliseconds() - before;
    }
};

struct PacingCase {
    uint32_t workMs;
    uint32_t sleepMs;
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.workMs << " ms of work";
}

class FramePacing : public FrameLoopTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(FramePacing, SleepsTheRestOfTwentyFiveMilliseconds) {
    BeginFrameLoop();
    EXPECT_EQ(PassAfterWork(GetParam().workMs), 0u) << "the first frame is not delayed";
    for (int frame = 2; frame <= 4; ++frame) {
        EXPECT_EQ(PassAfterWork(GetParam().workMs), GetParam().sleepMs) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Work, FramePacing,
                         ::testing::Values(PacingCase{5, 20}, PacingCase{40, 0}, PacingCase{25, 0},
                                           PacingCase{24, 1}, PacingCase{0, 25},
                                           PacingCase{1000, 0}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) {
                             return "work_" + std::to_string(info.param.workMs) + "ms";
                         });

TEST_F(FrameLoopTest, FirstFrameIsNotDelayedEvenWithNoTimeSinceTheLoopBegan) {
    BeginFrameLoop();
    EXPECT_EQ(PassAfterWork(0), 0u);
    EXPECT_EQ(PassAfterWork(0), 25u);
}

TEST_F(FrameLoopTest, ClockWrapDoesNotDisturbThePacing) {
    KitSeamSetClock(0xFFFFFFFFu - 30);
    BeginFrameLoop();
    PassAfterWork(5);
    // The counter wraps during these frames; every one still sleeps the rest of 25 ms.
    for (int frame = 2; frame <= 6; ++frame) EXPECT_EQ(PassAfterWork(5), 20u) << frame;
    KitSeamSetClock(0xFFFFFFFFu - 2);
    BeginFrameLoop();
    PassAfterWork(0);
    EXPECT_EQ(PassAfterWork(10), 15u) << "pacing point just before the wrap, reading after it";
}

TEST_F(FrameLoopTest, LongFrameIsNotCaughtUpAfterwards) {
    BeginFrameLoop();
    PassAfterWork(5);
    EXPECT_EQ(PassAfterWork(60), 0u);
    EXPECT_EQ(PassAfterWork(5), 20u);
}

// ---- Ways out of the loop ----------------------------------------------------------------

TEST_F(FrameLoopTest, PassDrawsTheSplashScreen) {
    BeginFrameLoop();
    PaintBackBuffer();
    ASSERT_EQ(RunFramePass(), 0);
    EXPECT_EQ(KitSeamReadPixel(0, 0), OFF_WHITE);
    EXPECT_EQ(KitSeamReadPixel(319, 239), OFF_WHITE);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    Bounds ink = InkBounds(pixels, 320, 240);
    ASSERT_GE(ink.right, 0) << "the splash line is drawn";
    EXPECT_GE(ink.top, 114);
    EXPECT_LE(ink.bottom, 114 + 14);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 160.0, 3.0) << "the line is centred";
}

TEST_F(FrameLoopTest, EscapeAtTheTopEndsTheLoopBeforeAnythingIsDrawn) {
    BeginFrameLoop();
    ASSERT_EQ(RunFramePass(), 0);
    PaintBackBuffer();
    KitSeamSetKey(SCAN_ESCAPE, true);
    KitSeamSetKey(keyTable[KEY_Z], true);
    KitSeamAdvanceClock(5);
    uint32_t slept = KitSeamSleptMilliseconds();
    EXPECT_EQ(RunFramePass(), 1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), PAINT) << "nothing cleared or drawn";
    EXPECT_EQ(keyStates[KEY_Z].down, 0) << "no input sampled";
    EXPECT_EQ(KitSeamSleptMilliseconds(), slept) << "no pacing";
    KitSeamSetKey(SCAN_ESCAPE, false);
    KitSeamSetKey(keyTable[KEY_Z], false);  // a Z press would leave the splash for the title
    EXPECT_EQ(RunFramePass(), 0);
    EXPECT_EQ(KitSeamReadPixel(0, 0), OFF_WHITE);
}

TEST_F(FrameLoopTest, ClosedWindowEndsTheLoopBeforeAnythingIsDrawn) {
    BeginFrameLoop();
    ASSERT_EQ(RunFramePass(), 0);
    PaintBackBuffer();
    KitSeamRequestClose();
    EXPECT_EQ(RunFramePass(), 1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), PAINT);
}

TEST_F(FrameLoopTest, EscapeHeldAtStartEndsTheProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KitSeamSetKey(SCAN_ESCAPE, true);
            RunFrameLoop();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameLoopTest, ClosedWindowEndsTheProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            KitSeamRequestClose();
            RunFrameLoop();
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Frame statistics --------------------------------------------------------------------

TEST_F(FrameLoopTest, StatisticsAreZeroUntilTheFirstWindowThenChangeEverySixtyFrames) {
    // A clock far from zero: a first frame time counted from zero would show here.
    KitSeamSetClock(0x70000000u);
    BeginFrameLoop();
    for (int frame = 1; frame <= 58; ++frame) {
        PassAfterWork(25);
        ASSERT_EQ(GetMeasuredFps(), 0.0) << frame;
        ASSERT_EQ(GetAverageFrameMs(), 0) << frame;
    }
    PassAfterWork(25);
    EXPECT_EQ(GetAverageFrameMs(), 25) << "the first average is a real frame time";
    EXPECT_DOUBLE_EQ(GetMeasuredFps(), 40.0);

    for (int frame = 60; frame <= 118; ++frame) {
        PassAfterWork(40);
        ASSERT_EQ(GetAverageFrameMs(), 25) << frame;
    }
    PassAfterWork(40);
    EXPECT_EQ(GetAverageFrameMs(), 40);
    EXPECT_DOUBLE_EQ(GetMeasuredFps(), 25.0);
}

TEST_F(FrameLoopTest, FrameTimeIncludesTheSleep) {
    BeginFrameLoop();
    for (int frame = 1; frame <= 119; ++frame) PassAfterWork(frame <= 59 ? 25 : 7);
    EXPECT_EQ(GetAverageFrameMs(), 25) << "7 ms of work plus 18 ms of sleep";
    EXPECT_DOUBLE_EQ(GetMeasuredFps(), 40.0);
}

// ---- Screen modes ------------------------------------------------------------------------

class Mode640Test : public FrameLoopTest {
   protected:
    const char* ScreenConfig() const override { return "S:1\n"; }
};

TEST_F(Mode640Test, FrameIsDrawnSmallAndStretchedOverTheWholeBackBuffer) {
    ASSERT_EQ(screenMode, SCREEN_MODE_WINDOW_640);
    ASSERT_EQ(KitSeamBackBufferWidth(), 640);
    ASSERT_EQ(KitSeamBackBufferHeight(), 480);
    int w = 0;
    int h = 0;
    KitSeamWindowSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    BeginFrameLoop();
    PaintBackBuffer();
    ASSERT_EQ(RunFramePass(), 0);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (uint32_t p : pixels) ASSERT_NE(p, PAINT) << "the stretched frame covers everything";
    EXPECT_EQ(pixels[0], OFF_WHITE);
    EXPECT_EQ(pixels.back(), OFF_WHITE);

    Bounds ink = InkBounds(pixels, 640, 480);
    ASSERT_GE(ink.right, 0);
    EXPECT_GE(ink.top, 2 * 114);
    EXPECT_LE(ink.bottom, 2 * (114 + 14) + 1);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 320.0, 6.0);
    // Every picture pixel became a 2x2 block.
    for (int y = 0; y < 480; y += 2) {
        for (int x = 0; x < 640; x += 2) {
            uint32_t p = pixels[static_cast<size_t>(y * 640 + x)];
            ASSERT_EQ(pixels[static_cast<size_t>(y * 640 + x + 1)], p) << x << "," << y;
            ASSERT_EQ(pixels[static_cast<size_t>((y + 1) * 640 + x)], p) << x << "," << y;
        }
    }
}

struct SmallModeCase {
    const char* config;
    int mode;
    int windowWidth, windowHeight;  // the window as presented (full screen: the dummy desktop)
};

void PrintTo(const SmallModeCase& c, std::ostream* os) {
    if (c.config == nullptr) {
        *os << "no screen configuration";
    } else {
        *os << "screen configuration " << ::testing::PrintToString(std::string(c.config));
    }
    *os << ": mode " << c.mode;
}

class SmallModeTest : public FrameLoopTest, public ::testing::WithParamInterface<SmallModeCase> {
   protected:
    const char* ScreenConfig() const override { return GetParam().config; }
};

TEST_P(SmallModeTest, FrameIsDrawnOnTheBackBufferDirectly) {
    ASSERT_EQ(screenMode, GetParam().mode);
    ASSERT_EQ(KitSeamBackBufferWidth(), 320);
    ASSERT_EQ(KitSeamBackBufferHeight(), 240);
    BeginFrameLoop();
    ASSERT_EQ(RunFramePass(), 0);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[0], OFF_WHITE);
    Bounds ink = InkBounds(pixels, 320, 240);
    EXPECT_GE(ink.top, 114);
    EXPECT_LE(ink.bottom, 114 + 14);
    int w = 0;
    int h = 0;
    KitSeamWindowSize(&w, &h);
    EXPECT_EQ(w, GetParam().windowWidth);
    EXPECT_EQ(h, GetParam().windowHeight);
}

INSTANTIATE_TEST_SUITE_P(Modes, SmallModeTest,
                         ::testing::Values(SmallModeCase{nullptr, 0, 640, 480},
                                           SmallModeCase{"S:0\n", 0, 640, 480},
                                           SmallModeCase{"S:2\n", 2, 320, 240},
                                           SmallModeCase{"S:3\n", 3, 1024, 768}),
                         [](const ::testing::TestParamInfo<SmallModeCase>& info) {
                             return info.param.config == nullptr
                                        ? std::string("no_configuration")
                                        : "configured_mode" + std::to_string(info.param.mode);
                         });

// ---- The random seed ---------------------------------------------------------------------

// The first words the game draws after starting with the calendar at `seconds`.
std::vector<uint32_t> WordsAfterStartAt(const std::string& dir, long long seconds) {
    KitSeamEnable();
    KitSeamSetBaseDirectory(dir.c_str());
    KitSeamSetCalendarSeconds(seconds);
    EXPECT_EQ(StartGame(), 0);
    std::vector<uint32_t> words;
    for (int i = 0; i < 3; ++i) words.push_back(SfmtNextUint32());
    ResetGameForTest(1);
    EndMediaSystem();
    return words;
}

TEST(StartGameSeed, TheCalendarSecondSeedsTheRandomNumbers) {
    std::string dir = MakeScratchFolder("seed");
    WriteDataSet(dir);
    // The seed is the calendar time in whole seconds as an unsigned 32-bit value: the standard
    // SFMT-19937 sequence of seed 1234 begins with 3440181298, that of seed 4321 with 4079384732.
    struct {
        long long seconds;
        uint32_t firstWord;
    } const cases[] = {
        {1234, 3440181298U},
        {4321, 4079384732U},
        {4294967296LL + 1234, 3440181298U},  // after 2106 the seconds wrap at 2^32
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WordsAfterStartAt(dir, c.seconds)[0], c.firstWord) << c.seconds << " s";
    }

    // Two starts in the same second draw alike; a second later, differently.
    const std::vector<uint32_t> first = WordsAfterStartAt(dir, 1700000000);
    EXPECT_EQ(WordsAfterStartAt(dir, 1700000000), first);
    const std::vector<uint32_t> later = WordsAfterStartAt(dir, 1700000001);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_NE(later[i], first[i]) << "word " << i;
    RemoveFolder(dir);
}

// ---- Start-up failures -------------------------------------------------------------------

struct MissingFileCase {
    const char* gamePath;
    const char* pattern;
};

void PrintTo(const MissingFileCase& c, std::ostream* os) {
    *os << c.gamePath;
}

class StartWithMissingFile : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(StartWithMissingFile, EndsWithAFailureCodeAndNamesTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = MakeScratchFolder("missing");
    WriteDataSet(dir);
    std::filesystem::remove(PathIn(dir, GetParam().gamePath));
    KitSeamEnable();
    KitSeamSetBaseDirectory(dir.c_str());
    EXPECT_EXIT(StartGame(), ::testing::ExitedWithCode(1), GetParam().pattern);
    RemoveFolder(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartWithMissingFile,
    ::testing::Values(MissingFileCase{"dats\\moriback.png", "cannot load .*dats/moriback\\.png"},
                      MissingFileCase{"dats\\bmp.bmp", "cannot load .*dats/bmp\\.bmp"},
                      MissingFileCase{"snds\\BGM_qz_acoustic05.mp3",
                                      "cannot load .*snds/BGM_qz_acoustic05\\.mp3"}),
    [](const ::testing::TestParamInfo<MissingFileCase>& info) {
        return TestNameOf(info.param.gamePath);
    });

// The player quits while the first picture decodes, and its decoding then fails: the start ends
// as a quit does, with status 0 and no line, neither for that picture nor for a missing one
// after it.
void QuitWhileDecoding(int* width, int*) {
    *width += 1;
    raise(SIGTERM);
}

TEST(StartGameTest, AQuitDuringTheLoadingEndsAsAQuitWithoutALine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = MakeScratchFolder("quit");
    WriteDataSet(dir);
    std::filesystem::remove(PathIn(dir, "dats\\bmp.bmp"));
    KitSeamEnable();
    KitSeamSetBaseDirectory(dir.c_str());
    KitSeamSetPictureSidesHook(QuitWhileDecoding);
    EXPECT_EXIT(StartGame(), ::testing::ExitedWithCode(0), "^$");
    KitSeamSetPictureSidesHook(nullptr);
    RemoveFolder(dir);
}

TEST(StartGameTest, ReturnsMinusOneAndSaysWhyWhenAnotherCopyRuns) {
    std::string dir = MakeScratchFolder("copy");
    const LockEnvironment environment(dir);  // the lock in a private folder of the test's own
    WriteDataSet(dir);
    KitSeamEnable();
    KitSeamSetBaseDirectory(dir.c_str());
    std::string lockName = "pomurikone-shell-test-" + std::to_string(getpid());
    char lockPath[1024];
    ASSERT_TRUE(KitSeamInstanceLockPath(lockName.c_str(), lockPath, sizeof lockPath));
    // Hold the lock as a running copy of the game would.
    int fd = open(lockPath, O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    KitSeamSetInstanceLockName(lockName.c_str());

    ::testing::internal::CaptureStderr();
    int result = StartGame();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    // One line, beginning as every error line of the game does, and the message box.
    EXPECT_EQ(err, "ぽむりこね: cannot start: another copy of the game is already running\n");
    EXPECT_TRUE(KitSeamWasMessageShown());

    KitSeamSetInstanceLockName("");
    close(fd);
    unlink(lockPath);
    RemoveFolder(dir);
    EndMediaSystem();  // the settings StartGame made stay until the kit is ended
}

}  // namespace
