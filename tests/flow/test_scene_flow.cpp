// The scenes from the splash to play and back: the intro's start rules, the stage-select code,
// the title's choice and help picture, F8 and F12, and the five frames of the fade-in.
#include <gtest/gtest.h>

#include <vector>

#include "tests/flow/scene_driver.h"

namespace {

using SceneFlow = SceneTest;

TEST_F(SceneFlow, SplashTitleIntroPlayWithOnePressActingInOneSceneOnly) {
    ASSERT_EQ(gameState.scene, SCENE_SPLASH);
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);  // the same X does not also start a stage
    EXPECT_EQ(gameState.sceneTimer, 0);
    StepFrame(Key(KEY_X));  // held, not pressed again
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
    StepFrame(NO_KEYS);
    gameState.lives = -4;
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(gameState.stageIndex, 0);
    EXPECT_EQ(gameState.lives, START_LIVES);
    EXPECT_EQ(stageState.chestnutTotal, 6);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP);
    StepFrame(Key(KEY_A));
    EXPECT_EQ(gameState.scene, SCENE_PLAY);
    EXPECT_EQ(gameState.sceneTimer, 0);
    EXPECT_STREQ(messageLog[0].text, "* Start! *");
    EXPECT_EQ(messageLog[0].colour, COLOUR_YELLOW);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_STAGE]), 1);
}

TEST_F(SceneFlow, ZLeavesTheSplashToo) {
    StepFrame(Key(KEY_Z));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
}

struct IntroCase {
    const char* name;
    KeyBits startKey;     // the key that starts the stage on the title screen
    KeyBits heldInIntro;  // held through the intro from then on
    int update;           // the intro update at which play begins
};

TEST_F(SceneFlow, IntroStartRules) {
    const IntroCase cases[] = {
        {"A pressed at once", Key(KEY_X), Key(KEY_A), 1},
        {"X held from the title", Key(KEY_X), Key(KEY_X), 41},
        {"Z held", Key(KEY_X), Key(KEY_Z), 41},
        {"no input", Key(KEY_X), NO_KEYS, 151},
    };
    for (const IntroCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGameForTest(1);
        Tap(Key(KEY_X));
        StepFrame(c.startKey);
        ASSERT_EQ(gameState.scene, SCENE_INTRO);
        int updates = 0;
        while (gameState.scene == SCENE_INTRO && updates < 400) {
            StepFrame(c.heldInIntro);
            ++updates;
        }
        EXPECT_EQ(updates, c.update);
        EXPECT_EQ(gameState.scene, SCENE_PLAY);
    }
}

// Keys pressed one per frame on the title screen, each followed by a frame with nothing held.
struct CodeCase {
    const char* name;
    std::vector<KeyBits> presses;
    bool unlocked;
};

TEST_F(SceneFlow, StageSelectCode) {
    const KeyBits L = Key(KEY_LEFT), R = Key(KEY_RIGHT), Z = Key(KEY_Z), U = Key(KEY_UP);
    const KeyBits C = Key(KEY_C), D = Key(KEY_DOWN);
    const CodeCase cases[] = {
        {"the code", {R, L, Z, R, L}, true},
        {"first key twice, then the rest", {R, R, L, Z, R, L}, false},
        {"first key twice, then the code afresh", {R, R, R, L, Z, R, L}, true},
        {"Left and Z together count as Z", {R, L, L | Z, R, L}, true},
        {"a wrong code key resets", {R, L, U, Z, R, L}, false},
        {"Down loses to Left", {R, L | D, Z, R, L}, true},
        {"C is no code key", {R, L, C, Z, R, L}, true},
        {"four keys only", {R, L, Z, R}, false},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGameForTest(1);
        Tap(Key(KEY_X));
        for (KeyBits keys : c.presses) Tap(keys);
        EXPECT_EQ(gameState.stageSelectUnlocked, c.unlocked ? 1 : 0);
        EXPECT_EQ(gameState.scene, SCENE_TITLE);
    }
}

