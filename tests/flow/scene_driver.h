// The fixture of the scene scenarios: the real kit headless with the shipped data set, a fixed
// seed, and shortcuts from the splash into a stage's intro or its play.
#pragma once

#include <gtest/gtest.h>

#include "tests/flow/game_driver.h"

class SceneTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(StartGameHeadless(GAME_DATA_DIR, 1)); }
    // The game's state goes back to a fresh start's, so no later test sees what this one left.
    void TearDown() override {
        ResetGameForTest(1);
        EndMediaSystem();
    }

    // From the splash through the title into the intro of stage index k (the stage choice is
    // set as the stage-select code would let it be chosen).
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
