// The screen configuration file: which lines select a mode, the last one winning, long lines
// read in pieces of 1023 characters, binary bytes, a missing file, a file that is no regular
// file (a folder, a FIFO, a link to an endless device), and one longer than the part read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/data_files.h"
#include "kit/kit_seam.h"
#include "shell/frame_loop.h"
#include "tests/shell/data_fixture.h"
#include "tests/support/case_names.h"

namespace {

using namespace shell_fixture;

class ScreenConfigTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir = MakeScratchFolder("config");
        KitSeamEnable();
        KitSeamSetBaseDirectory(dir.c_str());
        // A mode left by an earlier read must not survive the next one.
        screenMode = SCREEN_MODE_FULL;
    }
    void TearDown() override { RemoveFolder(dir); }

    void WriteConfig(const std::string& contents) {
        WriteFileBytes(PathIn(dir, "dats\\zscrcnf.txt"), contents);
    }

    // Makes the file anew with `make`, reads it over a mode left from before and returns what
    // the read wrote on standard error.
    std::string ReadConfigMadeBy(const std::function<void()>& make) {
        std::filesystem::remove(PathIn(dir, "dats\\zscrcnf.txt"));
        make();
        screenMode = SCREEN_MODE_FULL;
        ::testing::internal::CaptureStderr();
        ReadScreenConfig();
        return ::testing::internal::GetCapturedStderr();
    }

    std::string dir;
};

struct ConfigCase {
    const char* name;
    std::string contents;
    int mode;
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

const ConfigCase configCases[] = {
    {"comment then two modes, last wins", "# screen\nS:1\nS:3\n", 3},
    {"lower-case s", "s:1\n", 0},
    {"blank before the S", " S:1\n", 0},
    {"further text after the digit", "S:2 is the small window\n", 2},
    {"digit 4 changes nothing", "S:1\nS:4\n", 1},
    {"digit 4 alone", "S:4\n", 0},
    {"no colon", "S1\n", 0},
    {"last line without a line end", "S:0\nS:2", 2},
    {"CR LF line ends", "S:1\r\nS:3\r\n", 3},
    {"empty file", "", 0},
    {"only blank lines", "\n\n\r\n", 0},
    {"comment naming a mode", "#S:1\n", 0},
    {"S and colon at the end of the file", "S:3\nS:", 3},
    {"lone S after a counting line", "S:2\nS", 2},
    // A line longer than 1023 characters arrives in pieces; each piece is a line of its own.
    {"second piece of a long line counts", Repeat('x', 1023) + "S:1\n", 1},
    {"piece boundary splits S from its colon", Repeat('x', 1022) + "S:1\n", 0},
    {"long line starting with a mode", "S:2" + Repeat('x', 5000) + "\n", 2},
    {"third piece of a long line counts", Repeat('y', 2046) + "S:3" + Repeat('y', 10), 3},
    {"NUL byte before the S", std::string("\0S:1\n", 5), 0},
    {"NUL byte in place of the digit", std::string("S:\0\n", 4), 0},
    {"NUL and high bytes after the digit", std::string("S:1\0\xff\xfe\x80\n", 8), 1},
    {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff", 18), 0},
    {"binary junk then a mode", std::string("\xff\xfe\0\0\x01\nS:3\n", 10), 3},
};

class ScreenConfigCases : public ScreenConfigTest,
                          public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ScreenConfigCases, GivesTheMode) {
    WriteConfig(GetParam().contents);
    ReadScreenConfig();
    EXPECT_EQ(screenMode, GetParam().mode) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Lines, ScreenConfigCases, ::testing::ValuesIn(configCases), ByCaseName());

TEST_F(ScreenConfigTest, EachModeDigitSelectsItsMode) {
    for (int mode = 0; mode <= 3; ++mode) {
        WriteConfig("S:" + std::to_string(mode) + "\n");
        ReadScreenConfig();
        EXPECT_EQ(screenMode, mode);
    }
}

TEST_F(ScreenConfigTest, MissingFileGivesModeZeroSilently) {
    ::testing::internal::CaptureStderr();
    ReadScreenConfig();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(screenMode, SCREEN_MODE_WINDOW_X2);
}

// A file that is no regular file is not read at all: one line says why, and the default
// mode stands, whatever the file holds.
TEST_F(ScreenConfigTest, RefusedFileGivesModeZeroWithALine) {
    const std::string path = PathIn(dir, "dats\\zscrcnf.txt");
    std::filesystem::create_directories(PathIn(dir, "dats"));
    struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } const cases[] = {
        {"folder", [&] { std::filesystem::create_directory(path); }, "not a regular file"},
        // Opened for reading with no writer: a blocking open would never come back.
        {"FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadConfigMadeBy(c.make), "ぽむりこね: cannot read " + path + ": " + c.reason +
                                                "; using the default screen mode\n")
            << c.name;
        EXPECT_EQ(screenMode, SCREEN_MODE_WINDOW_X2) << c.name;
    }
}

// Of a longer file the first 64 KiB are read, line by line as from a file that ended there,
// after one line saying the rest is ignored.
TEST_F(ScreenConfigTest, LongerFileIsReadUpToTheLimitWithALine) {
    const std::string path = PathIn(dir, "dats\\zscrcnf.txt");
    const struct {
        const char* name;
        std::function<void()> make;
        int mode;
    } cases[] = {
        {"one byte over the limit",
         [&] { WriteConfig("S:1\n" + Repeat('#', KIT_CONFIG_FILE_LIMIT - 3)); }, 1},
        {"a mode past the limit",
         [&] { WriteConfig("S:1\n" + Repeat('#', KIT_CONFIG_FILE_LIMIT) + "\nS:3\n"); }, 1},
        // The limit falls after "S:": that piece is all that is read of the line.
        {"a mode cut at the limit",
         [&] { WriteConfig(Repeat('\n', KIT_CONFIG_FILE_LIMIT - 2) + "S:2\n"); }, 0},
        {"a mode just before the limit",
         [&] { WriteConfig(Repeat('\n', KIT_CONFIG_FILE_LIMIT - 3) + "S:2\n"); }, 2},
        // Sparse: a gigabyte that takes no room on the disk, and is not read.
        {"a gigabyte",
         [&] {
             WriteConfig("S:1\n");
             std::filesystem::resize_file(path, int64_t{1} << 30);
         },
         1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadConfigMadeBy(c.make),
                  "ぽむりこね: " + path + ": longer than 65536 bytes, the rest is ignored\n")
            << c.name;
        EXPECT_EQ(screenMode, c.mode) << c.name;
    }
}

TEST_F(ScreenConfigTest, FileAtTheLimitIsReadToItsLastLine) {
    WriteConfig("S:1\n" + Repeat('#', KIT_CONFIG_FILE_LIMIT - 8) + "\nS:3");
    ::testing::internal::CaptureStderr();
    ReadScreenConfig();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(screenMode, SCREEN_MODE_FULL);
}

}  // namespace
