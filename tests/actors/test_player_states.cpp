// The player out of the player's hands: the hit step after a kill leading to the death burst,
// the dead step's glows, and the clear pose's scripts with the sword circling.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "actors/player.h"
#include "actors/sword.h"
#include "player_test_support.h"
#include "tests/support/case_names.h"

namespace {

// Every test starts on stage 0 with the player settled on the floor.
class PlayerStatesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        StartTestStage(0);
        SettleOnFloor();
    }

    // A kill in mid-air, where the hit and dead steps must hold the player still.
    void KillInTheAir() {
        // Cell (10, 5) with an upward velocity puts the player in mid-air, so any drift or fall
        // during the hit or dead step would show in x or y.
        PlacePlayerAtCell(10, 5);
        playerActor.onGround = 0;
        playerActor.vy = -3.0;
        KillPlayer();
    }
};

// KillPlayer leaves stateTimer at 0 and each frame adds 1; keys are held throughout to show the
// hit step ignores input until frame HIT_FRAMES turns the player dead.
TEST_F(PlayerStatesTest, HitStepHoldsFiftyFramesThenTheDeathBurst) {
    KillInTheAir();
    double x = playerActor.x, y = playerActor.y;
    int puffsAfterKill = puffPool.liveCount;
    ASSERT_EQ(puffsAfterKill, 43);
    for (int i = 1; i < HIT_FRAMES; ++i) {
        PlayerFrame({KEY_RIGHT, KEY_X, KEY_Z});
        ASSERT_EQ(playerActor.state, PLAYER_HIT) << i;
        EXPECT_EQ(playerActor.stateTimer, i);
        EXPECT_EQ(playerActor.frame, 7);
    }
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 1);
    EXPECT_EQ(eventTimers[EVENT_RETRY].active, 0);
    EXPECT_EQ(debrisPool.liveCount, 0);

    // A small shake of 3 turning into 47 shows the burst sets the amplitude rather than adding to
    // it.
    gameState.shakeAmplitude = 3;
    PlayerFrame();
    EXPECT_EQ(playerActor.state, PLAYER_DEAD);
    EXPECT_EQ(playerActor.stateTimer, 0);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 0);
    EXPECT_EQ(eventTimers[EVENT_RETRY].active, 1);
    EXPECT_EQ(eventTimers[EVENT_RETRY].count, 0);
    EXPECT_EQ(gameState.shakeAmplitude, 47);  // set, not added
    // The burst adds 42 puffs, the ring without the kill's still puff, and 110 debris pieces.
    EXPECT_EQ(puffPool.liveCount, puffsAfterKill + 42);
    EXPECT_EQ(debrisPool.liveCount, 110);
    EXPECT_DOUBLE_EQ(playerActor.x, x);
    EXPECT_DOUBLE_EQ(playerActor.y, y);
}

TEST_F(PlayerStatesTest, DeathPuffsRingAtThreeSpeeds) {
    KillInTheAir();
    // Emptying the pool makes the burst's puffs fill records in order from 0.
    puffPool.Reset();
    for (int i = 0; i < HIT_FRAMES; ++i) PlayerFrame();
    ASSERT_EQ(puffPool.liveCount, 42);
    // The pool was empty, so records 0.. hold the puffs in spawn order.
    for (int i = 0; i < 14; ++i) {
        // Direction i points at i * pi / 7, so 14 steps cover the full circle; each direction
        // spawns speeds 3, 6 and 9 into records 3i, 3i+1 and 3i+2.
        const double speeds[] = {3.0, 6.0, 9.0};
        for (int s = 0; s < 3; ++s) {
            const Actor& puff = puffPool.records[3 * i + s];
            double angle = i * std::numbers::pi / 7.0;
            EXPECT_NEAR(puff.vx, std::cos(angle) * speeds[s], 1e-12);
            EXPECT_NEAR(puff.vy, std::sin(angle) * speeds[s], 1e-12);
            EXPECT_DOUBLE_EQ(puff.x, playerActor.x);
        }
    }
}

