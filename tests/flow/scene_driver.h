// Test support for whole-game scenarios: the real kit headless with the shipped data set
// loaded, the game's state put back to what a fresh start holds, and one frame stepped the way
// the frame loop steps it (clear, sample the scripted keys, update the scene, draw the scene).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "flow/scenes.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/text.h"
#include "stage/stage.h"
#include "tests/support/headless_kit.h"

// A set of held keys, one bit per KEY_* index.
using KeyBits = uint32_t;
constexpr KeyBits Key(int index) { return KeyBits{1} << index; }
constexpr KeyBits NO_KEYS = 0;

// Puts every piece of state a scene reads back to its program-start value.
inline void ResetGameForTest(uint32_t seed) {
    gameState = GameState{};
    gameState.scene = SCENE_SPLASH;
    gameState.lives = START_LIVES;
    helpShown = 0;
    endingDone = 0;
    std::memset(keyStates, 0, sizeof keyStates);
    for (EventTimer& timer : eventTimers) timer = EventTimer{};
    ClearMessageLog();
    std::memset(&stageState, 0, sizeof stageState);
    std::memset(cellGrid, 0, sizeof cellGrid);
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    KitSeamReleaseAllKeys();
    KitSeamSetPadBits(0);
    SfmtSeed(seed);
}

// Starts the kit headless and loads the shipped data set; false when either fails.
inline bool StartGameHeadless(uint32_t seed) {
    if (!StartHeadlessKit()) return false;
    KitSeamSetBaseDirectory(GAME_DATA_DIR);
    if (LoadAssets() != 1) return false;
    ResetGameForTest(seed);
    return true;
}

// One frame of the loop with these keys held (pressed edges follow from the previous frame).
inline void StepFrame(KeyBits held) {
    for (int i = 0; i < KEY_COUNT; ++i) KitSeamSetKey(keyTable[i], (held & Key(i)) != 0);
    ClearDrawTarget();
    SampleInput();
    UpdateScene();
    DrawScene();
}

inline void StepFrames(int n, KeyBits held) {
    for (int i = 0; i < n; ++i) StepFrame(held);
}

// One frame with the key pressed, then one with nothing held, so the next press is fresh.
inline void Tap(KeyBits keys) {
    StepFrame(keys);
    StepFrame(NO_KEYS);
}

class SceneTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(StartGameHeadless(1)); }
    void TearDown() override { EndMediaSystem(); }

    // From the splash through the title into the intro of stage index k.
    void EnterIntro(int k) {
        gameState.stageSelectUnlocked = k != 0 ? 1 : 0;
        gameState.titleStageChoice = k;
        Tap(Key(KEY_X));  // splash to title
        Tap(Key(KEY_X));  // title to the intro
    }

    // Into play on stage index k, past the five frames of the fade.
    void EnterPlay(int k) {
        EnterIntro(k);
        StepFrame(Key(KEY_A));
        StepFrames(5, NO_KEYS);
    }
};
