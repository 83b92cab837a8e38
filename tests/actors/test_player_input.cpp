// The player driven through the kit's seam and the real key sampling: keyboard and joypad
// reach the player update as a person's keys would, on the first stage.
#include <gtest/gtest.h>

#include "actors/player.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "player_test_support.h"
#include "stage/cell_events.h"
#include "tests/kit/kit_test_support.h"

namespace {

constexpr int PAD_LEFT = 0x2;
constexpr int PAD_BUTTON_1 = 0x10;  // Z

class PlayerInputTest : public kit_test::KitTest {
   protected:
    void SetUp() override {
        kit_test::KitTest::SetUp();
        KitSeamReleaseAllKeys();
        KitSeamSetPadBits(0);
        StartTestStage(0);
    }

    // One frame as the frame loop runs it for the player: sample, then update.
    void Frame() {
        SampleInput();
        UpdatePlayer();
    }
    static void Key(int key, bool down) { KitSeamSetKey(keyTable[key], down); }
};

TEST_F(PlayerInputTest, WalkToTheSignJumpAndReadIt) {
    Frame();  // lands on the start cell
    ASSERT_EQ(playerActor.onGround, 1);

    // Right held walks from x 40 to the sign's column 15 (x 240 to 255).
    Key(KEY_RIGHT, true);
    int frames = 0;
    while (playerActor.x < 244.0 && frames < 100) {
        Frame();
        ++frames;
    }
    Key(KEY_RIGHT, false);
    EXPECT_EQ(frames, 68);
    for (int i = 0; i < 4; ++i) Frame();  // the decay brings the walk to a stop
    EXPECT_DOUBLE_EQ(playerActor.vx, 0.0);

    // A jump with X held for two frames, back on the ground within a second.
    Key(KEY_X, true);
    Frame();
    Frame();
    Key(KEY_X, false);
    EXPECT_EQ(playerActor.onGround, 0);
    for (int i = 0; i < 40 && playerActor.onGround == 0; ++i) Frame();
    EXPECT_EQ(playerActor.onGround, 1);

    Key(KEY_UP, true);
    Frame();
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_STREQ(signLines[3], "立入禁止");
    // Held on, Up opens nothing more.
    StopEventTimer(EVENT_SIGN_OPEN);
    Frame();
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
}

TEST_F(PlayerInputTest, JoypadWalksLeftAndSwings) {
    Frame();
    stageState.playerActed = 0;
    KitSeamSetPadBits(PAD_LEFT);
    Frame();
    EXPECT_DOUBLE_EQ(playerActor.vx, -3.0);
    EXPECT_EQ(stageState.playerActed, 1);
    EXPECT_EQ(playerActor.facing, 1);

    KitSeamSetPadBits(PAD_LEFT | PAD_BUTTON_1);
    Frame();
    EXPECT_EQ(playerActor.actionTimer, 2);
    // Held, the button starts no second swing once this one is over.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(playerActor.actionTimer, 0);
}

}  // namespace
