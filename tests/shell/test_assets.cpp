// Asset loading against a fixture data set: the order of the loads and the file named when one
// fails, the cutting of the sprite sheet, and the two music operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actors/actor.h"
#include "actors/effects.h"
#include "flow/game_state.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/assets.h"
#include "shell/sound_effects.h"
#include "tests/shell/data_fixture.h"

namespace {

using namespace shell_fixture;

// Every handle LoadAssets fills, in the order it loads them.
int* LoadedHandles(int i) {
    if (i < 3) return &backgroundHandles[i];
    if (i == 3) return &helpImage;
    if (i < 7) return &screenImages[i - 4];
    if (i == 7) return &endingImage;
    if (i == 8) return &glowImage;
    if (i == 9) return &spriteSheetImage;
    return &musicHandles[i - 10];
}

void ForgetAllHandles() {
    for (int i = 0; i < 15; ++i) *LoadedHandles(i) = -1;
}

class AssetsTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir = MakeScratchFolder("assets");
        WriteDataSet(dir);
        KitSeamEnable();
        KitSeamSetBaseDirectory(dir.c_str());
        SetScreenMode(320, 240, 16, 60);
        ChangeWindowMode(1);
        ASSERT_EQ(InitMediaSystem(), 0);
        started = true;
        ForgetAllHandles();
    }
    void TearDown() override {
        if (started) EndMediaSystem();
        RemoveFolder(dir);
    }

    std::string dir;
    bool started = false;
};

TEST_F(AssetsTest, LoadsEverythingAndEntersTheSplashScene) {
    gameState.scene = SCENE_TITLE;
    gameState.sceneTimer = 77;
    playerActor.x = 5.0;
    ASSERT_EQ(LoadAssets(), 1);
    for (int i = 0; i < 15; ++i) EXPECT_NE(*LoadedHandles(i), -1) << requiredFiles[i];
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
    EXPECT_EQ(gameState.sceneTimer, 0);
    EXPECT_NE(soundEffects[SE_ITEM], -1) << "the sound-effect list is read";
    EXPECT_EQ(soundEffects[SE_PLAYER_KILLED], -1);
    EXPECT_EQ(playerActor.x, 32.0) << "the player is reset";
    EXPECT_FALSE(KitSeamWasMessageShown());
}

class AssetsMissingFile : public AssetsTest, public ::testing::WithParamInterface<int> {};

