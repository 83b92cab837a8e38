// The music tracks and the sound effects are decoded after the start by the kit's own thread:
// each track still starts on the call, and the frame, that switches to it, and a start kept for
// the end of a decoding is halted by the music switches like a playing one; a track or an effect
// that passes the check at load but does not decode plays on silently after one line; an effect
// that is no sound at all, or longer than the limit decoded, is silent with one line too; a
// track that is no small regular file, or longer than the limit decoded, stops the start like
// a missing one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/data_files.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/assets.h"
#include "shell/sound_effects.h"
#include "tests/flow/game_driver.h"
#include "tests/shell/data_fixture.h"
#include "tests/support/sound_files.h"

namespace {

using namespace shell_fixture;

constexpr const char* TITLE = "ぽむりこね";

class SoundDecodingTest : public DataSetKitTest {
   protected:
    SoundDecodingTest() : DataSetKitTest("music") {}
    void SetUp() override {
        SetWindowTitle(TITLE);  // the game's name begins the kit's lines, as in the game
        DataSetKitTest::SetUp();
        for (int& handle : musicHandles) handle = -1;
    }
    int Starts(int track) { return KitSeamStartCount(musicHandles[track]); }
    int Playing(int track) { return KitSeamVoicesPlaying(musicHandles[track]); }
    int TracksPlaying() {
        int n = 0;
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) n += Playing(t) > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(SoundDecodingTest, ATrackNotYetDecodedStartsOnTheCallThatSwitchesToIt) {
    KitSeamHoldSoundDecoder(true);
    ASSERT_EQ(LoadAssets(), 1);
    // Each switch has the held decoder finish the track it had taken, then decode the one asked
    // for; in this order every track asked for is still waiting.
    for (int track : {MUSIC_ENDING, MUSIC_HELP, MUSIC_BOSS}) {
        SCOPED_TRACE(track);
        EXPECT_FALSE(KitSeamSoundDecoded(musicHandles[track]));
        SwitchMusic(track);
        EXPECT_EQ(Starts(track), 1);
        EXPECT_EQ(Playing(track), 1);
        EXPECT_EQ(TracksPlaying(), 1);
    }
}

// A start the decoding outlasts is kept to play when the decoding ends, and counts as playing:
// the music switches halt it as they halt a playing track, before and after the decoder plays
// it.
TEST_F(SoundDecodingTest, TheMusicSwitchesHaltAKeptLoopingStart) {
    KitSeamSetSoundStartWait(0);
    KitSeamStallSoundDecoder(true);
    ASSERT_EQ(LoadAssets(), 1);
    const int stage = musicHandles[MUSIC_STAGE];
    const int boss = musicHandles[MUSIC_BOSS];
    SwitchMusic(MUSIC_STAGE);
    EXPECT_TRUE(KitSeamSoundStartKept(stage));
    EXPECT_EQ(IsSoundPlaying(stage), 1);
    SwitchMusic(MUSIC_BOSS);  // halts the kept stage track
    EXPECT_FALSE(KitSeamSoundStartKept(stage));
    EXPECT_TRUE(KitSeamSoundStartKept(boss));
    StopAllMusic();
    EXPECT_FALSE(KitSeamSoundStartKept(boss));
    SwitchMusic(MUSIC_STAGE);
    SwitchMusic(MUSIC_STAGE);  // kept already: not started twice
    EXPECT_EQ(Starts(MUSIC_STAGE), 2);

    KitSeamStallSoundDecoder(false);
    KitSeamWaitForSounds();  // the decoder plays the kept stage track
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
    EXPECT_EQ(IsSoundPlaying(stage), 1);
    EXPECT_EQ(TracksPlaying(), 1);
    StopAllMusic();
    EXPECT_EQ(TracksPlaying(), 0);
    EXPECT_EQ(Starts(MUSIC_BOSS), 1);
}

TEST_F(SoundDecodingTest, ATrackThatDoesNotDecodePlaysOnSilentlyAfterOneLine) {
    const std::string bad = PathIn(dir, musicFiles[MUSIC_BOSS]);
    std::filesystem::copy_file(TEST_FIXTURE_DIR "/kit/garbled_body.wav", bad,
                               std::filesystem::copy_options::overwrite_existing);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadAssets(), 1);
    KitSeamWaitForSounds();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string(TITLE) + ": cannot decode " + bad +
                  ": Invalid MS ADPCM coefficient index in block header; it stays silent\n");
    SwitchMusic(MUSIC_BOSS);
    EXPECT_EQ(Starts(MUSIC_BOSS), 1);
    EXPECT_EQ(TracksPlaying(), 0);
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
}

