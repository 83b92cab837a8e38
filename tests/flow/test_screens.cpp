// The pictures of the scenes other than play, read back from the drawn frame: the ending's
// picture strip and its closing lines, the title's stage choice and help picture, the intro
// card's lives and the frame-rate line.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "flow/screens.h"
#include "tests/flow/scene_driver.h"

namespace {

// A hash of the drawn pixels in a rectangle (right and bottom exclusive).
uint64_t RegionHash(int x1, int y1, int x2, int y2) {
    uint64_t hash = 1469598103934665603ull;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) hash = (hash ^ KitSeamReadPixel(x, y)) * 1099511628211ull;
    }
    return hash;
}

// Pixels in a rectangle that are neither black nor the given background.
int Ink(int x1, int y1, int x2, int y2, uint32_t background = 0) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            uint32_t p = KitSeamReadPixel(x, y);
            n += p != 0 && p != background;
        }
    }
    return n;
}

class Screens : public SceneTest {
   protected:
    // Into the ending, as the ninth stage's clear leads there.
    void EnterEnding() {
        EnterPlay(8);
        StartEventTimer(EVENT_STAGE_CLEAR);
        eventTimers[EVENT_STAGE_CLEAR].count = 100;
        StepFrame(Key(KEY_X));
        ASSERT_EQ(gameState.scene, SCENE_ENDING);
        ASSERT_EQ(gameState.sceneTimer, 0);
    }
    void RunEndingTo(int sceneTimer) {
        while (gameState.scene == SCENE_ENDING && gameState.sceneTimer < sceneTimer) {
            StepFrame(NO_KEYS);
        }
        ASSERT_EQ(gameState.scene, SCENE_ENDING);
    }
};

TEST_F(Screens, EndingPicturesChangeEvery310FramesAndTheFifthStays) {
    EnterEnding();
    // The right part of the screen holds no credit line: only the picture shows there.
    auto picture = [] { return RegionHash(200, 0, 320, 240); };
    uint64_t first = picture();
    for (int change : {310, 620, 930, 1240}) {
        RunEndingTo(change - 1);
        uint64_t before = picture();
        StepFrame(NO_KEYS);
        EXPECT_NE(picture(), before) << change;
        if (change == 310) {
            EXPECT_EQ(before, first);
        }
    }
    uint64_t fifth = picture();
    RunEndingTo(1800);
    EXPECT_EQ(picture(), fifth);
}

TEST_F(Screens, CreditsStartBelowTheScreenAndTheClosingLinesShowTheLives) {
    gameState.lives = -3;
    EnterEnding();
    // Frame 0: the first credit line stands at y 241, off the screen; nothing is over the
    // picture on the left but the picture itself, which frame 1 repeats.
    uint64_t leftAt0 = RegionHash(0, 0, 200, 240);
    StepFrame(NO_KEYS);
    EXPECT_EQ(RegionHash(0, 0, 200, 240), leftAt0);
    RunEndingTo(40);  // base 225: the first line is up on the screen
    EXPECT_NE(RegionHash(0, 220, 200, 240), leftAt0);

    RunEndingTo(1754);
    EXPECT_EQ(endingDone, 0);
    uint64_t bottom = RegionHash(0, 205, 200, 240);
    StepFrame(NO_KEYS);
    EXPECT_EQ(endingDone, 1);
    EXPECT_NE(RegionHash(0, 205, 200, 240), bottom);  // "Your Zanki == -3" and the thanks
    uint64_t withMinusThree = RegionHash(0, 205, 200, 222);
    gameState.lives = 2;
    StepFrame(NO_KEYS);
    EXPECT_NE(RegionHash(0, 205, 200, 222), withMinusThree);
}

struct EndingLeaveCase {
    int sceneTimer;  // the ending's update in which X goes down
    bool leaves;
};

void PrintTo(const EndingLeaveCase& c, std::ostream* os) {
    *os << "X pressed at scene timer " << c.sceneTimer << (c.leaves ? ", leaves" : ", stays");
}