TEST_P(AssetsMissingFile, StopsAtThatFileAndNamesIt) {
    const char* missing = requiredFiles[GetParam()];
    std::filesystem::remove(PathIn(dir, missing));
    ::testing::internal::CaptureStderr();
    int result = LoadAssets();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("cannot load " + PathIn(dir, missing)), std::string::npos) << err;
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    EXPECT_TRUE(KitSeamWasMessageShown());
    for (int i = 0; i < 15; ++i) {
        if (i < GetParam()) {
            EXPECT_NE(*LoadedHandles(i), -1) << "loaded before: " << i;
        } else if (i > GetParam()) {
            EXPECT_EQ(*LoadedHandles(i), -1) << "not tried after: " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, AssetsMissingFile, ::testing::Range(0, 15));

struct BadContentCase {
    int file;
    std::string bytes;
};

void PrintTo(const BadContentCase& c, std::ostream* os) {
    *os << requiredFiles[c.file];
}

class AssetsBadContent : public AssetsTest, public ::testing::WithParamInterface<BadContentCase> {};

TEST_P(AssetsBadContent, FailsWithTheFileNamed) {
    const char* bad = requiredFiles[GetParam().file];
    WriteFileBytes(PathIn(dir, bad), GetParam().bytes);
    ::testing::internal::CaptureStderr();
    int result = LoadAssets();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("cannot load " + PathIn(dir, bad) + ": not a"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, AssetsBadContent,
    ::testing::Values(BadContentCase{0, ""}, BadContentCase{3, "BM garbage, not a picture"},
                      BadContentCase{9, std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12)},
                      BadContentCase{10, std::string("RIFF\x10\0\0\0WAVEjunk", 16)},
                      BadContentCase{14, std::string(3000, 'z')}));

TEST_F(AssetsTest, SpriteSheetIsCutIntoItsSets) {
    ASSERT_EQ(LoadAssets(), 1);
    struct Cut {
        int set, image, x, y, w, h;
    };
    const Cut cuts[] = {
        {SPRITES_PLAYER, 25, 80, 16, 16, 16},
        {SPRITES_PLAYER, 0, 0, 0, 16, 16},
        {SPRITES_PUFF, 5, 160, 96, 32, 32},
        {SPRITES_DEBRIS, 7, 304, 96, 16, 16},
        {SPRITES_SWORD_AWAKENED, 15, 160, 480, 32, 32},
        {SPRITES_TRAP_CANNON, 1, 128, 600, 128, 128},
        {SPRITES_BOSS, 3, 192, 512, 64, 64},
        {SPRITES_LIFE_PIP, 3, 48, 288, 16, 16},
    };
    SelectDrawTarget(DRAW_TARGET_BACK);
    for (const Cut& c : cuts) {
        int handle = spriteHandles[c.set][c.image];
        ASSERT_NE(handle, -1);
        int w = 0, h = 0;
        GetGraphSize(handle, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        ClearDrawTarget();
        PutGraph(0, 0, handle, 0);
        int x, y;
        SheetCoordinatesOf(KitSeamReadPixel(0, 0), &x, &y);
        EXPECT_EQ(x, c.x) << "set " << c.set << " image " << c.image;
        EXPECT_EQ(y, c.y) << "set " << c.set << " image " << c.image;
        SheetCoordinatesOf(KitSeamReadPixel(c.w - 1, c.h - 1), &x, &y);
        EXPECT_EQ(x, c.x + c.w - 1);
        EXPECT_EQ(y, c.y + c.h - 1);
    }
}

TEST_F(AssetsTest, ImagesBeyondASetsCountHaveNoHandle) {
    ASSERT_EQ(LoadAssets(), 1);
    EXPECT_EQ(spriteHandles[SPRITES_PUFF][7], -1);
    for (int s = 0; s < SPRITE_SET_COUNT; ++s) {
        for (int m = 0; m < SPRITES_PER_SET; ++m) {
            if (m < spriteSheetTable[s].count) {
                EXPECT_NE(spriteHandles[s][m], -1) << s << "/" << m;
            } else {
                EXPECT_EQ(spriteHandles[s][m], -1) << s << "/" << m;
            }
        }
    }
    EXPECT_EQ(spriteSheetTable[SPRITE_SET_COUNT].count, 0);
}

// ---- Music -------------------------------------------------------------------------------

class MusicTest : public AssetsTest {
   protected:
    void SetUp() override {
        AssetsTest::SetUp();
        ASSERT_EQ(LoadAssets(), 1);
    }
    int Starts(int track) { return KitSeamStartCount(musicHandles[track]); }
    int Playing(int track) { return KitSeamVoicesPlaying(musicHandles[track]); }
    int TracksPlaying() {
        int n = 0;
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) n += Playing(t) > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MusicTest, SwitchingToThePlayingTrackDoesNotRestartIt) {
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 1);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 1);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
}

TEST_F(MusicTest, SwitchingStopsEveryOtherTrack) {
    SwitchMusic(MUSIC_STAGE);
    SwitchMusic(MUSIC_BOSS);
    EXPECT_EQ(Playing(MUSIC_STAGE), 0);
    EXPECT_EQ(Playing(MUSIC_BOSS), 1);
    EXPECT_EQ(TracksPlaying(), 1);
    SwitchMusic(MUSIC_DEATH);
    EXPECT_EQ(Playing(MUSIC_DEATH), 1);
    EXPECT_EQ(TracksPlaying(), 1);
}

TEST_F(MusicTest, AfterStopAllMusicTheSameTrackStartsAgain) {
    SwitchMusic(MUSIC_STAGE);
    StopAllMusic();
    EXPECT_EQ(TracksPlaying(), 0);
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 2);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
}

TEST_F(MusicTest, StopAllMusicWithNothingPlayingChangesNothing) {
    StopAllMusic();
    EXPECT_EQ(TracksPlaying(), 0);
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) EXPECT_EQ(Starts(t), 0);
}

}  // namespace
