// The player's normal state on real stages, frame by frame: jumping with the held-X boost,
// walking and its decay, falling and landing, flight and wind, sign reading, the swing
// timelines and death on a trap.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "actors/boss.h"
#include "actors/player.h"
#include "actors/sword.h"
#include "object_test_support.h"
#include "player_test_support.h"
#include "stage/cell_events.h"
#include "tests/support/case_names.h"

namespace {

// Stage index 0 (stage 1): the start cell (2, 13) on the lower floor, an upper floor on row 8
// with open sky above it, a sign at (15, 13) and one at (1, 8).
constexpr int FIRST_STAGE = 0;
// Stage index 5 (stage 6): the start cell (2, 13) with a visible trap at (1, 13) and a hidden
// one at (18, 13).
constexpr int TRAP_STAGE = 5;

class PlayerUpdateTest : public ::testing::Test {
   protected:
    void SetUp() override { StartTestStage(FIRST_STAGE); }

    // On the upper floor of stage 1, with room above for a full jump.
    void StandOnUpperFloor(int column = 5) {
        PlacePlayerAtCell(column, 8);
        SettleOnFloor();
        ASSERT_EQ(playerActor.onGround, 1);
    }
};

TEST_F(PlayerUpdateTest, StartCellIsFlushOnTheFloorAndTheFirstFrameLands) {
    EXPECT_DOUBLE_EQ(playerActor.x, 40.0);
    EXPECT_DOUBLE_EQ(playerActor.y, 216.0);
    PlayerFrame();
    EXPECT_EQ(playerActor.onGround, 1);
    EXPECT_DOUBLE_EQ(playerActor.y, 216.0);
    EXPECT_DOUBLE_EQ(playerActor.vy, 0.0);
    EXPECT_EQ(playerActor.frame, 0);
}

struct JumpCase {
    const char* name;
    int framesHeld;  // X held for this many frames from the press
    std::vector<double> vy;
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name << ": X held " << c.framesHeld << " frames, vy "
        << ::testing::PrintToString(c.vy);
}

class JumpTest : public PlayerUpdateTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, TakeOffAndRise) {
    StandOnUpperFloor();
    double floorY = playerActor.y;
    stageState.playerActed = 0;
    const JumpCase& c = GetParam();
    double y = floorY;
    for (size_t i = 0; i < c.vy.size(); ++i) {
        if (static_cast<int>(i) < c.framesHeld) {
            PlayerFrame({KEY_X});
        } else {
            PlayerFrame();
        }
        SCOPED_TRACE(i);
        EXPECT_NEAR(playerActor.vy, c.vy[i], 1e-9);
        y += c.vy[i];
        EXPECT_NEAR(playerActor.y, y, 1e-9);
        EXPECT_EQ(playerActor.onGround, 0);
        EXPECT_EQ(playerActor.frame, 3);
        EXPECT_EQ(playerActor.airFrames, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(playerActor.flyMode, FLY_JUMPED);
    EXPECT_EQ(stageState.playerActed, 1);
}

// The take-off frame already has X held: -6.0 + 0.7 - 0.6. The boost applies in the six frames
// with airFrames 1 to 6; a tap gets it in the take-off frame only.
INSTANTIATE_TEST_SUITE_P(
    HeldX, JumpTest,
    ::testing::Values(JumpCase{"held", 9, {-5.9, -5.8, -5.7, -5.6, -5.5, -5.4, -4.7, -4.0, -3.3}},
                      JumpCase{"tapped", 1, {-5.9, -5.2, -4.5, -3.8, -3.1}},
                      JumpCase{"released_after_three", 3, {-5.9, -5.8, -5.7, -5.0, -4.3}}),
    ByCaseName());

TEST_F(PlayerUpdateTest, HeldJumpPeaksHigherThanATap) {
    auto apex = [this](int framesHeld) {
        StartTestStage(FIRST_STAGE);
        StandOnUpperFloor();
        double top = playerActor.y;
        for (int i = 0; i < 60; ++i) {
            if (i < framesHeld) {
                PlayerFrame({KEY_X});
            } else {
                PlayerFrame();
            }
            if (playerActor.y < top) top = playerActor.y;
        }
        EXPECT_EQ(playerActor.onGround, 1);
        EXPECT_DOUBLE_EQ(playerActor.y, 136.0);
        return 136.0 - top;
    };
    EXPECT_NEAR(apex(1), 27.9, 1e-9);
    EXPECT_NEAR(apex(30), 52.1, 1e-9);
}

TEST_F(PlayerUpdateTest, XPressedInTheAirWithoutTheAwakenedSwordDoesNothing) {
    StandOnUpperFloor();
    PlayerFrame({KEY_X});
    PlayerFrame();
    double vy = playerActor.vy;
    PlayerFrame({KEY_X});  // pressed again, airFrames 3: the boost still applies
    EXPECT_NEAR(playerActor.vy, vy + GRAVITY - JUMP_HOLD_BOOST, 1e-9);
    EXPECT_EQ(playerActor.flyMode, FLY_JUMPED);
    EXPECT_EQ(playerActor.airFrames, 3);
}

TEST_F(PlayerUpdateTest, HoldingXDoesNotJumpAgainAfterLanding) {
    StandOnUpperFloor();
    for (int i = 0; i < 40; ++i) PlayerFrame({KEY_X});
    EXPECT_EQ(playerActor.onGround, 1);
    EXPECT_EQ(playerActor.flyMode, FLY_NONE);
    PlayerFrame({KEY_X});
    EXPECT_EQ(playerActor.onGround, 1);
}

TEST_F(PlayerUpdateTest, WalkRightThenDecayToAStop) {
    SettleOnFloor();
    stageState.playerActed = 0;
    double x = playerActor.x;
    for (int i = 0; i < 4; ++i) {
        PlayerFrame({KEY_RIGHT});
        x += 3.0;
        EXPECT_DOUBLE_EQ(playerActor.vx, 3.0);
        EXPECT_DOUBLE_EQ(playerActor.x, x);
        EXPECT_EQ(playerActor.facing, 0);
    }
    EXPECT_EQ(stageState.playerActed, 0);  // Right never counts as acting

    const double decay[] = {1.0, 1.0 / 3.0, 1.0 / 9.0, 0.0, 0.0};
    for (double v : decay) {
        PlayerFrame();
        x += v;
        EXPECT_NEAR(playerActor.vx, v, 1e-12);
        EXPECT_NEAR(playerActor.x, x, 1e-12);
    }
    EXPECT_EQ(playerActor.frame, 0);
}

TEST_F(PlayerUpdateTest, LeftSetsPlayerActedEveryFrameEvenAgainstTheWall) {
    SettleOnFloor();
    for (int i = 0; i < 12; ++i) {
        stageState.playerActed = 0;
        PlayerFrame({KEY_LEFT});
        EXPECT_EQ(stageState.playerActed, 1) << "frame " << i;
        EXPECT_EQ(playerActor.facing, 1);
    }
    // The wall of column 0 stops the box's left side at x 16.
    EXPECT_DOUBLE_EQ(playerActor.x, 20.0);
    EXPECT_DOUBLE_EQ(playerActor.vx, 0.0);
}

TEST_F(PlayerUpdateTest, BothWalkKeysWalkRightAndCountAsActing) {
    SettleOnFloor();
    stageState.playerActed = 0;
    double x = playerActor.x;
    PlayerFrame({KEY_LEFT, KEY_RIGHT});
    EXPECT_DOUBLE_EQ(playerActor.vx, 3.0);
    EXPECT_DOUBLE_EQ(playerActor.x, x + 3.0);
    EXPECT_EQ(playerActor.facing, 0);
    EXPECT_EQ(stageState.playerActed, 1);
}

TEST_F(PlayerUpdateTest, WalkImagesCycleEveryTwelveFrames) {
    SettleOnFloor();
    const int expected[] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0, 1};
    for (int frame : expected) {
        PlayerFrame({KEY_RIGHT});
        EXPECT_EQ(playerActor.frame, frame);
    }
    EXPECT_EQ(playerActor.animCounter, 4);
}

TEST_F(PlayerUpdateTest, CHeldShowsTheHurtImage) {
    SettleOnFloor();
    PlayerFrame({KEY_C});
    EXPECT_EQ(playerActor.frame, 7);
    PlayerFrame({KEY_C, KEY_RIGHT});
    EXPECT_EQ(playerActor.frame, 7);
    PlayerFrame();
    EXPECT_EQ(playerActor.frame, 0);
}

TEST_F(PlayerUpdateTest, FallClampsAtMaxSpeedAndLandsFlush) {
    // Column 18 of stage 1 is open from row 1 down to the floor of row 14.
    PlacePlayerAtCell(18, 1);
    playerActor.flyMode = FLY_JUMPED;
    double topSpeed = 0.0;
    int frames = 0;
    while (playerActor.onGround == 0 && frames < 60) {
        PlayerFrame();
        ++frames;
        if (playerActor.vy > topSpeed) topSpeed = playerActor.vy;
        if (playerActor.onGround == 0) {
            EXPECT_EQ(playerActor.frame, 3);
        }
    }
    EXPECT_DOUBLE_EQ(topSpeed, MAX_FALL_SPEED);
    EXPECT_EQ(playerActor.onGround, 1);
    EXPECT_DOUBLE_EQ(playerActor.y, 216.0);  // the box's bottom on the floor's top face
    EXPECT_DOUBLE_EQ(playerActor.vy, 0.0);
    EXPECT_EQ(playerActor.flyMode, FLY_NONE);
    EXPECT_EQ(playerActor.frame, 0);
    EXPECT_EQ(playerActor.airFrames, frames);  // a landing does not reset the count
}

TEST_F(PlayerUpdateTest, WalkingOffALedgeGetsNoBoostFromHeldX) {
    // From the end of the upper floor (column 16) the player walks off into column 17.
    StandOnUpperFloor(16);
    playerActor.airFrames = 40;                            // as a jump long ago left it
    keyStates[KEY_X].down = keyStates[KEY_X].wasDown = 1;  // held from before: no take-off
    double vy = 0.0;
    bool fell = false;
    for (int i = 0; i < 6; ++i) {
        PlayerFrame({KEY_RIGHT, KEY_X});
        if (playerActor.onGround == 0) {
            fell = true;
            vy += GRAVITY;
            EXPECT_NEAR(playerActor.vy, vy, 1e-9);
        }
    }
    EXPECT_TRUE(fell);
}

TEST_F(PlayerUpdateTest, CeilingStopsAHeldJumpFromTheStartCell) {
    // Under the upper floor of stage 1 a held jump from the start cell reaches its underside.
    SettleOnFloor();
    int bumpedAt = -1;
    for (int i = 0; i < 20 && bumpedAt < 0; ++i) {
        PlayerFrame({KEY_X});
        if (i > 0 && playerActor.vy == 0.0 && playerActor.onGround == 0) bumpedAt = i;
    }
    ASSERT_GE(bumpedAt, 0);
    EXPECT_DOUBLE_EQ(playerActor.y, 164.0);  // the box's top on the ceiling's bottom face
}

struct FlightCase {
    const char* name;
    std::vector<int> keys;
    double vy;
    double vx;
};

void PrintTo(const FlightCase& c, std::ostream* os) {
    *os << c.name << ": keys " << KeyNames(c.keys) << ", vy " << c.vy << ", vx " << c.vx;
}

class FlightTest : public PlayerUpdateTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(FlightTest, SteeringWithTheAwakenedSword) {
    StandOnUpperFloor();
    playerActor.awakened = AWAKENED_VALUE;
    PlayerFrame({KEY_X});  // jump
    PlayerFrame();
    PlayerFrame({KEY_X});  // flight on, in the air
    ASSERT_EQ(playerActor.flyMode, FLY_FLYING);
    for (int i = 0; i < 6; ++i) PlayerFrame();  // past the boost window
    const FlightCase& c = GetParam();
    double y = playerActor.y;
    SetHeldKeys(c.keys);
    UpdatePlayer();
    EXPECT_NEAR(playerActor.vy, c.vy, 1e-9);
    EXPECT_NEAR(playerActor.y, y + c.vy, 1e-9);
    EXPECT_NEAR(playerActor.vx, c.vx, 1e-9);
    EXPECT_EQ(playerActor.flyMode, FLY_FLYING);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FlightTest,
    ::testing::Values(FlightCase{"none", {}, -0.01, 0.0}, FlightCase{"up", {KEY_UP}, -5.01, 0.0},
                      FlightCase{"down", {KEY_DOWN}, 4.99, 0.0},
                      FlightCase{"up_and_down", {KEY_UP, KEY_DOWN}, -0.01, 0.0},
                      FlightCase{"left", {KEY_LEFT}, -0.01, -5.5},
                      FlightCase{"right", {KEY_RIGHT}, -0.01, 5.5}),
    ByCaseName());

TEST_F(PlayerUpdateTest, XInTheAirSwitchesFlightOffAndALandingEndsIt) {
    StandOnUpperFloor();
    playerActor.awakened = AWAKENED_VALUE;
    PlayerFrame({KEY_X});
    PlayerFrame();
    PlayerFrame({KEY_X});
    EXPECT_EQ(playerActor.flyMode, FLY_FLYING);
    PlayerFrame();
    PlayerFrame({KEY_X});
    EXPECT_EQ(playerActor.flyMode, FLY_JUMPED);
    PlayerFrame();
    PlayerFrame({KEY_X});
    EXPECT_EQ(playerActor.flyMode, FLY_FLYING);
    for (int i = 0; i < 80 && playerActor.onGround == 0; ++i) PlayerFrame({KEY_DOWN});
    EXPECT_EQ(playerActor.onGround, 1);
    EXPECT_EQ(playerActor.flyMode, FLY_NONE);
}

TEST_F(PlayerUpdateTest, FlightSpawnsGlowsOnRandomBits) {
    StandOnUpperFloor();
    playerActor.awakened = AWAKENED_VALUE;
    PlayerFrame({KEY_X});
    PlayerFrame();
    PlayerFrame({KEY_X});
    int before = glowPool.liveCount;
    for (int i = 0; i < 40; ++i) PlayerFrame();
    int glows = glowPool.liveCount - before;
    EXPECT_GT(glows, 5);
    EXPECT_LT(glows, 35);
}

struct WindCase {
    const char* name;
    std::vector<int> keys;
    double vx;
};

void PrintTo(const WindCase& c, std::ostream* os) {
    *os << c.name << ": keys " << KeyNames(c.keys) << ", vx " << c.vx;
}

class WindTest : public PlayerUpdateTest, public ::testing::WithParamInterface<WindCase> {};

TEST_P(WindTest, BossDeathWindPushesLeftAndSuspendsFlight) {
    PlacePlayerAtCell(10, 13);
    SettleOnFloor();
    playerActor.awakened = AWAKENED_VALUE;
    playerActor.flyMode = FLY_FLYING;  // kept, but without effect while the wind blows
    playerActor.onGround = 0;
    StartEventTimer(EVENT_BOSS_DEATH);
    SetHeldKeys(GetParam().keys);
    UpdatePlayer();
    EXPECT_NEAR(playerActor.vx, GetParam().vx, 1e-12);
    EXPECT_EQ(playerActor.flyMode, FLY_NONE);  // landed: no flight held it up
}

INSTANTIATE_TEST_SUITE_P(Keys, WindTest,
                         ::testing::Values(WindCase{"none", {}, -5.0},
                                           WindCase{"right", {KEY_RIGHT}, -2.0},
                                           WindCase{"left", {KEY_LEFT}, -8.0}),
                         ByCaseName());

struct WindSourceCase {
    const char* name;
    int bossAlive;
    int bossPhase;
    bool blows;
};

void PrintTo(const WindSourceCase& c, std::ostream* os) {
    static const char* const phases[] = {"hopping", "transforming", "bouncing", "final"};
    *os << c.name << ": boss alive " << c.bossAlive << ", phase " << phases[c.bossPhase]
        << (c.blows ? ", the wind blows" : ", no wind");
}

class WindSourceTest : public PlayerUpdateTest,
                       public ::testing::WithParamInterface<WindSourceCase> {};

// Without the boss-death event, the wind blows and flight is suspended while the boss is alive
// in its last phase: from the phase's start, before the event, but not once the event has
// taken the boss away.
TEST_P(WindSourceTest, LastPhaseOfALiveBossBlowsTheWind) {
    const WindSourceCase& c = GetParam();
    PlacePlayerAtCell(18, 4);  // the open air of stage 1's upper room
    playerActor.awakened = AWAKENED_VALUE;
    playerActor.flyMode = FLY_FLYING;
    bossActor.alive = c.bossAlive;
    bossActor.aiCounter = c.bossPhase;
    ASSERT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 0);
    PlayerFrame();
    EXPECT_EQ(playerActor.vx, c.blows ? -5.0 : 0.0);
    EXPECT_EQ(playerActor.vy, c.blows ? 0.7 : -0.71 + 0.7);  // falling, or held up by flight
}

