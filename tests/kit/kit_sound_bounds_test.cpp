// Whatever a sound file says, the kit holds bounded memory and time for it: the decoded size
// of every sound comes from its headers, pages or frames before anything is allocated, and the
// decoders are given exactly what the check read, however the file lays it out (Ogg Vorbis
// headers sharing a page or split across pages, other streams beside, chained links, chunks
// before a WAVE's format); files waiting for their decodings are kept within a limit; a sound
// longer than the limit decoded, or one that would pass the budget of all sounds, is refused at
// load; one whose form the kit will not convert, or whose Vorbis headers ask libvorbis for too
// much, stays silent with one line; a decoding stops between its pieces when asked; a start
// the decoding outlasts waits no longer than the frame allows and plays when the decoding ends.
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/data_files.h"
#include "kit/sound_decode.h"
#include "tests/kit/kit_test_support.h"
#include "tests/support/sound_files.h"

namespace {

using kit_test::KitTest;
using namespace sound_files;

constexpr int64_t MIB = 1024 * 1024;
const std::string TOO_LONG = "longer than 33554432 bytes decoded";

std::string FixtureBytes(const char* name) {
    std::ifstream in(std::string(TEST_FIXTURE_DIR "/kit/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The check over bytes in memory, as the kit and the fuzzer make it.
bool Check(const std::string& bytes, KitSoundCheck* check, std::string* reason) {
    char why[256];
    const bool fits = KitCheckSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    KIT_SOUND_DECODED_LIMIT, check, why, sizeof why);
    *reason = why;
    return fits;
}

struct Decoding {
    KitSoundDecoding result;
    int64_t written;
    std::string reason;
};

Decoding Decode(const std::string& bytes, const KitSoundCheck& check,
                KitSoundStopAsked stopAsked = nullptr, void* context = nullptr) {
    std::vector<uint8_t> out(static_cast<size_t>(check.decodedBytes));
    Decoding d{KIT_SOUND_UNDECODABLE, -1, ""};
    char reason[256];
    d.result = KitDecodeSound(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), check,
                              out.data(), &d.written, stopAsked, context, reason, sizeof reason);
    d.reason = reason;
    return d;
}

// ---- Decoded sizes, found before decoding ----------------------------------------------------

TEST(KitSoundSizes, EachKindIsMeasuredBeforeItIsDecodedAndDecodesWithinThatSize) {
    const struct Case {
        const char* what;
        std::string bytes;
        int kind;
        int64_t decodedBytes;  // at 44.1 kHz, two channels of 16 bits
        int64_t written;       // what SDL's converter and the decoders give of it
    } cases[] = {
        {"16-bit mono at 44.1 kHz",
         WaveBytes(WAVE_PCM, 1, 44100, 16, 8820, std::string(8820, '\1')), KIT_SOUND_WAVE, 4410 * 4,
         4410 * 4},
        // 1001 x 22.05 frames, rounded up.
        {"8-bit mono at 2 kHz", SilentWaveBytes(2000, 1001), KIT_SOUND_WAVE, 22073 * 4, 22072 * 4},
        // Two blocks of 256 bytes: a block holds at most 2 + 2 x 256 samples.
        {"IMA ADPCM mono at 22.05 kHz",
         WaveBytes(WAVE_IMA_ADPCM, 1, 22050, 4, 512, std::string(512, '\0')), KIT_SOUND_WAVE,
         2056 * 4, 996 * 4},
        {"Ogg Vorbis, one second at 44.1 kHz", FixtureBytes("tone.ogg"), KIT_SOUND_OGG_VORBIS,
         44100 * 4, 44100 * 4},
        {"MP3, one second at 44.1 kHz", FixtureBytes("tone.mp3"), KIT_SOUND_MP3, 47232 * 4,
         46208 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitSoundCheck check;
        std::string reason;
        ASSERT_TRUE(Check(c.bytes, &check, &reason));
        EXPECT_EQ(reason, "");
        EXPECT_EQ(check.kind, c.kind);
        EXPECT_EQ(check.decodedBytes, c.decodedBytes);
        EXPECT_STREQ(check.failure, "");
        const Decoding d = Decode(c.bytes, check);
        EXPECT_EQ(d.result, KIT_SOUND_DECODED) << d.reason;
        EXPECT_EQ(d.written, c.written);
    }
}

// Never more than the size found: a stream whose pages count fewer samples than it holds is
// cut there.
TEST(KitSoundSizes, ADecodingStopsAtTheSizeTheFileGave) {
    const std::string tone = FixtureBytes("tone.mp3");
    KitSoundCheck check;
    std::string reason;
    ASSERT_TRUE(Check(tone, &check, &reason));
    check.decodedBytes = 4000;
    const Decoding d = Decode(tone, check);
    EXPECT_EQ(d.result, KIT_SOUND_DECODED);
    EXPECT_EQ(d.written, 4000);
}

// SDL's WAVE loader allocates what the data chunk says before it reads it: the kit shows it a
// data chunk that says no more than the file holds.
size_t largestSdlAllocation = 0;
SDL_malloc_func sdlMalloc;
SDL_calloc_func sdlCalloc;
SDL_realloc_func sdlRealloc;
SDL_free_func sdlFree;

void* CountedMalloc(size_t size) {
    largestSdlAllocation = std::max(largestSdlAllocation, size);
    return sdlMalloc(size);
}
void* CountedCalloc(size_t count, size_t size) {
    largestSdlAllocation = std::max(largestSdlAllocation, count * size);
    return sdlCalloc(count, size);
}
void* CountedRealloc(void* memory, size_t size) {
    largestSdlAllocation = std::max(largestSdlAllocation, size);
    return sdlRealloc(memory, size);
}

TEST(KitSoundSizes, TheWaveLoaderIsAskedForNoMoreThanTheFileHolds) {
    const std::string lying =
        WaveBytes(WAVE_PCM, 1, 44100, 16, 0xA1000040, std::string(8820, '\1'));  // 2.7 GB
    KitSoundCheck check;
    std::string reason;
    ASSERT_TRUE(Check(lying, &check, &reason));
    EXPECT_EQ(check.decodedBytes, 4410 * 4);
    // The same allocator underneath: what SDL allocated before is freed alike.
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    largestSdlAllocation = 0;
    SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, sdlFree);
    const Decoding d = Decode(lying, check);
    SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree);
    EXPECT_EQ(d.result, KIT_SOUND_DECODED);
    EXPECT_EQ(d.written, 4410 * 4);
    // The largest is the converter's, for the samples the file holds (as 32-bit floats).
    EXPECT_EQ(largestSdlAllocation, 35312u);
}

// ---- Layouts: the decoders are given what the check read -------------------------------------

// A WAVE with `chunks` chunks of 4 bytes before its format chunk.
std::string WaveAfterChunks(int chunks, const std::string& wave) {
    std::string s = wave.substr(0, 12);
    for (int i = 0; i < chunks; ++i) s += std::string("LIST\4\0\0\0abcd", 12);
    s += wave.substr(12);
    const uint32_t riff = static_cast<uint32_t>(s.size() - 8);
    for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>(riff >> (8 * i));
    return s;
}

TEST(KitSoundLayouts, EveryLayoutOfAFileDecodesAsItsCheckFound) {
    const std::string toneFile = FixtureBytes("tone.ogg");
    const std::vector<OggPacket> tone = OggPacketsOf(toneFile);
    ASSERT_GT(tone.size(), 4u);
    const size_t last = tone.size() - 1;
    // Another logical stream in the same link, of no kind the kit plays.
    const std::vector<std::string> other =
        OggStreamPages(7, {{"\x80theora", 0}, {std::string(300, 'x'), 0}, {"junk", 9}}, {0, 1});
    const std::vector<std::string> pages = OggStreamPages(1, tone, {0, 2, last});
    std::string beside = other[0] + pages[0] + other[1] + pages[1] + other[2];
    for (size_t i = 2; i < pages.size(); ++i) beside += pages[i];
    // Pages that count 1000 samples (at 22.05 kHz), of a stream that holds 22 050.
    std::vector<OggPacket> fewer = tone;
    for (OggPacket& packet : fewer) packet.granule = -1;
    fewer[last].granule = 1000;
    const std::string wave = WaveBytes(WAVE_PCM, 1, 44100, 16, 8820, std::string(8820, '\1'));
    const struct Case {
        const char* what;
        std::string bytes;
        int64_t decodedBytes;
        int64_t written;
    } cases[] = {
        {"Ogg Vorbis as the encoder paged it", toneFile, 44100 * 4, 44100 * 4},
        {"Ogg Vorbis headers sharing the first page", Joined(OggStreamPages(1, tone, {2, last})),
         44100 * 4, 44100 * 4},
        {"Ogg Vorbis headers split across pages of 64 bytes",
         Joined(OggStreamPages(1, tone, {0}, 64)), 44100 * 4, 44100 * 4},
        {"Ogg Vorbis beside another stream", beside, 44100 * 4, 44100 * 4},
        {"Ogg Vorbis of two chained links", toneFile + toneFile, 88200 * 4, 88200 * 4},
        {"Ogg Vorbis whose pages count fewer samples than it holds",
         Joined(OggStreamPages(1, fewer, {2})), 2000 * 4, 2000 * 4},
        {"a WAVE with 65 chunks before its format", WaveAfterChunks(65, wave), 4410 * 4, 4410 * 4},
        {"a WAVE with 20 000 chunks before its format", WaveAfterChunks(20000, wave), 4410 * 4,
         4410 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitSoundCheck check;
        std::string reason;
        ASSERT_TRUE(Check(c.bytes, &check, &reason)) << reason;
        EXPECT_STREQ(check.failure, "");
        EXPECT_EQ(check.decodedBytes, c.decodedBytes);
        const Decoding d = Decode(c.bytes, check);
        EXPECT_EQ(d.result, KIT_SOUND_DECODED) << d.reason;
        EXPECT_EQ(d.written, c.written);
    }
}

// ---- Stopping a decoding ---------------------------------------------------------------------

struct StopAfter {
    int asks = 0;
    int answerYesAt;
};

bool StopAtTheAsk(void* context) {
    auto* stop = static_cast<StopAfter*>(context);
    return ++stop->asks >= stop->answerYesAt;
}

TEST(KitSoundStop, EveryKindOfDecodingStopsBetweenItsPiecesWhenAsked) {
    // Long enough for many pieces of 16384 frames (a third of a second) each.
    const std::string wave =
        WaveBytes(WAVE_PCM, 1, 44100, 16, 2 * 44100 * 10, std::string(2 * 44100 * 10, '\1'));
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"WAVE", wave},
        {"Ogg Vorbis", FixtureBytes("tone.ogg")},
        {"MP3", FixtureBytes("tone.mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KitSoundCheck check;
        std::string reason;
        ASSERT_TRUE(Check(c.bytes, &check, &reason));
        StopAfter stop{0, 4};
        const Decoding d = Decode(c.bytes, check, StopAtTheAsk, &stop);
        EXPECT_EQ(d.result, KIT_SOUND_STOPPED);
        EXPECT_EQ(stop.asks, 4) << "asked no more once told to stop";
        EXPECT_LT(d.written, check.decodedBytes);
    }
    // The WAVE is converted a piece at a time, and asks before each: three pieces.
    KitSoundCheck check;
    std::string reason;
    ASSERT_TRUE(Check(wave, &check, &reason));
    StopAfter stop{0, 4};
    EXPECT_EQ(Decode(wave, check, StopAtTheAsk, &stop).written, 3 * 16384 * 4);
}

// ---- Through the kit -------------------------------------------------------------------------

class KitSoundBoundsTest : public KitTest {
   protected:
    int Load(const char* name, const std::string& bytes) {
        WriteFileBytes(PathOf(name), bytes);
        return ReadSoundFile(name, 3, -1);
    }
};

TEST_F(KitSoundBoundsTest, SoundsLongerThanTheLimitDecodedAreRefusedAtLoad) {
    KitSeamHoldSoundDecoder(true);  // nothing is decoded here: the refusals come at load
    struct Case {
        const char* what;
        std::string bytes;
        int64_t extendTo;  // the file is extended (sparse, with zeros) to this size
    } const cases[] = {
        // 97 minutes: at the mixer's rate, 1.03 GB.
        {"an 8-bit mono WAVE at 2000 Hz of 11 671 107 samples", SilentWaveBytes(2000, 11671107), 0},
        // 16 777 172 samples at 1 Hz: 194 days.
        {"a 16 MiB WAVE at 1 Hz", WaveBytes(WAVE_PCM, 1, 1, 8, 16 * MIB - 44), 16 * MIB},
        // 233 016 frames of 576 samples at 8 kHz: 4.7 hours, 2.9 GB decoded.
        {"16 MiB of silent MP3 frames at 8 kbit/s", SilentMp3Bytes(16 * MIB / 72), 0},
        {"an Ogg Vorbis stream whose last page counts four hours",
         OggVorbisBytes(VorbisIdentification(2, 44100), VorbisComments(0),
                        VorbisSetupOfCodebooks(1, 2, 1), 44100LL * 3600 * 4),
         0},
        // 65 000 blocks of up to 514 ADPCM samples at 384 kHz: 15 MB at the mixer's rate, but
        // 67 MB in the WAVE loader's own buffer.
        {"an IMA ADPCM WAVE whose loader's buffer would pass the limit",
         WaveBytes(WAVE_IMA_ADPCM, 1, 384000, 4, 65000 * 256), 65000 * 256 + 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(PathOf("long.snd"), c.bytes);
        if (c.extendTo > 0) std::filesystem::resize_file(PathOf("long.snd"), c.extendTo);
        EXPECT_EQ(ReadSoundFile("long.snd", 3, -1), -1);
        EXPECT_EQ(KitDataFileFailure(), TOO_LONG);
    }
    // At the limit exactly, it loads: 8 388 608 samples at 44.1 kHz are 33 554 432 bytes.
    EXPECT_GE(Load("limit.wav", SilentWaveBytes(44100, 8388608)), 0);
    EXPECT_STREQ(KitDataFileFailure(), "");
}

TEST_F(KitSoundBoundsTest, TheSoundsTogetherStayWithinTheirBudget) {
    KitSeamHoldSoundDecoder(true);
    // 2 097 152 samples at 11 025 Hz: 32 MiB decoded, a quarter of the budget.
    WriteFileBytes(PathOf("quarter.wav"), SilentWaveBytes(11025, 2097152));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadSoundFile("quarter.wav", 3, -1), i);
    EXPECT_EQ(ReadSoundFile("quarter.wav", 3, -1), -1);
    EXPECT_STREQ(KitDataFileFailure(), "would take the sounds decoded past 134217728 bytes");
    EXPECT_EQ(Load("tiny.wav", SilentWaveBytes(44100, 1)), -1) << "not even a frame more";
    EXPECT_STREQ(KitDataFileFailure(), "would take the sounds decoded past 134217728 bytes");

    // A fresh start of the kit has the whole budget again.
    EndMediaSystem();
    Configure();
    ASSERT_EQ(InitMediaSystem(), 0);
    KitSeamHoldSoundDecoder(true);
    EXPECT_EQ(ReadSoundFile("quarter.wav", 3, -1), 0);
}

// Files wait in memory for their decodings, three at their limit at most: a fourth waits at
// its load until the decoder has done with the first.
TEST_F(KitSoundBoundsTest, FilesWaitingForTheirDecodingsStayWithinTheirLimit) {
    KitSeamHoldSoundDecoder(true);
    int sounds[4];
    for (int i = 0; i < 4; ++i) {
        const std::string name = "full" + std::to_string(i);
        WriteFileBytes(PathOf(name), WaveBytes(WAVE_PCM, 2, 44100, 16, KIT_SOUND_FILE_LIMIT - 44));
        std::filesystem::resize_file(PathOf(name), KIT_SOUND_FILE_LIMIT);  // sparse: silence
        if (i < 3) sounds[i] = ReadSoundFile(name.c_str(), 3, -1);
    }
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(KitSeamSoundDecoded(sounds[i])) << i;
    sounds[3] = ReadSoundFile("full3", 3, -1);
    ASSERT_GE(sounds[3], 0);
    EXPECT_TRUE(KitSeamSoundDecoded(sounds[0]));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(KitSeamSoundDecoded(sounds[i])) << i;
    KitSeamWaitForSounds();
    EXPECT_EQ(StartSound(sounds[3], PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(sounds[3]), 1);
}

// The three headers of a stream on its first page, with `setup` among them; then a page of
// another stream and an ordinary stream.
std::string HeadersOnOnePage(const std::string& setup) {
    const std::vector<std::string> first = OggStreamPages(
        1,
        {{VorbisIdentification(1, 44100), 0}, {VorbisComments(0), 0}, {setup, 0},
         {std::string(16, '\0'), 4096}},
        {2});
    const std::vector<std::string> other = OggStreamPages(2, {{"x", 0}, {"junk", 0}}, {0});
    return first[0] + other[1] + FixtureBytes("tone.ogg");
}

TEST_F(KitSoundBoundsTest, SoundsTheKitWillNotDecodeStaySilentWithOneLine) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    } const cases[] = {
        {"a WAVE at 2^31 - 1 Hz", SilentWaveBytes(2147483647, 1000),
         "a sample rate of 2147483647 Hz, the kit plays 1000 to 384000 Hz"},
        {"a WAVE at 1 Hz", SilentWaveBytes(1, 10),
         "a sample rate of 1 Hz, the kit plays 1000 to 384000 Hz"},
        {"a WAVE of 9 channels", WaveBytes(WAVE_PCM, 9, 44100, 8, 900, std::string(900, '\x80')),
         "9 channels, the kit plays 1 to 8"},
        {"an MP3 inside a WAVE", WaveBytes(0x0055, 1, 44100, 0, 100, std::string(100, '\0')),
         "WAVE format 0x0055 is not one the kit decodes"},
        // 3 KB asking libvorbis for 256 codebooks of 2^22 entries: 1 GB and 8 s before.
        {"Ogg Vorbis codebooks of a billion entries",
         OggVorbisBytes(VorbisIdentification(1, 44100), VorbisComments(0),
                        VorbisSetupOfCodebooks(256, 1 << 22, 22), 4096),
         "a Vorbis setup of 1073741824 codebook entries (4194304 in one), 0 values and 0 "
         "partition cells, more than the kit decodes"},
        {"Ogg Vorbis residues of 3.8 million partition cells",
         OggVorbisBytes(VorbisIdentification(1, 44100), VorbisComments(0),
                        VorbisSetupOfResidues(64, 65535, 8, 3), 4096),
         "a Vorbis setup of 65535 codebook entries (65535 in one), 0 values and 3779136 "
         "partition cells, more than the kit decodes"},
        // The headers on the stream's first page, then a page of another stream, then an
        // ordinary stream: the codebook of 2^20 entries would overflow the decoder's stack.
        {"Ogg Vorbis headers sharing a page before another stream",
         HeadersOnOnePage(VorbisSetupOfResidues(1, 1 << 20, 1, 2)),
         "a Vorbis setup of 1048576 codebook entries (1048576 in one), 0 values and 4 "
         "partition cells, more than the kit decodes"},
        {"Ogg Vorbis headers sharing a page, of 255 codebooks of 2^22 entries",
         HeadersOnOnePage(VorbisSetupOfCodebooks(255, 1 << 22, 22)),
         "a Vorbis setup of 1069547520 codebook entries (4194304 in one), 0 values and 0 "
         "partition cells, more than the kit decodes"},
        {"an Ogg Vorbis comment header of 65 537 comments",
         OggVorbisBytes(VorbisIdentification(1, 44100), VorbisComments(65537),
                        VorbisSetupOfCodebooks(1, 2, 1), 4096),
         "a Vorbis comment header of 65537 comments, the kit reads 65536 at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        const int sound = Load("odd.snd", c.bytes);
        KitSeamWaitForSounds();
        EXPECT_EQ(
            ::testing::internal::GetCapturedStderr(),
            "kit: cannot decode " + PathOf("odd.snd") + ": " + c.reason + "; it stays silent\n");
        ASSERT_GE(sound, 0);
        EXPECT_EQ(StartSound(sound, PLAY_LOOP, 1), 0);
        EXPECT_EQ(IsSoundPlaying(sound), 0);
    }
}

// ---- Starts that the decoding outlasts -------------------------------------------------------

TEST_F(KitSoundBoundsTest, AStartTheDecodingOutlastsIsKeptAndPlaysWhenTheDecodingEnds) {
    KitSeamSetSoundStartWait(5);
    KitSeamStallSoundDecoder(true);  // as a decoder busy with a slow file would be
    const int music = Load("music.wav", ::WaveBytes(44100, 22050));
    const int effect = Load("effect.wav", ::WaveBytes(44100, 22050));
    const int halted = Load("halted.wav", ::WaveBytes(44100, 22050));
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());

    EXPECT_EQ(StartSound(music, PLAY_LOOP, 1), 0);
    EXPECT_EQ(StartSound(effect, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(StartSound(halted, PLAY_LOOP, 1), 0);
    for (int sound : {music, effect, halted}) {
        EXPECT_FALSE(KitSeamSoundDecoded(sound));
        EXPECT_TRUE(KitSeamSoundStartKept(sound));
        EXPECT_EQ(IsSoundPlaying(sound), 1) << "a kept start counts as playing";
        EXPECT_EQ(KitSeamVoicesPlaying(sound), 0);
    }
    EXPECT_EQ(HaltSound(halted), 0);
    EXPECT_FALSE(KitSeamSoundStartKept(halted));
    EXPECT_EQ(IsSoundPlaying(halted), 0);

    KitSeamStallSoundDecoder(false);
    KitSeamWaitForSounds();
    EXPECT_FALSE(KitSeamSoundStartKept(music));
    EXPECT_EQ(KitSeamVoicesPlaying(music), 1);
    EXPECT_EQ(KitSeamVoicesPlaying(effect), 1);
    EXPECT_EQ(KitSeamVoicesPlaying(halted), 0);
    EXPECT_EQ(KitSeamStartCount(music), 1);
}

TEST_F(KitSoundBoundsTest, AShutDownStopsTheDecodingUnderWay) {
    KitSeamHoldSoundDecoder(true);
    // Three minutes at 8 kHz: a million-frame conversion, stopped before its first piece.
    const int sound = Load("long.wav", SilentWaveBytes(8000, 8000 * 180));
    ASSERT_GE(sound, 0);
    ASSERT_TRUE(KitSeamWaitForHeldDecoder());
    ::testing::internal::CaptureStderr();
    EndMediaSystem();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(KitSeamStoppedDecodings(), 1);
    Configure();
    ASSERT_EQ(InitMediaSystem(), 0);
}

// ---- No sound device -------------------------------------------------------------------------

// ALSA with a configuration that knows no device: the game's line is all that is written.
class KitNoAlsaDeviceTest : public KitTest {
   protected:
    void Configure() override {
        KitTest::Configure();
        WriteFileBytes(PathOf("alsa.conf"), "# no devices\n");
        setenv("ALSA_CONFIG_PATH", PathOf("alsa.conf").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override {
        KitTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ALSA_CONFIG_PATH");
    }
};

TEST_F(KitNoAlsaDeviceTest, TheOnlyLineIsTheKitsOwn) {
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kit: no usable sound device, playing silently: ALSA: Couldn't open audio device: "
              "No such file or directory\n");
    kit_test::WriteWav(PathOf("se.wav"), 22050, 22050);
    const int sound = ReadSoundFile("se.wav", 3, -1);
    EXPECT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(sound), 1);
}

}  // namespace