TEST_F(PlayerStatesTest, DeathDebrisDrawsAngleSpeedAndImageInOrder) {
    KillInTheAir();
    for (int i = 1; i < HIT_FRAMES; ++i) PlayerFrame();
    // Reseeding just before the burst frame and again before the replay lets the loop below repeat
    // the same random draws the burst made.
    SfmtSeed(99);
    PlayerFrame();
    ASSERT_EQ(debrisPool.liveCount, 110);

    SfmtSeed(99);
    // Each piece draws angle, speed and image in that order; speed is 3 * unit + 0.03 * j, so
    // piece 109 moves between 3.27 and 6.27, and the image is the low four bits mod 8.
    for (int j = 0; j < 110; ++j) {
        double angle = 2.0 * std::numbers::pi * RandomUnit();
        double speed = 3.0 * RandomUnit() + 0.03 * j;
        int image = static_cast<int>(SfmtNextUint32() & 15) % 8;
        const Actor& bit = debrisPool.records[j];
        SCOPED_TRACE(j);
        EXPECT_NEAR(bit.vx, std::cos(angle) * speed, 1e-12);
        EXPECT_NEAR(bit.vy, std::sin(angle) * speed, 1e-12);
        EXPECT_EQ(bit.frame, image);
        double actual = std::hypot(bit.vx, bit.vy);
        EXPECT_GE(actual, 0.03 * j - 1e-9);
        EXPECT_LE(actual, 3.0 + 0.03 * j + 1e-9);
    }
}

TEST_F(PlayerStatesTest, DeadStepGlowsEverySecondFrameWithoutMoving) {
    KillInTheAir();
    for (int i = 0; i < HIT_FRAMES; ++i) PlayerFrame();
    ASSERT_EQ(playerActor.state, PLAYER_DEAD);
    double x = playerActor.x, y = playerActor.y;
    // A glow appears on each even stateTimer: frames 1 to 8 leave 0, 1, 1, 2, 2, 3, 3, 4 glows.
    const int glowsAfter[] = {0, 1, 1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 8; ++i) {
        // The grace is restored every frame to show the dead step clears it each time, not just
        // once.
        playerActor.hurtTimer = 5;
        PlayerFrame({KEY_LEFT, KEY_X});
        EXPECT_EQ(playerActor.stateTimer, i + 1);
        EXPECT_EQ(glowPool.liveCount, glowsAfter[i]);
        EXPECT_EQ(playerActor.hurtTimer, 0);
    }
    EXPECT_EQ(playerActor.state, PLAYER_DEAD);  // only the retry ends it
    EXPECT_DOUBLE_EQ(playerActor.x, x);
    EXPECT_DOUBLE_EQ(playerActor.y, y);
}

TEST_F(PlayerStatesTest, AKillDuringTheGraceStopsTheBlinkingAtOnce) {
    playerActor.hurtTimer = 20;
    KillPlayer();
    PlayerFrame();
    EXPECT_EQ(playerActor.hurtTimer, 0);
}

TEST_F(PlayerStatesTest, TheSwordStaysWhereTheKillLeftItAndTheTrailCatchesUp) {
    // Six steps right move the sword away from its reset spot before the kill; after TRAIL_LENGTH
    // frames every trail copy has caught up to the frozen sword.
    for (int i = 0; i < 6; ++i) PlayerFrame({KEY_RIGHT});
    KillPlayer();
    double sx = swordActor.x, sy = swordActor.y;
    for (int i = 0; i < TRAIL_LENGTH; ++i) PlayerFrame();
    EXPECT_DOUBLE_EQ(swordActor.x, sx);
    EXPECT_DOUBLE_EQ(swordActor.y, sy);
    for (const Actor& copy : swordTrail) {
        EXPECT_DOUBLE_EQ(copy.x, sx);
        EXPECT_DOUBLE_EQ(copy.y, sy);
    }
}

// One clear-pose run: whether Z is held in the first frame, the stage kind, the script expected
// and the images expected frame by frame.
struct PoseCase {
    const char* name;
    bool zHeld;
    int bossStage;
    int script;
    std::vector<int> frames;  // the player's image in the pose's first frames
};

void PrintTo(const PoseCase& c, std::ostream* os) {
    *os << c.name << ": Z " << (c.zHeld ? "held" : "not held") << ", boss stage " << c.bossStage
        << ", script " << c.script << ", images " << ::testing::PrintToString(c.frames);
}

// Expands (image, count) runs and repeats the sequence: {{8, 6}, {9, 6}} over 4 cycles gives 48
// images, six 8s then six 9s, four times over.
std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs, int cycles) {
    std::vector<int> out;
    for (int c = 0; c < cycles; ++c) {
        for (auto [frame, count] : runs) out.insert(out.end(), count, frame);
    }
    return out;
}