class EndingLeave : public Screens, public ::testing::WithParamInterface<EndingLeaveCase> {};

// The draw at scene timer 1755 is the first to find the credits' end mark above y -40 and so to
// mark the credits over; the update runs before that draw, so X pressed at 1755 is too early.
TEST_P(EndingLeave, XLeavesOnceTheCreditsAreMarkedOver) {
    const EndingLeaveCase& c = GetParam();
    EnterEnding();
    RunEndingTo(c.sceneTimer - 1);
    StepFrame(Key(KEY_X));
    if (c.leaves) {
        EXPECT_EQ(gameState.scene, SCENE_SPLASH);
        EXPECT_EQ(gameState.sceneTimer, 0);
        return;
    }
    EXPECT_EQ(gameState.scene, SCENE_ENDING);
    EXPECT_EQ(gameState.sceneTimer, c.sceneTimer);
    EXPECT_EQ(endingDone, 1);  // marked by this frame's draw
    StepFrame(Key(KEY_X));     // still held: not pressed again, and the early press was not kept
    EXPECT_EQ(gameState.scene, SCENE_ENDING);
}

INSTANTIATE_TEST_SUITE_P(PressedAt, EndingLeave,
                         ::testing::Values(EndingLeaveCase{1755, false},
                                           EndingLeaveCase{1756, true}),
                         [](const ::testing::TestParamInfo<EndingLeaveCase>& info) {
                             return "X_at_" + std::to_string(info.param.sceneTimer) +
                                    (info.param.leaves ? "_leaves" : "_stays");
                         });

TEST_F(Screens, TitleShowsTheStageChoiceOnceTheCodeIsKeyedAndNothingButHelpOverIt) {
    Tap(Key(KEY_X));
    EXPECT_EQ(Ink(0, 203, 320, 218), 0);
    EXPECT_GT(Ink(0, 80, 320, 112), 50);  // the two title lines
    for (int key : {KEY_RIGHT, KEY_LEFT, KEY_Z, KEY_RIGHT}) Tap(Key(key));
    StepFrame(Key(KEY_LEFT));
    EXPECT_GT(Ink(0, 203, 320, 218), 10);  // "stage 1", from the completing frame on
    uint64_t stage1 = RegionHash(0, 203, 320, 218);
    StepFrame(NO_KEYS);
    Tap(Key(KEY_RIGHT));
    EXPECT_NE(RegionHash(0, 203, 320, 218), stage1);

    Tap(Key(KEY_C));
    ASSERT_EQ(helpShown, 1);
    uint64_t help = RegionHash(0, 0, 320, 228);
    Tap(Key(KEY_RIGHT));  // the choice still moves, unseen under the picture
    EXPECT_EQ(gameState.titleStageChoice, 2);
    EXPECT_EQ(RegionHash(0, 0, 320, 228), help);
}

TEST_F(Screens, IntroCardShowsTheStageAndTheLives) {
    EnterIntro(0);
    uint64_t stageLine = RegionHash(0, 98, 320, 112);
    uint64_t livesLine = RegionHash(158, 112, 320, 134);
    EXPECT_GT(Ink(140, 112, 156, 128), 20);  // the player's first image
    EXPECT_GT(Ink(158, 112, 320, 134), 10);
    gameState.lives = -1;
    gameState.stageIndex = 4;
    StepFrame(NO_KEYS);
    EXPECT_NE(RegionHash(0, 98, 320, 112), stageLine);
    EXPECT_NE(RegionHash(158, 112, 320, 134), livesLine);
}

TEST_F(Screens, FrameRateLineIsDrawnWhileShownInEveryScene) {
    StepFrame(NO_KEYS);
    uint32_t offWhite = 0xFFFFFDu;
    EXPECT_EQ(Ink(0, 228, 160, 240, offWhite), 0);
    StepFrame(Key(KEY_F12));
    ASSERT_EQ(gameState.fpsShown, 1);
    EXPECT_GT(Ink(0, 228, 160, 240, offWhite), 10);  // white text on the off-white splash
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
}

}  // namespace
