// The kit's system side: game paths, the scripted clock and Sleep, keys and pad through the
// seam, closing the window, error messages, and starting and ending the kit again and again in
// one process.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

// Fills a buffer one byte longer than outSize with 'Z', so any write past outSize shows as a
// changed last byte. It also checks that ResolveGamePath returns the buffer it was given, and it
// reads back at most outSize bytes, so an unterminated result still gives a bounded string.
std::string Resolve(const char* gamePath, size_t outSize = 1024) {
    std::vector<char> out(outSize + 1, 'Z');
    char* result = ResolveGamePath(gamePath, out.data(), outSize);
    EXPECT_EQ(result, out.data());
    EXPECT_EQ(out[outSize], 'Z') << "wrote past outSize";
    return std::string(out.data(), strnlen(out.data(), outSize));
}

// Control bytes and the backslash are shown escaped; an escape that does not fit is left out
// whole.
TEST(KitMessages, NamesAreShownWithTheirControlBytesEscaped) {
    // Each case pairs a name and a buffer size with the text that should be shown. With "ab\x1b",
    // the escaped form "ab\\x1b" is six characters and needs seven bytes with its terminator. So
    // size 7 shows it whole, and size 6 drops the escape entirely. "a\\" at size 3 likewise gives
    // "a".
    const struct {
        const char* name;
        size_t outSize;
        const char* shown;
    } cases[] = {
        {"/games/pomurikone/dats/bmp.bmp", 64, "/games/pomurikone/dats/bmp.bmp"},
        {"snds/\x1b[31mred\x1b[0m.wav", 64, "snds/\\x1b[31mred\\x1b[0m.wav"},
        {"\x01\t\n\r\x1f\x7f ~", 64, "\\x01\\x09\\x0a\\x0d\\x1f\\x7f ~"},
        {"a\\b", 64, "a\\\\b"},
        {"\\x1b", 64, "\\\\x1b"},              // a name that reads like an escape stays told apart
        {"ぽむ\xff\x80", 64, "ぽむ\xff\x80"},  // bytes above 0x7F are the terminal's text
        {"ab\x1b", 6, "ab"},
        {"ab\x1b", 7, "ab\\x1b"},
        {"a\\", 3, "a"},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        std::vector<char> out(c.outSize + 1, 'Z');
        EXPECT_EQ(ShownName(c.name, out.data(), c.outSize), out.data());
        EXPECT_STREQ(out.data(), c.shown) << c.name;
        EXPECT_EQ(out[c.outSize], 'Z') << "wrote past outSize: " << c.name;
    }
    // The buffer starts as "Z", so an empty result proves that a null name still gets a terminator
    // written.
    char out[8] = "Z";
    EXPECT_STREQ(ShownName(nullptr, out, sizeof out), "");
}

struct PathCase {
    const char* base;
    const char* gamePath;
    size_t outSize;
    const char* expected;
};

TEST(KitPaths, GamePathsBecomePathsBesideTheGame) {
    KitSeamEnable();
    // Only the game path's backslashes become slashes. The base "/a\\b" keeps its own, and an
    // absolute game path ignores the base. A size of 10 keeps nine characters, "/game/dat", plus
    // the terminator. A size of 1 leaves room only for the terminator.
    const PathCase cases[] = {
        {"/game", "dats\\zscrcnf.txt", 1024, "/game/dats/zscrcnf.txt"},
        {"/game/", "snds\\0sndcfg.txt", 1024, "/game/snds/0sndcfg.txt"},
        {"/game", "dats/moriback.png", 1024, "/game/dats/moriback.png"},
        {"/game", "a\\b\\c.bmp", 1024, "/game/a/b/c.bmp"},
        {"/game", "/abs\\olute.png", 1024, "/abs/olute.png"},
        {"/game", "", 1024, "/game/"},
        {"/game", "dats\\moriback.png", 10, "/game/dat"},  // cut to fit, terminated
        {"/game", "dats\\moriback.png", 1, ""},
        {"/a\\b", "x\\y", 1024, "/a\\b/x/y"},  // only the game's part changes
    };
    for (const PathCase& c : cases) {
        KitSeamSetBaseDirectory(c.base);
        EXPECT_EQ(Resolve(c.gamePath, c.outSize), c.expected) << c.gamePath;
    }
    // With outSize 0, nothing is written, not even a terminator.
    char untouched = 'Q';
    ResolveGamePath("x", &untouched, 0);
    EXPECT_EQ(untouched, 'Q');
    KitSeamSetBaseDirectory("/game");
    EXPECT_EQ(Resolve(nullptr), "");
    // A 3000-character name in 100 bytes keeps 99 characters and the terminator.
    const std::string longName(3000, 'n');
    const std::string cut = Resolve(longName.c_str(), 100);
    EXPECT_EQ(cut.size(), 99u);
}

