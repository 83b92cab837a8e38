// The kit's sound on SDL's dummy audio driver: voices taken in turn and never more than a
// handle has, halting, asking whether a handle plays, bad files and handles, and the fallback
// to the dummy driver when no sound device opens.
#include <cstdlib>
#include <string>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

constexpr int RATE = 22050;

class KitSoundTest : public KitTest {
   protected:
    // Two seconds: longer than any test takes, so a started voice is still playing when asked.
    int LoadTone(const char* name, int voices = 3) {
        kit_test::WriteWav(PathOf(name), RATE, RATE * 2);
        return ReadSoundFile(name, voices, -1);
    }
};

TEST_F(KitSoundTest, FourStartsOfThreeVoicesPlayThreeAtMost) {
    const int sound = LoadTone("se.wav");
    ASSERT_GE(sound, 0);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
    for (int start = 1; start <= 4; ++start) {
        EXPECT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
        EXPECT_EQ(KitSeamVoicesPlaying(sound), std::min(start, 3)) << start;
    }
    EXPECT_EQ(KitSeamStartCount(sound), 4);
    EXPECT_NE(IsSoundPlaying(sound), 0);
    EXPECT_EQ(HaltSound(sound), 0);
    EXPECT_EQ(KitSeamVoicesPlaying(sound), 0);
    EXPECT_EQ(IsSoundPlaying(sound), 0);
}

TEST_F(KitSoundTest, HandlesHaveVoicesOfTheirOwn) {
    const int music = LoadTone("music.wav");
    const int effect = LoadTone("effect.wav", 1);
    ASSERT_GE(music, 0);
    ASSERT_GE(effect, 0);
    EXPECT_NE(music, effect);
    StartSound(music, PLAY_LOOP, 1);
    StartSound(effect, PLAY_BACKGROUND, 1);
    StartSound(effect, PLAY_BACKGROUND, 1);  // one voice: restarts it
    EXPECT_EQ(KitSeamVoicesPlaying(music), 1);
    EXPECT_EQ(KitSeamVoicesPlaying(effect), 1);
    HaltSound(effect);
    EXPECT_NE(IsSoundPlaying(music), 0);  // halting one handle leaves the other
    EXPECT_EQ(IsSoundPlaying(effect), 0);
    HaltSound(music);
    EXPECT_EQ(IsSoundPlaying(music), 0);
}

TEST_F(KitSoundTest, TheSameFileLoadsAsManyHandles) {
    const int first = LoadTone("same.wav");
    const int second = ReadSoundFile("same.wav", 3, -1);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    StartSound(second, PLAY_BACKGROUND, 1);
    EXPECT_EQ(IsSoundPlaying(first), 0);
    EXPECT_NE(IsSoundPlaying(second), 0);
}

TEST_F(KitSoundTest, OggVorbisAndMp3AreToldByTheirContent) {
    // One second of tone each; the MP3's content is recognised even under another name.
    ASSERT_EQ(
        std::system(("cp " TEST_FIXTURE_DIR "/kit/tone.mp3 '" + PathOf("tone.wav") + "'").c_str()),
        0);
    for (const char* path :
         {TEST_FIXTURE_DIR "/kit/tone.ogg", TEST_FIXTURE_DIR "/kit/tone.mp3", "tone.wav"}) {
        const int sound = ReadSoundFile(path, 3, -1);
        ASSERT_GE(sound, 0) << path;
        EXPECT_EQ(StartSound(sound, PLAY_LOOP, 1), 0);
        EXPECT_NE(IsSoundPlaying(sound), 0) << path;
        HaltSound(sound);
    }
}