// 24 frames alternating images 10 and 11 four at a time, then 24 alternating 12 and 13 three at a
// time.
std::vector<int> Flourish() {
    std::vector<int> out = Repeat({{10, 4}, {11, 4}}, 3);
    std::vector<int> loop = Repeat({{12, 3}, {13, 3}}, 4);
    out.insert(out.end(), loop.begin(), loop.end());
    return out;
}

class ClearPoseTest : public PlayerStatesTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(ClearPoseTest, ScriptChosenInTheFirstFrameLoops) {
    const PoseCase& c = GetParam();
    stageState.bossStage = c.bossStage;
    playerActor.cleared = 1;
    playerActor.stateTimer = 0;
    // A running swing timer shows that the pose clears it on every frame.
    playerActor.actionTimer = 5;
    double x = playerActor.x, y = playerActor.y;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // Z only counts in the first frame: afterwards it flips every frame.
        bool z = i == 0 ? c.zHeld : (i % 2 == 1);
        // Frames without Z hold Left, so a pose that moved the player would show in the final x
        // check.
        PlayerFrame(z ? std::vector<int>{KEY_Z, KEY_X} : std::vector<int>{KEY_LEFT});
        ASSERT_EQ(playerActor.frame, c.frames[i]) << "pose frame " << i;
        EXPECT_EQ(playerActor.poseScript, c.script);
        EXPECT_EQ(playerActor.actionTimer, 0);
        EXPECT_EQ(playerActor.stateTimer, static_cast<int>(i) + 1);
    }
    EXPECT_DOUBLE_EQ(playerActor.x, x);
    EXPECT_DOUBLE_EQ(playerActor.y, y);
}

// On the boss stage POSE_BOSS is chosen whether or not Z is held.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ClearPoseTest,
    ::testing::Values(PoseCase{"plain", false, 0, POSE_PLAIN, Repeat({{8, 6}, {9, 6}}, 4)},
                      PoseCase{"flourish", true, 0, POSE_FLOURISH, Flourish()},
                      PoseCase{"boss_without_z", false, 1, POSE_BOSS,
                               Repeat({{14, 3}, {15, 3}}, 5)},
                      PoseCase{"boss_with_z", true, 1, POSE_BOSS, Repeat({{14, 3}, {15, 3}}, 5)}),
    ByCaseName());

// Mid-air with an upward velocity and a grace running: the pose holds x and y, clears the grace,
// and the sword's spin advances by 2 * pi / 11 per frame, wrapped to stay in [0, 2 * pi) over 30
// more frames.
TEST_F(PlayerStatesTest, ClearPoseHoldsInTheAirAndTheSwordOrbits) {
    PlacePlayerAtCell(10, 5);
    playerActor.onGround = 0;
    playerActor.vy = -4.0;
    playerActor.hurtTimer = 9;
    playerActor.cleared = 1;
    playerActor.stateTimer = 0;
    double x = playerActor.x, y = playerActor.y;
    double spin = swordActor.spin;
    int bob = swordActor.stateTimer;
    PlayerFrame();
    EXPECT_DOUBLE_EQ(playerActor.x, x);
    EXPECT_DOUBLE_EQ(playerActor.y, y);
    EXPECT_EQ(playerActor.hurtTimer, 0);
    EXPECT_EQ(swordActor.stateTimer, bob + 1);  // the orbit ran
    EXPECT_NEAR(swordActor.spin,
                std::fmod(spin + 2.0 * std::numbers::pi / 11.0, 2.0 * std::numbers::pi), 1e-12);
    for (int i = 0; i < 30; ++i) {
        PlayerFrame();
        EXPECT_GE(swordActor.spin, 0.0);
        EXPECT_LT(swordActor.spin, 2.0 * std::numbers::pi);
    }
}

// Cleared and then killed, the player shows the hit image 7 and the hit step's timer, so the hit
// step runs instead of the pose.
TEST_F(PlayerStatesTest, TheHitStepWinsOverTheClearPose) {
    playerActor.cleared = 1;
    playerActor.stateTimer = 0;
    KillPlayer();
    PlayerFrame({KEY_Z});
    EXPECT_EQ(playerActor.frame, 7);
    EXPECT_EQ(playerActor.stateTimer, 1);
    EXPECT_EQ(playerActor.poseScript, POSE_PLAIN);  // untouched
}

}  // namespace