INSTANTIATE_TEST_SUITE_P(
    Boss, WindSourceTest,
    ::testing::Values(WindSourceCase{"last_phase_before_the_death_event", 1, BOSS_FINAL, true},
                      WindSourceCase{"boss_gone_in_its_last_phase", 0, BOSS_FINAL, false},
                      WindSourceCase{"bouncing_phase", 1, BOSS_BOUNCING, false}),
    ByCaseName());

TEST_F(PlayerUpdateTest, WindWithoutKeysTendsToSevenAndAHalf) {
    // In the open air of stage 1's upper room, far from every wall.
    PlacePlayerAtCell(18, 4);
    StartEventTimer(EVENT_BOSS_DEATH);
    UpdatePlayer();
    EXPECT_NEAR(playerActor.vx, -5.0, 1e-12);
    UpdatePlayer();
    EXPECT_NEAR(playerActor.vx, -5.0 / 3.0 - 5.0, 1e-12);
    UpdatePlayer();
    EXPECT_NEAR(playerActor.vx, (-5.0 / 3.0 - 5.0) / 3.0 - 5.0, 1e-12);
}

TEST_F(PlayerUpdateTest, UpOnASignOpensItsTextAndFreezesTheFrame) {
    PlacePlayerAtCell(15, 13);
    SettleOnFloor();
    playerActor.vy = 0.25;  // anything but what gravity would make of it
    double x = playerActor.x, y = playerActor.y;
    double swordX = swordActor.x, swordY = swordActor.y;
    int bob = swordActor.stateTimer;
    PlayerFrame({KEY_UP});
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);
    EXPECT_STREQ(signLines[0], "＊危険＊");
    EXPECT_STREQ(signLines[1], "　");
    EXPECT_STREQ(signLines[2], "部外者以外");
    EXPECT_STREQ(signLines[3], "立入禁止");
    EXPECT_STREQ(signLines[4], "");
    EXPECT_DOUBLE_EQ(playerActor.vy, 0.25);
    EXPECT_DOUBLE_EQ(playerActor.x, x);
    EXPECT_DOUBLE_EQ(playerActor.y, y);
    EXPECT_DOUBLE_EQ(swordActor.x, swordX);
    EXPECT_DOUBLE_EQ(swordActor.y, swordY);
    EXPECT_EQ(swordActor.stateTimer, bob);
}