TEST_F(SoundDecodingTest, AnEffectThatDoesNotDecodeIsSilentAfterOneLine) {
    const std::string effect = PathIn(dir, "snds\\item.wav");  // slot 0 of the fixture's list
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string line;
        bool handle;  // a mute handle, or none at all
    } const cases[] = {
        {"a header we play, a body that does not decode",
         [&] {
             std::filesystem::copy_file(TEST_FIXTURE_DIR "/kit/garbled_body.ogg", effect,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         std::string(TITLE) + ": cannot decode " + effect + ": no sound in it; it stays silent\n",
         true},
        {"no sound at all", [&] { WriteFileBytes(effect, "# not a sound\n"); },
         std::string(TITLE) + ": " + PathIn(dir, "snds\\0sndcfg.txt") +
             ": slot 0 is silent: cannot load " + effect +
             ": not a sound file this game can read\n",
         false},
        {"a sound longer than the limit decoded (97 minutes at 2000 Hz)",
         [&] { WriteFileBytes(effect, sound_files::SilentWaveBytes(2000, 11671107)); },
         std::string(TITLE) + ": " + PathIn(dir, "snds\\0sndcfg.txt") +
             ": slot 0 is silent: cannot load " + effect + ": longer than 33554432 bytes decoded\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(LoadAssets(), 1);
        KitSeamWaitForSounds();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(soundEffects[SE_ITEM] != -1, c.handle);
        PlaySoundEffect(SE_ITEM);
        EXPECT_EQ(KitSeamStartCount(soundEffects[SE_ITEM]), c.handle ? 1 : 0);
        EXPECT_EQ(KitSeamVoicesPlaying(soundEffects[SE_ITEM]), 0);
        SwitchMusic(MUSIC_STAGE);  // the game plays on, with its music
        EXPECT_EQ(Playing(MUSIC_STAGE), 1);
        StopAllMusic();
    }
}

TEST_F(SoundDecodingTest, ATrackRefusedAtLoadStopsTheStart) {
    struct Case {
        int track;
        std::function<void(const std::string& path)> make;
        const char* reason;
    } const cases[] = {
        {MUSIC_DEATH, [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {MUSIC_HELP,
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {MUSIC_ENDING,
         [](const std::string& path) {
             WriteFileBytes(path, WaveBytes());
             std::filesystem::resize_file(path, KIT_SOUND_FILE_LIMIT + 1);  // sparse
         },
         "larger than 16777216 bytes"},
        // Files within the size limit whose decoded form is not.
        {MUSIC_STAGE,
         [](const std::string& path) {
             WriteFileBytes(path, sound_files::SilentWaveBytes(2000, 11671107));
         },
         "longer than 33554432 bytes decoded"},
        {MUSIC_BOSS,
         [](const std::string& path) {
             WriteFileBytes(path, sound_files::WaveBytes(sound_files::WAVE_PCM, 1, 1, 8,
                                                         16 * 1024 * 1024 - 44));
             std::filesystem::resize_file(path, 16 * 1024 * 1024);
         },
         "longer than 33554432 bytes decoded"},
        {MUSIC_HELP,
         [](const std::string& path) {
             WriteFileBytes(path, sound_files::SilentMp3Bytes(16 * 1024 * 1024 / 72));
         },
         "longer than 33554432 bytes decoded"},
    };
    for (const Case& c : cases) {
        const std::string path = PathIn(dir, musicFiles[c.track]);
        std::filesystem::remove(path);
        c.make(path);
        for (int& handle : musicHandles) handle = -1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadAssets(), 0) << path;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string(TITLE) + ": cannot load " + path + ": " + c.reason + "\n");
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
            EXPECT_EQ(musicHandles[t] != -1, t < c.track) << path << ", track " << t;
        }
        std::filesystem::remove(path);
        WriteDataSet(dir);
    }
}

// The shipped data set, its tracks held undecoded: the scene that switches the music plays it
// in the very frame it does so.
class MusicOnTheFrameTest : public ::testing::Test {
   protected:
    void TearDown() override {
        ResetGameForTest(1);
        EndMediaSystem();
    }
    // A fresh start of the game with the decoder held from before the tracks load.
    void StartHeld() {
        EndMediaSystem();
        ASSERT_TRUE(StartHeadlessKit(320, 240, GAME_DATA_DIR));
        KitSeamHoldSoundDecoder(true);
        ASSERT_EQ(LoadAssets(), 1);
        ResetGameForTest(1);
    }
};

TEST_F(MusicOnTheFrameTest, EachSwitchingSceneStartsItsTrackInItsOwnFrame) {
    struct Case {
        const char* what;
        int stage;            // chosen on the title, as the stage-select code would
        KeyBits onTitle;      // the key pressed on the title screen
        KeyBits thenPressed;  // the key of the frame that switches the music, or none
        int track;
    } const cases[] = {
        {"the help picture", 0, Key(KEY_C), NO_KEYS, MUSIC_HELP},
        {"play on stage 1", 0, Key(KEY_X), Key(KEY_A), MUSIC_STAGE},
        {"play on the boss stage", 8, Key(KEY_X), Key(KEY_A), MUSIC_BOSS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartHeld();
        gameState.stageSelectUnlocked = c.stage != 0 ? 1 : 0;
        gameState.titleStageChoice = c.stage;
        Tap(Key(KEY_X));  // splash to title
        const int handle = musicHandles[c.track];
        EXPECT_FALSE(KitSeamSoundDecoded(handle));
        if (c.thenPressed == NO_KEYS) {
            StepFrame(c.onTitle);
        } else {
            Tap(c.onTitle);
            EXPECT_FALSE(KitSeamSoundDecoded(handle));
            EXPECT_EQ(IsSoundPlaying(handle), 0);
            StepFrame(c.thenPressed);
        }
        EXPECT_EQ(KitSeamStartCount(handle), 1);
        EXPECT_EQ(IsSoundPlaying(handle), 1);
    }
}

}  // namespace