TEST_F(SceneFlow, CompletingTheCodeSoundsOnceAndThenLeftAndRightChooseWithinTheNineStages) {
    Tap(Key(KEY_X));
    Tap(Key(KEY_RIGHT));
    EXPECT_EQ(gameState.titleStageChoice, 0);  // before the code Right changes nothing
    int blown = soundEffects[SE_BLOCKS_BLOWN];
    int before = KitSeamStartCount(blown);
    for (int key : {KEY_LEFT, KEY_Z, KEY_RIGHT}) Tap(Key(key));
    EXPECT_EQ(gameState.stageSelectUnlocked, 0);
    EXPECT_EQ(gameState.titleStageChoice, 0);
    StepFrame(Key(KEY_LEFT));
    ASSERT_EQ(gameState.stageSelectUnlocked, 1);
    ASSERT_NE(blown, -1);
    EXPECT_EQ(KitSeamStartCount(blown), before + 1);
    // The completing Left also moves the choice, which stays at 0.
    EXPECT_EQ(gameState.titleStageChoice, 0);
    StepFrame(NO_KEYS);
    for (int i = 0; i < 12; ++i) Tap(Key(KEY_RIGHT));
    EXPECT_EQ(gameState.titleStageChoice, 8);
    Tap(Key(KEY_LEFT));
    EXPECT_EQ(gameState.titleStageChoice, 7);
    Tap(Key(KEY_LEFT) | Key(KEY_RIGHT));  // Left wins over Right
    EXPECT_EQ(gameState.titleStageChoice, 6);
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(gameState.stageIndex, 6);
}

TEST_F(SceneFlow, HelpPictureHoldsTheStartAndPlaysItsMusic) {
    Tap(Key(KEY_X));
    Tap(Key(KEY_C));
    EXPECT_EQ(helpShown, 1);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_HELP]), 1);
    Tap(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
    Tap(Key(KEY_C));
    EXPECT_EQ(helpShown, 0);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_HELP]), 0);
    // X and C in one frame: the stage starts and the help flag is set, its music on.
    StepFrame(Key(KEY_X) | Key(KEY_C));
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(helpShown, 1);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_HELP]), 1);
}

TEST_F(SceneFlow, F8ReturnsFromPlayOnlyAndSkipsThatFramesF12) {
    EnterPlay(0);
    gameState.codePosition = 3;
    double x = playerActor.x;
    StepFrame(Key(KEY_F8) | Key(KEY_F12));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
    EXPECT_EQ(gameState.codePosition, 0);
    EXPECT_EQ(gameState.fpsShown, 0);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_STAGE]), 0);
    EXPECT_EQ(playerActor.x, x);  // the stage is left as it was
    EXPECT_EQ(stageState.chestnutTotal, 6);
    StepFrame(NO_KEYS);
    StepFrame(Key(KEY_F8) | Key(KEY_F12));  // F8 does nothing on the title; F12 toggles
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
    EXPECT_EQ(gameState.fpsShown, 1);
    StepFrame(NO_KEYS);
    Tap(Key(KEY_F12));
    EXPECT_EQ(gameState.fpsShown, 0);
}

TEST_F(SceneFlow, MessageLogAgesOnlyInPlay) {
    EnterIntro(0);
    StepFrame(Key(KEY_A));
    EXPECT_EQ(messageLog[0].y, 160.0);  // pushed in the intro's update, not aged yet
    StepFrame(NO_KEYS);
    EXPECT_EQ(messageLog[0].y, 159.0);
    StepFrames(9, NO_KEYS);
    EXPECT_EQ(messageLog[0].y, 150.0);
    StepFrame(Key(KEY_F8));
    StepFrames(20, NO_KEYS);
    EXPECT_EQ(messageLog[0].y, 150.0);
    EXPECT_EQ(messageLog[0].active, 1);
}

TEST_F(SceneFlow, FadeInCoversTheFirstFivePlayFrames) {
    EnterIntro(0);
    StepFrame(Key(KEY_A));
    // Alpha 255: the first frame of play is black all over, the frame-rate line included.
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 7) ASSERT_EQ(KitSeamReadPixel(x, y), 0u) << x << "," << y;
    }
    EXPECT_EQ(gameState.fadeCounter, 4);
    // The background brightens frame by frame while the counter runs down to 0.
    auto brightness = [] {
        long sum = 0;
        for (int y = 0; y < 240; y += 5) {
            for (int x = 0; x < 320; x += 5) {
                uint32_t p = KitSeamReadPixel(x, y);
                sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
            }
        }
        return sum;
    };
    long last = brightness();
    for (int left = 3; left >= -1; --left) {
        StepFrame(NO_KEYS);
        EXPECT_EQ(gameState.fadeCounter, left < 0 ? 0 : left);
        long now = brightness();
        if (left >= 0) {
            EXPECT_GT(now, last);
        }
        last = now;
    }
}

TEST_F(SceneFlow, SplashIsOffWhite) {
    StepFrame(NO_KEYS);
    EXPECT_EQ(KitSeamReadPixel(3, 3), 0xFFFFFDu);
    EXPECT_EQ(KitSeamReadPixel(316, 236), 0xFFFFFDu);
}

}  // namespace