TEST_F(PlayerUpdateTest, TheUpperSignReadsTheSecondText) {
    PlacePlayerAtCell(1, 8);
    SettleOnFloor();
    PlayerFrame({KEY_UP});
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_STREQ(signLines[0], "　");
    EXPECT_STREQ(signLines[1], "もしやあなたは部外者ではないか？");
    EXPECT_STREQ(signLines[2], "");
}

struct MidAirSignCase {
    const char* name;
    bool jump;  // true: a real jump from the floor a frame before; else placed in the air
    double y, vy;
};

// Reading a sign asks nothing of the ground: Up pressed alone over a sign in mid-air opens it,
// and the player hangs where it is for that frame (no gravity, no move, no airborne count).
TEST_F(PlayerUpdateTest, ASignCanBeReadInMidAir) {
    SharedStateGuard guard;  // the timers and sign lines go back as they were
    const MidAirSignCase cases[] = {
        {"a frame after a jump", true, 0.0, 0.0},
        {"rising", false, 210.5, -3.25},
        {"falling", false, 212.0, 2.5},
    };
    for (const MidAirSignCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartTestStage(FIRST_STAGE);
        for (EventTimer& timer : eventTimers) timer = EventTimer{};
        std::memset(signLines, 0, sizeof signLines);
        PlacePlayerAtCell(15, 13);  // the sign's cell: x 240 to 256, y 208 to 224
        SettleOnFloor();
        ASSERT_EQ(playerActor.onGround, 1);
        if (c.jump) {
            PlayerFrame({KEY_X});
        } else {
            playerActor.y = c.y;
            playerActor.vy = c.vy;
            playerActor.onGround = 0;
            playerActor.airFrames = 3;
        }
        ASSERT_EQ(playerActor.onGround, 0);
        ASSERT_GE(playerActor.y, 208.0);  // still in the sign's cell
        double y = playerActor.y, vy = playerActor.vy;
        int airFrames = playerActor.airFrames;
        PlayerFrame({KEY_UP});
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
        EXPECT_STREQ(signLines[0], "＊危険＊");
        EXPECT_STREQ(signLines[3], "立入禁止");
        EXPECT_EQ(playerActor.y, y);
        EXPECT_EQ(playerActor.vy, vy);
        EXPECT_EQ(playerActor.onGround, 0);
        EXPECT_EQ(playerActor.airFrames, airFrames);
    }
}