TEST_F(KitSoundTest, MissingOrBrokenFilesGiveNoHandle) {
    EXPECT_EQ(ReadSoundFile("snds\\nothere.wav", 3, -1), -1);
    EXPECT_EQ(ReadSoundFile(nullptr, 3, -1), -1);
    kit_test::WriteBytes(PathOf("garbage.wav"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(ReadSoundFile("garbage.wav", 3, -1), -1);
    kit_test::WriteBytes(PathOf("empty.mp3"), {});
    EXPECT_EQ(ReadSoundFile("empty.mp3", 3, -1), -1);
    // A WAVE header and nothing after it.
    kit_test::WriteBytes(PathOf("header.wav"), {'R', 'I', 'F', 'F', 200, 0,   0,  0, 'W', 'A',
                                                'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0});
    EXPECT_EQ(ReadSoundFile("header.wav", 3, -1), -1);
    kit_test::WriteBytes(PathOf("fake.ogg"), {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ReadSoundFile("fake.ogg", 3, -1), -1);
    EXPECT_GE(LoadTone("fine.wav"), 0);  // and the kit carries on
}

TEST_F(KitSoundTest, BadHandlesAreRefusedQuietly) {
    const int sound = LoadTone("se.wav");
    for (int handle : {-1, sound + 1, 127, 128, 5000}) {
        EXPECT_EQ(StartSound(handle, PLAY_BACKGROUND, 1), -1);
        EXPECT_EQ(HaltSound(handle), -1);
        EXPECT_EQ(IsSoundPlaying(handle), 0);
        EXPECT_EQ(KitSeamVoicesPlaying(handle), 0);
        EXPECT_EQ(KitSeamStartCount(handle), 0);
    }
}

TEST_F(KitSoundTest, AFullHandleTableGivesNoHandle) {
    kit_test::WriteWav(PathOf("short.wav"), RATE, 64);
    int loaded = 0;
    for (int i = 0; i < 200; ++i) {
        if (ReadSoundFile("short.wav", 3, -1) < 0) break;
        ++loaded;
    }
    EXPECT_EQ(loaded, 128);
}

// No usable sound device: the kit falls back to the dummy driver and sounds still load.
class KitNoSoundDeviceTest : public KitTest {
   protected:
    void Configure() override {
        KitTest::Configure();
        setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    }
    void TearDown() override {
        KitTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(KitNoSoundDeviceTest, FallsBackToTheSilentDriver) {
    kit_test::WriteWav(PathOf("se.wav"), RATE, RATE);
    const int sound = ReadSoundFile("se.wav", 3, -1);
    ASSERT_GE(sound, 0);
    EXPECT_EQ(StartSound(sound, PLAY_BACKGROUND, 1), 0);
    EXPECT_NE(IsSoundPlaying(sound), 0);
    EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "no_such_driver");  // put back as it was
}

// The seam's log names each call's sound by its file and says how it was started; questions
// and calls on handles never loaded are not in it, and taking the log empties it.
TEST_F(KitSoundTest, TheSeamLogsEachStartAndHaltByFileName) {
    const int music = LoadTone("bgm.wav");
    const int effect = LoadTone("se.wav");
    ASSERT_GE(effect, 0);
    KitSeamTakeSoundCalls();
    StartSound(music, PLAY_LOOP, 1);
    StartSound(effect, PLAY_BACKGROUND, 1);
    IsSoundPlaying(music);
    StartSound(effect, 2, 1);
    HaltSound(music);
    HaltSound(effect + 1);
    StartSound(-1, PLAY_LOOP, 1);
    EXPECT_EQ(KitSeamTakeSoundCalls(),
              "start bgm.wav loop, start se.wav once, start se.wav mode 2, halt bgm.wav");
    EXPECT_EQ(KitSeamTakeSoundCalls(), "");
    // A game that never takes it keeps a few thousand characters, no more.
    for (int i = 0; i < 2000; ++i) HaltSound(effect);
    const std::string kept = KitSeamTakeSoundCalls();
    ASSERT_GT(kept.size(), 4000u);
    EXPECT_LT(kept.size(), 4200u);
    EXPECT_EQ(kept.substr(kept.size() - 4), " ...");
    EXPECT_EQ(kept.substr(0, 20), "halt se.wav, halt se");
}

}  // namespace
