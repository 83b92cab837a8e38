// Opening data files: a regular file within its limit opens; a folder, a FIFO (at once, with no
// writer), a link to an endless device, a missing file and a file over the limit are refused
// with their reason; line files are read up to their buffer, and split into lines as fgets would.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/data_files.h"
#include "tests/support/test_files.h"

namespace {

class DataFiles : public ::testing::Test {
   protected:
    // Clears the refusal the kit keeps between calls, so a reason left by one test never shows up
    // in the next.
    void TearDown() override { KitSetDataFileFailure(""); }
    std::string PathOf(const std::string& name) const { return (folder.path() / name).string(); }
    ScratchFolder folder;
};

// What KitOpenDataFile made of a file: "" and the bytes read back, or the reason.
struct Opened {
    // The text the kit left in the reason buffer, which is empty when the file opened.
    std::string reason;
    std::string bytes;
    // errno as it stood right after the open, or 0 once the file opened and was read through.
    int error;
};

// Opens through KitOpenDataFile and, on success, reads the stream to its end and closes it. Either
// way it checks that KitDataFileFailure() returns the same text the call wrote into the reason
// buffer.
Opened Open(const std::string& path, int64_t limit) {
    // The "unchanged" and 12345 seeds show whether the call wrote the reason and errno at all.
    char reason[256] = "unchanged";
    errno = 12345;
    SDL_RWops* file = KitOpenDataFile(path.c_str(), limit, reason, sizeof reason);
    // errno is taken before any read or close can overwrite it.
    Opened result{reason, "", errno};
    if (file != nullptr) {
        char buffer[64];
        size_t got;
        // With an object size of 1, SDL_RWread counts bytes, and 0 ends the loop at end of stream.
        while ((got = SDL_RWread(file, buffer, 1, sizeof buffer)) > 0)
            result.bytes.append(buffer, got);
        SDL_RWclose(file);
        result.error = 0;
    } else {
        // A refusal must always carry a non-empty reason.
        EXPECT_STRNE(reason, "") << path;
    }
    EXPECT_STREQ(KitDataFileFailure(), reason) << path;
    return result;
}

// The limit is inclusive: ten bytes open at limit 10 and are refused at 9. Links are followed, so
// a link to a regular file opens, a link to /dev/zero is refused by type, and a dangling link
// fails like a missing file. The size and type refusals expect errno 0 rather than the 12345 seed,
// so the kit must clear it itself.
TEST_F(DataFiles, OpensOnlyRegularFilesWithinTheLimit) {
    folder.Write("ten.txt", "0123456789");
    folder.Write("empty.txt", "");
    std::filesystem::create_directory(PathOf("folder"));
    // The FIFO case needs the node to exist, so a failed mkfifo stops the test.
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", PathOf("zero"));
    std::filesystem::create_symlink(PathOf("ten.txt"), PathOf("link.txt"));
    std::filesystem::create_symlink(PathOf("gone.txt"), PathOf("dangling"));
    struct Case {
        const char* name;
        int64_t limit;
        const char* reason;
        const char* bytes;
        int error;
    } const cases[] = {
        {"ten.txt", 10, "", "0123456789", 0},
        {"ten.txt", 9, "larger than 9 bytes", "", 0},
        {"empty.txt", 0, "", "", 0},
        {"link.txt", 10, "", "0123456789", 0},
        {"folder", 1 << 20, "not a regular file", "", 0},
        // Opened for reading with no writer: a blocking open would never come back.
        {"fifo", 1 << 20, "not a regular file", "", 0},
        {"zero", 1 << 20, "not a regular file", "", 0},
        {"missing.txt", 10, "No such file or directory", "", ENOENT},
        {"dangling", 10, "No such file or directory", "", ENOENT},
    };
    for (const Case& c : cases) {
        const Opened opened = Open(PathOf(c.name), c.limit);
        EXPECT_EQ(opened.reason, c.reason) << c.name << " limit " << c.limit;
        EXPECT_EQ(opened.bytes, c.bytes) << c.name << " limit " << c.limit;
        EXPECT_EQ(opened.error, c.error) << c.name << " limit " << c.limit;
    }
}

// list.txt holds 12 bytes. A buffer of exactly 12 takes them all with no reason. A buffer of 11
// returns 11 along with a warning reason. Refusals return -1.
TEST_F(DataFiles, ReadsALineFileUpToItsBuffer) {
    folder.Write("list.txt", "a.wav\nb.wav\n");
    std::filesystem::create_symlink("/dev/zero", PathOf("zero"));
    struct Case {
        const char* name;
        size_t bufferSize;
        int64_t result;
        const char* reason;
    } const cases[] = {
        {"list.txt", 64, 12, ""},
        {"list.txt", 12, 12, ""},
        {"list.txt", 11, 11, "longer than 11 bytes, the rest is ignored"},
        {"zero", 64, -1, "not a regular file"},
        {"missing", 64, -1, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // One extra '#' guard byte sits past bufferSize. It must survive, so the kit may write at
        // most bufferSize bytes and no terminator after them.
        std::vector<char> buffer(c.bufferSize + 1, '#');
        char reason[256] = "unchanged";
        EXPECT_EQ(KitReadDataFile(PathOf(c.name).c_str(), buffer.data(), c.bufferSize, reason,
                                  sizeof reason),
                  c.result)
            << c.name << " into " << c.bufferSize;
        EXPECT_STREQ(reason, c.reason) << c.name << " into " << c.bufferSize;
        if (c.result > 0) {
            const auto read = static_cast<size_t>(c.result);
            // Only the first result bytes are compared, against the same prefix of the file.
            EXPECT_EQ(std::string(buffer.data(), read), std::string("a.wav\nb.wav\n", read));
            EXPECT_EQ(buffer[c.bufferSize], '#') << "wrote past the buffer";
        }
    }
}

// A data file read whole: exactly its bytes, or the reason it was refused, with nothing held.
TEST_F(DataFiles, LoadsAFileWholeWithinItsLimit) {
    // Byte i is i*7 truncated to a char. Because 7 is odd, the pattern covers all 256 values, NUL
    // included, and its 70000 bytes exceed 65535.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    folder.Write("big.bin", big);
    folder.Write("empty.bin", "");
    std::filesystem::create_symlink("/dev/zero", PathOf("zero"));
    struct Case {
        const char* name;
        int64_t limit;
        bool loaded;
        const char* reason;
        size_t size;
    } const cases[] = {
        {"big.bin", 70000, true, "", 70000},
        {"big.bin", 69999, false, "larger than 69999 bytes", 0},
        {"empty.bin", 0, true, "", 0},
        {"zero", 1 << 20, false, "not a regular file", 0},
        {"missing.bin", 10, false, "No such file or directory", 0},
    };
    for (const Case& c : cases) {
        KitDataBytes data;
        char reason[256] = "unchanged";
        EXPECT_EQ(KitLoadDataFile(PathOf(c.name).c_str(), c.limit, &data, reason, sizeof reason),
                  c.loaded)
            << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
        // A refusal leaves size at 0. Only the loaded big.bin has a non-zero size, so comparing
        // with big covers it.
        ASSERT_EQ(data.size, c.size) << c.name;
        if (c.loaded && c.size > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes), data.size), big);
        }
        if (!c.loaded) EXPECT_EQ(data.bytes, nullptr) << c.name;
        // The free runs for both loaded and refused data, and must leave a null pointer and size 0
        // either way.
        KitFreeDataBytes(&data);
        EXPECT_EQ(data.bytes, nullptr);
        EXPECT_EQ(data.size, 0u);
    }
}