struct SignRefusal {
    const char* name;
    int column;
    std::vector<int> keys;
    bool swinging;
};

void PrintTo(const SignRefusal& c, std::ostream* os) {
    *os << c.name << ": column " << c.column << ", keys " << KeyNames(c.keys)
        << (c.swinging ? ", swinging" : "");
}

class SignRefusalTest : public PlayerUpdateTest,
                        public ::testing::WithParamInterface<SignRefusal> {};

TEST_P(SignRefusalTest, DoesNotOpen) {
    const SignRefusal& c = GetParam();
    PlacePlayerAtCell(c.column, 13);
    SettleOnFloor();
    std::memset(signLines, 0, sizeof signLines);
    if (c.swinging) PlayerFrame({KEY_Z});
    PlayerFrame(c.keys);
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
    EXPECT_STREQ(signLines[0], "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignRefusalTest,
    ::testing::Values(SignRefusal{"right_held", 15, {KEY_UP, KEY_RIGHT}, false},
                      SignRefusal{"left_held", 15, {KEY_UP, KEY_LEFT}, false},
                      SignRefusal{"during_a_swing", 15, {KEY_UP}, true},
                      SignRefusal{"no_sign_here", 12, {KEY_UP}, false}),
    ByCaseName());

TEST_F(PlayerUpdateTest, UpHeldDoesNotReopenASign) {
    PlacePlayerAtCell(15, 13);
    SettleOnFloor();
    PlayerFrame({KEY_UP});
    StopEventTimer(EVENT_SIGN_OPEN);
    PlayerFrame({KEY_UP});
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
}

// One expected frame of a swing: the player's image, the sword's place relative to the player,
// and the image the sword's draw would choose.
struct SwingFrame {
    int actionTimer;
    int playerFrame;
    double swordDx, swordDy;
    int swordFrame;
};

TEST_F(PlayerUpdateTest, PlainSwingTimeline) {
    SettleOnFloor();
    for (int facing : {0, 1}) {
        SCOPED_TRACE(facing);
        playerActor.facing = facing;
        double dir = facing == 0 ? 1.0 : -1.0;
        stageState.playerActed = 0;
        const SwingFrame frames[] = {
            {2, 4, -5 * dir, -7.0, 6}, {3, 4, -5 * dir, -7.0, 6}, {4, 4, -5 * dir, -7.0, 6},
            {5, 5, 19 * dir, 0.0, 1},  {6, 5, 19 * dir, 0.0, 2},  {7, 5, 19 * dir, 0.0, 3},
            {8, 5, 19 * dir, 0.0, 4},  {0, 0, 19 * dir, 0.0, 5},
        };
        for (size_t i = 0; i < std::size(frames); ++i) {
            const SwingFrame& f = frames[i];
            // Z pressed again in the strike is ignored by the plain sword.
            PlayerFrame(i == 0 || i == 4 ? std::initializer_list<int>{KEY_Z}
                                         : std::initializer_list<int>{});
            SCOPED_TRACE(i);
            EXPECT_EQ(playerActor.actionTimer, f.actionTimer);
            EXPECT_EQ(playerActor.frame, f.playerFrame);
            EXPECT_DOUBLE_EQ(swordActor.x, playerActor.x + f.swordDx);
            EXPECT_DOUBLE_EQ(swordActor.y, playerActor.y + f.swordDy);
            EXPECT_EQ(ChooseSwordFrame(), f.swordFrame);
            EXPECT_EQ(swordActor.facing, facing);
            EXPECT_EQ(stageState.playerActed, 1);
            EXPECT_EQ(playerActor.swingQueued, 0);
        }
        EXPECT_DOUBLE_EQ(swordActor.vx, 0.0);
        EXPECT_DOUBLE_EQ(swordActor.vy, 0.0);
        // The frame after the swing the sword follows again.
        PlayerFrame();
        EXPECT_EQ(playerActor.actionTimer, 0);
        EXPECT_NE(swordActor.x, playerActor.x + 19 * dir);
    }
}

TEST_F(PlayerUpdateTest, AwakenedSwingTimelineAndQueuedFollowUp) {
    SettleOnFloor();
    playerActor.awakened = AWAKENED_VALUE;
    swordActor.kind = 1;
    playerActor.facing = 1;
    // Z pressed in the swing's first frame, released, pressed again in its third (t = 4).
    const bool zDown[] = {true, false, true, false, false, false, false};
    const SwingFrame frames[] = {
        {2, 4, 5.0, -7.0, 2},  {3, 5, -26.0, 0.0, 0}, {4, 5, -26.0, 0.0, 0}, {5, 5, -26.0, 0.0, 0},
        {6, 5, -26.0, 0.0, 0}, {7, 5, -26.0, 0.0, 0}, {0, 0, -26.0, 0.0, 0},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        PlayerFrame(zDown[i] ? std::initializer_list<int>{KEY_Z} : std::initializer_list<int>{});
        SCOPED_TRACE(i);
        const SwingFrame& f = frames[i];
        EXPECT_EQ(playerActor.actionTimer, f.actionTimer);
        EXPECT_EQ(playerActor.frame, f.playerFrame);
        EXPECT_DOUBLE_EQ(swordActor.x, playerActor.x + f.swordDx);
        EXPECT_DOUBLE_EQ(swordActor.y, playerActor.y + f.swordDy);
        EXPECT_EQ(swordActor.facing, 1);
        if (f.actionTimer >= 3) {
            int v = playerActor.swingVariant;
            EXPECT_EQ(ChooseSwordFrame(), f.actionTimer == 3 ? (v ? 5 : 3) : (v ? 6 : 4));
        } else if (f.actionTimer > 0) {
            EXPECT_EQ(ChooseSwordFrame(), f.swordFrame);
        }
        EXPECT_EQ(playerActor.swingQueued, i >= 2 ? 1 : 0);
    }
    // The queued swing starts at once in the next frame, with no frame of following between.
    double swordX = swordActor.x;
    PlayerFrame();
    EXPECT_EQ(playerActor.actionTimer, 2);
    EXPECT_EQ(playerActor.swingQueued, 0);
    EXPECT_EQ(playerActor.frame, 4);
    EXPECT_DOUBLE_EQ(swordActor.x, playerActor.x + 5.0);
    EXPECT_NE(swordActor.x, swordX);
}

TEST_F(PlayerUpdateTest, AHurtEndsTheSwingButKeepsTheQueuedOne) {
    SettleOnFloor();
    stageState.bossStage = 1;  // where a hurt is survived
    playerActor.awakened = AWAKENED_VALUE;
    PlayerFrame({KEY_Z});  // t = 2
    PlayerFrame();         // t = 3
    PlayerFrame({KEY_Z});  // t = 4, queues the next swing
    ASSERT_EQ(playerActor.swingQueued, 1);
    ASSERT_EQ(HurtPlayer(1), 0);
    EXPECT_EQ(playerActor.actionTimer, 0);
    PlayerFrame();
    EXPECT_EQ(playerActor.actionTimer, 2);  // the queued swing, from its start
    EXPECT_EQ(playerActor.swingQueued, 0);
    EXPECT_EQ(playerActor.hurtTimer, HURT_GRACE_FRAMES - 1);
}

TEST_F(PlayerUpdateTest, AwakenedSwingVariantComesFromTheGenerator) {
    SettleOnFloor();
    playerActor.awakened = AWAKENED_VALUE;
    int seen[2] = {0, 0};
    for (int swing = 0; swing < 24; ++swing) {
        PlayerFrame({KEY_Z});
        seen[playerActor.swingVariant & 1] += 1;
        for (int i = 0; i < 7; ++i) PlayerFrame();
        ASSERT_EQ(playerActor.actionTimer, 0);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(PlayerUpdateTest, ZInTheAwakenedFirstFrameOnlyDoesNotQueue) {
    SettleOnFloor();
    playerActor.awakened = AWAKENED_VALUE;
    PlayerFrame({KEY_Z});
    for (int i = 0; i < 6; ++i) PlayerFrame({KEY_Z});  // held, never pressed again
    EXPECT_EQ(playerActor.actionTimer, 0);
    EXPECT_EQ(playerActor.swingQueued, 0);
    PlayerFrame({KEY_Z});
    EXPECT_EQ(playerActor.actionTimer, 0);
}

TEST_F(PlayerUpdateTest, FacingHoldsThroughASwingWhileWalking) {
    SettleOnFloor();
    PlacePlayerAtCell(8, 13);
    PlayerFrame({KEY_Z});
    for (int i = 0; i < 2; ++i) PlayerFrame({KEY_LEFT});
    EXPECT_EQ(playerActor.actionTimer, 4);
    EXPECT_EQ(playerActor.facing, 0);
    EXPECT_DOUBLE_EQ(swordActor.x, playerActor.x - 5.0);
    EXPECT_LT(playerActor.vx, 0.0);
}

TEST_F(PlayerUpdateTest, SpinAdvancesOnlyBetweenSwings) {
    SettleOnFloor();
    double spin = swordActor.spin;
    PlayerFrame();
    EXPECT_NEAR(swordActor.spin, spin + std::numbers::pi / 18.0, 1e-12);
    spin = swordActor.spin;
    PlayerFrame({KEY_Z});
    EXPECT_DOUBLE_EQ(swordActor.spin, spin);
    for (int i = 0; i < 40; ++i) PlayerFrame();
    EXPECT_GE(swordActor.spin, 0.0);
    EXPECT_LT(swordActor.spin, 2.0 * std::numbers::pi);
}

TEST_F(PlayerUpdateTest, HurtTimerRunsDownInTheNormalState) {
    SettleOnFloor();
    playerActor.hurtTimer = 3;
    PlayerFrame();
    EXPECT_EQ(playerActor.hurtTimer, 2);
    PlayerFrame();
    PlayerFrame();
    PlayerFrame();
    EXPECT_EQ(playerActor.hurtTimer, 0);
}

TEST_F(PlayerUpdateTest, TrailShiftsBeforeTheUpdate) {
    SettleOnFloor();
    for (int i = 0; i < 3; ++i) PlayerFrame({KEY_RIGHT});
    Actor before = swordActor;
    Actor newest = swordTrail[0];
    PlayerFrame({KEY_RIGHT});
    EXPECT_DOUBLE_EQ(swordTrail[0].x, before.x);
    EXPECT_DOUBLE_EQ(swordTrail[0].y, before.y);
    EXPECT_EQ(swordTrail[0].stateTimer, before.stateTimer);
    EXPECT_DOUBLE_EQ(swordTrail[1].x, newest.x);
    EXPECT_NE(swordActor.x, before.x);
}

class TrapTest : public ::testing::Test {
   protected:
    void SetUp() override {
        StartTestStage(TRAP_STAGE);
        SettleOnFloor();
    }
};

TEST_F(TrapTest, WalkingIntoAVisibleTrapKills) {
    PlayerFrame({KEY_LEFT});
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);  // box's left at 33: not deep enough yet
    PlayerFrame({KEY_LEFT});
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(playerActor.frame, 7);
    EXPECT_EQ(playerActor.stateTimer, 0);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 1);
    EXPECT_EQ(gameState.shakeAmplitude, KILL_SHAKE);
    EXPECT_EQ(cellGrid[13][1], CELL_TRAP);
    EXPECT_EQ(puffPool.liveCount, 43);  // one kill only: the loop stopped after it
}

TEST_F(TrapTest, WalkingIntoAHiddenTrapRevealsItAndKills) {
    ASSERT_EQ(cellGrid[13][18], CELL_HIDDEN_TRAP);
    int frames = 0;
    while (playerActor.state == PLAYER_NORMAL && frames < 200) {
        PlayerFrame({KEY_RIGHT});
        ++frames;
    }
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(cellGrid[13][18], CELL_TRAP);
    // The box's right side had to reach more than a pixel into the cell (x > 288 + 1 - 4).
    EXPECT_GT(playerActor.x + 4.0, 289.0);
    EXPECT_LT(playerActor.x + 4.0 - 3.0, 289.0 + 1e-9);
}

TEST_F(TrapTest, APlayerFrozenByAKillTouchesNoCells) {
    PlayerFrame({KEY_LEFT});
    PlayerFrame({KEY_LEFT});
    ASSERT_EQ(playerActor.state, PLAYER_HIT);
    int puffs = puffPool.liveCount;
    for (int i = 0; i < 10; ++i) PlayerFrame({KEY_LEFT});
    EXPECT_EQ(puffPool.liveCount, puffs);  // no second kill
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
}

TEST_F(PlayerUpdateTest, TouchesStopOnceATrapHasKilled) {
    // The box straddles rows 12 and 13; the row above is touched first.
    cellGrid[12][2] = CELL_TRAP;
    cellGrid[13][2] = CELL_HIDDEN_TRAP;
    playerActor.y = 208.0;
    PlayerFrame();
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(cellGrid[13][2], CELL_HIDDEN_TRAP);  // never touched, so still hidden
    EXPECT_EQ(puffPool.liveCount, 43);
}

}  // namespace