TEST(KitPaths, WithoutABaseRelativeNamesAreTakenFromTheExecutable) {
    KitSeamEnable();
    char exe[PATH_MAX] = {};
    // readlink does not terminate its result, so the zeroed array and the size one short of it
    // keep the string ended.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string directory(exe);
    // Erasing after the last slash keeps the trailing slash, so the expected path joins on
    // directly.
    directory.erase(directory.rfind('/') + 1);
    EXPECT_EQ(Resolve("dats\\bmp.bmp"), directory + "dats/bmp.bmp");
}

// Three full rounds check that each start works after an end. The second EndMediaSystem in each
// round must also return 0.
TEST(KitStart, StartsAndEndsAgainAndAgain) {
    EXPECT_EQ(EndMediaSystem(), 0);  // ending a kit that never started is harmless
    for (int round = 0; round < 3; ++round) {
        KitSeamEnable();
        ChangeWindowMode(1);
        ASSERT_EQ(InitMediaSystem(), 0) << round;
        PutBox(0, 0, 2, 2, 0x00FF00, 1);
        EXPECT_EQ(KitSeamReadPixel(1, 1), 0x00FF00u);
        EXPECT_EQ(PutText(0, 10, "ぽむりこね", 0xFFFFFF, 0), 0);
        EXPECT_EQ(EndMediaSystem(), 0);
        EXPECT_EQ(EndMediaSystem(), 0);
    }
    // Nothing works on a kit that is not running, and nothing breaks.
    EXPECT_EQ(PutBox(0, 0, 2, 2, 0, 1), -1);
    EXPECT_EQ(ReadGraphFile("x.png", 0), -1);
    EXPECT_EQ(ReadSoundFile("x.wav", 3, -1), -1);
    EXPECT_EQ(PresentBackBuffer(), -1);
    EXPECT_EQ(ProcessMessage(), -1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), 0u);
    EXPECT_EQ(KitSeamBackBufferWidth(), 0);
}

TEST(KitStart, SettingsGoBackToTheirDefaultsAtTheEnd) {
    KitSeamEnable();
    ChangeWindowMode(1);
    SetScreenMode(640, 480, 16, 60);
    ASSERT_EQ(InitMediaSystem(), 0);
    EXPECT_EQ(KitSeamBackBufferWidth(), 640);
    // The 320 asked for here is refused, so the 320 seen after the restart comes from the settings
    // going back to their defaults at the end.
    EXPECT_EQ(SetScreenMode(320, 240, 16, 60), -1);  // not while running
    EndMediaSystem();
    ASSERT_EQ(InitMediaSystem(), 0);
    EXPECT_EQ(KitSeamBackBufferWidth(), 320);
    EndMediaSystem();
    // A zero width and a zero scale are refused even when the kit is not running.
    EXPECT_EQ(SetScreenMode(0, 240, 16, 60), -1);
    EXPECT_EQ(SetWindowScale(0.0), -1);
}

class KitSystemTest : public KitTest {};

