// Sounds are checked when they load and decoded afterwards by the kit's own thread: a start
// that comes before the decoding plays on that same call, a file that passes the check but does
// not decode leaves a mute handle and one line naming it, a file rewritten after it loaded
// decodes as it was when checked, the shut-down waits for a decoding in progress, and the files
// refused at load (not a sound of a kind we play, not a regular file, too large) give no handle.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/data_files.h"
#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

constexpr int RATE = 22050;

class KitSoundDecodingTest : public KitTest {
   protected:
    // Two seconds: longer than any test takes, so a started voice is still playing when asked.
    int LoadTone(const char* name) {
        kit_test::WriteWav(PathOf(name), RATE, RATE * 2);
        return ReadSoundFile(name, 3, -1);
    }
};

TEST_F(KitSoundDecodingTest, AStartBeforeTheDecodingPlaysOnThatCall) {
    KitSeamHoldSoundDecoder(true);
    const int first = LoadTone("first.wav");
    const int second = LoadTone("second.wav");
    const int third = LoadTone("third.wav");
    ASSERT_GE(third, 0);
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());  // held with the first sound taken
    EXPECT_FALSE(KitSeamSoundDecoded(first));
    EXPECT_FALSE(KitSeamSoundDecoded(second));

    // Asking about a sound not yet decoded, or halting it, does not wait for it.
    EXPECT_EQ(IsSoundPlaying(second), 0);
    EXPECT_EQ(HaltSound(second), 0);
    EXPECT_FALSE(KitSeamSoundDecoded(second));

    EXPECT_EQ(StartSound(second, PLAY_LOOP, 1), 0);
    EXPECT_TRUE(KitSeamSoundDecoded(second));
    EXPECT_EQ(KitSeamVoicesPlaying(second), 1);
    EXPECT_EQ(IsSoundPlaying(second), 1);
    EXPECT_EQ(KitSeamStartCount(second), 1);
    // The one the decoder had begun was finished first; the rest still waits.
    EXPECT_TRUE(KitSeamSoundDecoded(first));
    EXPECT_EQ(IsSoundPlaying(first), 0);
    EXPECT_FALSE(KitSeamSoundDecoded(third));

    KitSeamWaitForSounds();
    EXPECT_TRUE(KitSeamSoundDecoded(third));
    EXPECT_EQ(StartSound(third, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(third), 1);
}

TEST_F(KitSoundDecodingTest, SoundsAreDecodedWithoutBeingStarted) {
    int handles[4];
    ASSERT_TRUE(kit_test::LoadToneIntoEachHandle(PathOf("tone.wav"), handles, 4));
    KitSeamWaitForSounds();
    for (int handle : handles) {
        EXPECT_TRUE(KitSeamSoundDecoded(handle)) << handle;
        EXPECT_EQ(KitSeamStartCount(handle), 0) << handle;
    }
}

// The file is read once, when it loads: rewritten on disk while it waits for its decoding, it
// still decodes as it was checked.
TEST_F(KitSoundDecodingTest, WhatIsDecodedIsTheFileAsItWasChecked) {
    KitSeamHoldSoundDecoder(true);
    const int sound = LoadTone("tone.wav");
    ASSERT_GE(sound, 0);
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());
    WriteFileBytes(PathOf("tone.wav"), std::string(4096, '\xFF'));  // in place, no sound
    ::testing::internal::CaptureStderr();
    KitSeamHoldSoundDecoder(false);
    KitSeamWaitForSounds();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(sound), 1);
}

struct GarbledCase {
    const char* fixture;  // a header we play, then a body that does not decode
    const char* reason;
};