// The lines come out exactly as fgets gives them from the same bytes in a file.
TEST_F(DataFiles, SplitsLinesAsFgetsDoes) {
    // These cover an empty text, plain lines, a missing final newline, blank lines with a CR kept
    // before the newline (the file is read with "rb"), and a NUL inside a line. They also cover a
    // 10-byte line that splits into 7 + 3 + newline, and 25 bytes that split into 7, 7, 7, 4.
    const std::string texts[] = {
        "",
        "one\ntwo\n",
        "no line end",
        "\n\n\r\n",
        std::string("NUL\0inside\nnext", 15),
        std::string(10, 'x') + "\n" + std::string(3, 'y'),
        std::string(25, 'z'),
    };
    // Each piece holds at most 7 bytes plus its terminator.
    constexpr size_t LINE_SIZE = 8;
    for (const std::string& text : texts) {
        folder.Write("text", text);
        std::vector<std::string> expected;
        FILE* file = std::fopen(PathOf("text").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char line[LINE_SIZE];
        while (std::fgets(line, sizeof line, file) != nullptr) expected.emplace_back(line, 8);
        std::fclose(file);

        std::vector<std::string> lines;
        size_t position = 0;
        // position advances through text and must finish at text.size().
        while (KitNextDataLine(text.data(), text.size(), &position, line, sizeof line)) {
            lines.emplace_back(line, 8);
        }
        // Compared up to each piece's terminator, with the bytes fgets leaves alone ignored.
        ASSERT_EQ(lines.size(), expected.size()) << text;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_STREQ(lines[i].c_str(), expected[i].c_str()) << text << " line " << i;
        }
        EXPECT_EQ(position, text.size());
    }
}

// The kept reason survives later calls until a file opens. KitDataFileMissing follows that reason:
// it is true after "No such file or directory" and false once a folder refusal or a text set by
// hand replaces it. Opening ok.txt (4 bytes, within limit 10) clears both.
TEST_F(DataFiles, TheLastRefusalIsKeptUntilAFileOpens) {
    folder.Write("ok.txt", "S:1\n");
    char reason[256];
    EXPECT_EQ(KitOpenDataFile(PathOf("nothing").c_str(), 10, reason, sizeof reason), nullptr);
    EXPECT_STREQ(KitDataFileFailure(), "No such file or directory");
    EXPECT_TRUE(KitDataFileMissing());
    std::filesystem::create_directory(PathOf("folder"));
    EXPECT_EQ(KitOpenDataFile(PathOf("folder").c_str(), 10, reason, sizeof reason), nullptr);
    EXPECT_STREQ(KitDataFileFailure(), "not a regular file");
    EXPECT_FALSE(KitDataFileMissing());
    EXPECT_EQ(KitOpenDataFile(PathOf("nothing").c_str(), 10, reason, sizeof reason), nullptr);
    KitSetDataFileFailure("picture header cut short");
    EXPECT_FALSE(KitDataFileMissing());
    SDL_RWops* file = KitOpenDataFile(PathOf("ok.txt").c_str(), 10, reason, sizeof reason);
    ASSERT_NE(file, nullptr);
    SDL_RWclose(file);
    EXPECT_STREQ(KitDataFileFailure(), "");
    EXPECT_FALSE(KitDataFileMissing());
}

}  // namespace