TEST_F(KitSystemTest, ClockIsScriptedAndSleepAdvancesItAcrossTheWrap) {
    // Starting 0x10 short of the wrap, Sleep(0x20) ends at 0x10. The unsigned difference still
    // gives 0x20.
    KitSeamSetClock(0xFFFFFFF0u);
    EXPECT_EQ(GetMilliClock(0), static_cast<int>(0xFFFFFFF0u));
    const int before = GetMilliClock(0);
    Sleep(0x20);
    const int after = GetMilliClock(0);
    EXPECT_EQ(after, 0x10);
    EXPECT_EQ(static_cast<uint32_t>(after) - static_cast<uint32_t>(before), 0x20u);
    KitSeamAdvanceClock(5);
    EXPECT_EQ(GetMilliClock(0), 0x15);
    Sleep(3);
    // The total counts only sleeps, 0x20 + 3 = 0x23. The 5 from KitSeamAdvanceClock is not
    // included.
    EXPECT_EQ(KitSeamSleptMilliseconds(), 0x23u);
}

TEST_F(KitSystemTest, KeysAndPadReadWhatTheSeamSets) {
    const int gameKeys[] = {0x01, 0xCB, 0xCD, 0xC8, 0xD0, 0x2C, 0x2D,
                            0x2E, 0x1E, 0x1F, 0x20, 0x58, 0x42};
    // Every listed code reads up before any is set. Afterwards only the two set codes read down.
    for (int key : gameKeys) EXPECT_EQ(IsKeyDown(key), 0);
    KitSeamSetKey(0x2C, true);
    KitSeamSetKey(0xCB, true);
    for (int key : gameKeys) EXPECT_EQ(IsKeyDown(key), key == 0x2C || key == 0xCB ? 1 : 0) << key;
    KitSeamSetKey(0x2C, false);
    EXPECT_EQ(IsKeyDown(0x2C), 0);
    EXPECT_EQ(IsKeyDown(0xCB), 1);
    KitSeamReleaseAllKeys();
    EXPECT_EQ(IsKeyDown(0xCB), 0);
    KitSeamSetKey(300, true);  // out of range: ignored
    EXPECT_EQ(IsKeyDown(300), 0);
    EXPECT_EQ(IsKeyDown(-1), 0);

    EXPECT_EQ(GetPadBits(1), 0);
    KitSeamSetPadBits(0x1 | 0x20 | 0x200);
    // The three bits set together read back combined: 0x1 | 0x20 | 0x200 = 0x221.
    EXPECT_EQ(GetPadBits(1), 0x221);
    EXPECT_EQ(GetPadBits(2), 0);  // only the first pad
    KitSeamSetPadBits(0);
    EXPECT_EQ(GetPadBits(1), 0);
}

TEST_F(KitSystemTest, ProcessMessageReportsTheClosedWindowWithoutWaiting) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ProcessMessage(), 0);
    KitSeamRequestClose();
    // The close request is not cleared by reading it, so every later call still reports it.
    EXPECT_NE(ProcessMessage(), 0);
    EXPECT_NE(ProcessMessage(), 0);  // and stays closed
}

TEST_F(KitSystemTest, ErrorMessagesAreNoted) {
    EXPECT_FALSE(KitSeamWasMessageShown());
    ShowErrorMessage("ぽむりこね", "test message");
    EXPECT_TRUE(KitSeamWasMessageShown());
    // A null title and text are accepted without a crash.
    ShowErrorMessage(nullptr, nullptr);
}

TEST_F(KitSystemTest, SettingsAcceptedWhileRunning) {
    EXPECT_EQ(SetWindowTitle("ぽむりこね"), 0);
    EXPECT_EQ(SetWindowTitle(nullptr), -1);
    EXPECT_EQ(SetLogFileFlag(0), 0);
    // The three parts pack as 0xRRGGBB, so 255, 128 and 1 give 0xFF8001.
    EXPECT_EQ(MakeColorValue(255, 128, 1), 0xFF8001u);
    EXPECT_EQ(MakeColorValue(0, 0, 0), 0u);
}

}  // namespace