TEST_F(KitSoundDecodingTest, AFileThatDoesNotDecodeStaysMuteWithOneLine) {
    const GarbledCase cases[] = {
        {"garbled_body.wav", "Invalid MS ADPCM coefficient index in block header"},
        {"garbled_body.ogg", "no sound in it"},
    };
    for (const GarbledCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::filesystem::copy_file(std::string(TEST_FIXTURE_DIR "/kit/") + c.fixture,
                                   PathOf(c.fixture));
        ::testing::internal::CaptureStderr();
        const int sound = ReadSoundFile(c.fixture, 3, -1);
        KitSeamWaitForSounds();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_GE(sound, 0) << "the header is one we play";
        EXPECT_EQ(err, "kit: cannot decode " + PathOf(c.fixture) + ": " + c.reason +
                           "; it stays silent\n");
        EXPECT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
        EXPECT_EQ(StartSound(sound, PLAY_LOOP, 1), 0);
        EXPECT_EQ(KitSeamStartCount(sound), 2);
        EXPECT_EQ(KitSeamVoicesPlaying(sound), 0);
        EXPECT_EQ(IsSoundPlaying(sound), 0);
        EXPECT_EQ(HaltSound(sound), 0);
    }
    const int fine = LoadTone("fine.wav");  // and the kit carries on
    EXPECT_EQ(StartSound(fine, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(fine), 1);
}

TEST_F(KitSoundDecodingTest, ShuttingDownInTheMiddleOfADecodingWaitsForItQuietly) {
    KitSeamHoldSoundDecoder(true);
    const int sound = LoadTone("held.wav");
    LoadTone("queued.wav");
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());
    EXPECT_FALSE(KitSeamSoundDecoded(sound));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(EndMediaSystem(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a stopped decoding is no failure";

    // A fresh start decodes again, no longer held.
    Configure();
    ASSERT_EQ(InitMediaSystem(), 0);
    const int again = LoadTone("again.wav");
    EXPECT_EQ(StartSound(again, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(again), 1);
    KitSeamWaitForSounds();
}

// ---- Files refused at load -------------------------------------------------------------------

std::string Le16(int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) {
    return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}
// A PCM format chunk of the given channels and rate.
std::string FormatChunk(int channels, uint32_t rate) {
    return "fmt " + Le32(16) + Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * 2) + Le16(2) +
           Le16(16);
}
std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32(4 + static_cast<uint32_t>(chunks.size())) + "WAVE" + chunks;
}
const std::string SAMPLES = "data" + Le32(8) + std::string(8, '\x10');

struct RefusedCase {
    const char* what;
    std::string bytes;
};

TEST_F(KitSoundDecodingTest, FilesThatAreNotSoundsOfOurKindsGiveNoHandle) {
    const RefusedCase cases[] = {
        {"a WAVE of no channels", Riff(FormatChunk(0, RATE) + SAMPLES)},
        {"a WAVE of rate 0", Riff(FormatChunk(1, 0) + SAMPLES)},
        {"a WAVE with its data before its format", Riff(SAMPLES + FormatChunk(1, RATE))},
        {"a WAVE without data", Riff(FormatChunk(1, RATE))},
        {"a WAVE format chunk cut short", Riff(FormatChunk(1, RATE)).substr(0, 30)},
        {"an ID3 tag and no MPEG frame", "ID3\x03" + std::string(5, '\0') + "\x04" +
                                             std::string(4, '\0') + std::string(200, '\x55')},
        {"an MPEG frame header of a reserved rate", "\xFF\xFB\x9C\x00" + std::string(400, '\0')},
        {"an Ogg stream that is not Vorbis", "OggS" + std::string(1, '\0') + "\x02" +
                                                 std::string(20, '\0') + "\x01\x13" + "OpusHead" +
                                                 std::string(11, '\x01')},
    };
    for (const RefusedCase& c : cases) {
        WriteFileBytes(PathOf("refused.wav"), c.bytes);
        EXPECT_EQ(ReadSoundFile("refused.wav", 3, -1), -1) << c.what;
        EXPECT_STREQ(KitDataFileFailure(), "not a sound file this game can read") << c.what;
    }
    EXPECT_GE(LoadTone("fine.wav"), 0);
}

TEST_F(KitSoundDecodingTest, FilesThatAreNotSmallRegularFilesGiveNoHandleAtOnce) {
    // An endless device, a pipe nobody writes to, and a file over the limit of sound files.
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero.wav").c_str()), 0);
    ASSERT_EQ(mkfifo(PathOf("fifo.wav").c_str(), 0600), 0);
    kit_test::WriteWav(PathOf("huge.wav"), RATE, RATE);
    std::filesystem::resize_file(PathOf("huge.wav"), KIT_SOUND_FILE_LIMIT + 1);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"zero.wav", "not a regular file"},
        {"fifo.wav", "not a regular file"},
        {"huge.wav", "larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadSoundFile(c.name, 3, -1), -1) << c.name;
        EXPECT_STREQ(KitDataFileFailure(), c.reason) << c.name;
    }
    // At the limit exactly it loads.
    std::filesystem::resize_file(PathOf("huge.wav"), KIT_SOUND_FILE_LIMIT);
    EXPECT_GE(ReadSoundFile("huge.wav", 3, -1), 0);
    EXPECT_STREQ(KitDataFileFailure(), "");
    KitSeamWaitForSounds();
}

}  // namespace
