// The sword between swings: its follow speed and snap, the kept heading along the axes, the
// bob, the awakened lift, the orbit of the clear pose, and the image chosen from the swing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/kinds.h"
#include "actors/sword.h"
#include "player_test_support.h"
#include "tests/support/case_names.h"

namespace {

// The player's position in every fixture test; the unbobbed hover point sits SWORD_HOVER_HEIGHT
// above PY.
constexpr double PX = 100.0;
constexpr double PY = 150.0;

class SwordMotionTest : public ::testing::Test {
   protected:
    void SetUp() override {
        StartTestStage(0);
        playerActor.x = PX;
        playerActor.y = PY;
        // The next motion call makes the bob counter 6, where the bob is 0.
        swordActor.stateTimer = 5;
    }

    // The sword at distance d from the unbobbed hover point, along a diagonal (3:4).
    void PlaceSwordAway(double d) {
        // 0.6 and 0.8 form a unit vector, so d = 10 puts the sword 6 px right of and 8 px below
        // the point, exactly 10 px away; a negative d puts it up and to the left instead.
        swordActor.x = PX + d * 0.6;
        swordActor.y = PY - SWORD_HOVER_HEIGHT + d * 0.8;
    }
};

// One follow step: the sword's distance from the hover point and the step length expected at that
// distance.
struct FollowCase {
    double distance;
    double speed;
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.distance << " px away: speed " << c.speed;
}

class FollowSpeedTest : public SwordMotionTest, public ::testing::WithParamInterface<FollowCase> {};

// The sword lies along (0.6, 0.8) from the point, so a step of length speed moves it by -0.6 ×
// speed in x and -0.8 × speed in y, and its heading becomes atan2(-0.8, -0.6).
TEST_P(FollowSpeedTest, StepsTowardsTheHoverPoint) {
    PlaceSwordAway(GetParam().distance);
    double x = swordActor.x, y = swordActor.y;
    SwordFollow();
    // For 27 px the speed is 2.5 + 0.3 × (27 - 17) = 5.5; for 38 px it is 2.5 + 0.3 × 21 = 8.8.
    double speed = GetParam().speed;
    EXPECT_NEAR(std::hypot(swordActor.vx, swordActor.vy), speed, 1e-9);
    EXPECT_NEAR(swordActor.x, x - 0.6 * speed, 1e-9);
    EXPECT_NEAR(swordActor.y, y - 0.8 * speed, 1e-9);
    EXPECT_NEAR(swordActor.angle, std::atan2(-0.8, -0.6), 1e-9);
}

// 2.5 up to 17 px, then 0.3 more per pixel, capped at 9.0 from about 38.7 px.
INSTANTIATE_TEST_SUITE_P(Distances, FollowSpeedTest,
                         ::testing::Values(FollowCase{2.5, 2.5}, FollowCase{10.0, 2.5},
                                           FollowCase{17.0, 2.5}, FollowCase{27.0, 5.5},
                                           FollowCase{38.0, 8.8}, FollowCase{40.0, 9.0},
                                           FollowCase{200.0, 9.0}),
                         [](const ::testing::TestParamInfo<FollowCase>& info) {
                             // The distance goes through a stream, so 2.5 prints as "2.5" and
                             // 200.0 as "200", then through TestNameOf, since gtest names take
                             // only letters, digits and underscores.
                             std::ostringstream distance;
                             distance << info.param.distance;
                             return TestNameOf(distance.str()) + "_px";
                         });

// 2.4 px is under the 2.5 px least step, so the sword lands on the point instead of stepping; the
// nonzero vx and vy set first show that the snap also clears the velocity.
TEST_F(SwordMotionTest, CloserThanOneStepSnapsOntoThePoint) {
    PlaceSwordAway(2.4);
    swordActor.vx = 1.0;
    swordActor.vy = -1.0;
    SwordFollow();
    EXPECT_DOUBLE_EQ(swordActor.x, PX);
    EXPECT_DOUBLE_EQ(swordActor.y, PY - SWORD_HOVER_HEIGHT);
    EXPECT_DOUBLE_EQ(swordActor.vx, 0.0);
    EXPECT_DOUBLE_EQ(swordActor.vy, 0.0);
}

// A sword exactly on the horizontal or vertical line through the hover point, 10 px off it.
struct AxisCase {
    const char* name;
    double offsetX, offsetY;  // sword relative to the hover point
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name << ": " << c.offsetX << ", " << c.offsetY << " from the hover point";
}

class AxisTest : public SwordMotionTest, public ::testing::WithParamInterface<AxisCase> {};

// On an axis the heading is not recomputed: the sword keeps angle 0.5 and steps 2.5 px, the speed
// for 10 px, along that heading rather than towards the point.
TEST_P(AxisTest, StraightAlongAnAxisTheOldHeadingStays) {
    swordActor.x = PX + GetParam().offsetX;
    swordActor.y = PY - SWORD_HOVER_HEIGHT + GetParam().offsetY;
    // 0.5 rad matches none of the four axis directions, so any recomputed heading would show.
    swordActor.angle = 0.5;
    double x = swordActor.x, y = swordActor.y;
    SwordFollow();
    EXPECT_DOUBLE_EQ(swordActor.angle, 0.5);
    EXPECT_NEAR(swordActor.x, x + std::cos(0.5) * 2.5, 1e-12);
    EXPECT_NEAR(swordActor.y, y + std::sin(0.5) * 2.5, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AxisTest,
                         ::testing::Values(AxisCase{"below", 0.0, 10.0},
                                           AxisCase{"above", 0.0, -10.0},
                                           AxisCase{"left", -10.0, 0.0},
                                           AxisCase{"right", 10.0, 0.0}),
                         ByCaseName());

// From counter 0 the first call makes it 1; the sword starts 3 px above the point, and each
// frame's move stays inside snap reach, so every recorded offset is the bob itself.
TEST_F(SwordMotionTest, BobRisesAndFallsOverTwentySixFrames) {
    swordActor.stateTimer = 0;
    swordActor.x = PX;
    swordActor.y = PY - SWORD_HOVER_HEIGHT - 3.0;
    std::vector<double> offsets;
    for (int i = 0; i < 27; ++i) {
        SwordFollow();
        offsets.push_back(swordActor.y - (PY - SWORD_HOVER_HEIGHT));
        EXPECT_DOUBLE_EQ(swordActor.x, PX);
    }
    // Offset 0 at the 6th and 19th frames, +3 at the 12th and 13th, -3 at the 25th and 26th, and
    // the 27th repeats the 1st: a period of 26 frames, whose 6th frame matches SetUp's counter of
    // 6.
    const double expected[] = {-2.85, -2.55, -2.10, -1.50, -0.75, 0.0,   0.75, 1.50, 2.10,
                               2.55,  2.85,  3.00,  3.00,  2.85,  2.55,  2.10, 1.50, 0.75,
                               0.0,   -0.75, -1.50, -2.10, -2.55, -2.85, -3.0, -3.0, -2.85};
    for (int i = 0; i < 27; ++i) EXPECT_NEAR(offsets[i], expected[i], 1e-9) << i;
}

// The awakened sword's point is 30 px above the player; starting 1 px below it, inside snap reach,
// one call shows that height exactly with the bob at 0.
TEST_F(SwordMotionTest, TheAwakenedSwordHoversEighteenHigher) {
    swordActor.kind = SWORD_AWAKENED;
    swordActor.x = PX;
    swordActor.y = PY - 30.0 + 1.0;
    SwordFollow();
    EXPECT_DOUBLE_EQ(swordActor.y, PY - 30.0);
}

// From d = -30 the sword moves right, which in orbit would set facing to 0; follow must leave it
// at 1.
TEST_F(SwordMotionTest, FollowLeavesFacingAlone) {
    swordActor.facing = 1;
    PlaceSwordAway(-30.0);
    SwordFollow();
    EXPECT_EQ(swordActor.facing, 1);
}

// The push towards the point is sqrt(distance) × 0.05; at 100 px that would be 0.5, yet the
// expected length is 0.3, so the push is held at 0.3. Velocities start at 0 so they equal the push
// alone.
TEST_F(SwordMotionTest, OrbitAcceleratesByTheRootOfTheDistance) {
    PlaceSwordAway(16.0);
    swordActor.vx = 0.0;
    swordActor.vy = 0.0;
    SwordOrbit();
    // sqrt(16) x 0.05 = 0.2 towards the point.
    EXPECT_NEAR(swordActor.vx, -0.6 * 0.2, 1e-12);
    EXPECT_NEAR(swordActor.vy, -0.8 * 0.2, 1e-12);

    PlaceSwordAway(100.0);
    swordActor.vx = 0.0;
    swordActor.vy = 0.0;
    SwordOrbit();
    EXPECT_NEAR(std::hypot(swordActor.vx, swordActor.vy), 0.3, 1e-12);
}

// The push (0.3 along (-0.6, -0.8)) makes vx 8.82 and vy -9.24; each is clamped to ±6 on its own,
// so the velocity's length can reach about 8.49.
TEST_F(SwordMotionTest, OrbitClampsEachComponentAtSix) {
    PlaceSwordAway(50.0);
    swordActor.vx = 9.0;
    swordActor.vy = -9.0;
    SwordOrbit();
    EXPECT_DOUBLE_EQ(swordActor.vx, 6.0);
    EXPECT_DOUBLE_EQ(swordActor.vy, -6.0);
}

// Positive vx sets facing 0 and negative sets 1, but not while the sword is within 2 px of the
// point's x; vx is set again before each call because every call adds the push to it.
TEST_F(SwordMotionTest, OrbitFacesByItsVelocityOnlyAwayFromTheVertical) {
    swordActor.x = PX + 1.5;  // within 2 px of the hover point's x
    swordActor.y = PY - 40.0;
    swordActor.vx = 3.0;
    swordActor.facing = 1;
    SwordOrbit();
    EXPECT_EQ(swordActor.facing, 1);
    swordActor.x = PX + 20.0;
    swordActor.vx = 3.0;
    SwordOrbit();
    EXPECT_EQ(swordActor.facing, 0);
    swordActor.vx = -3.0;
    SwordOrbit();
    EXPECT_EQ(swordActor.facing, 1);
}

// Released at rest 30 px out, the sword comes within 10 px during its first 40 frames, later
// swings out beyond 10 px again, and never gets 200 px away.
TEST_F(SwordMotionTest, OrbitOvershootsAndKeepsCircling) {
    PlaceSwordAway(30.0);
    swordActor.vx = 0.0;
    swordActor.vy = 0.0;
    double nearest = 1e9, farthestAfter = 0.0;
    for (int i = 0; i < 200; ++i) {
        SwordOrbit();
        double d = std::hypot(swordActor.x - PX, swordActor.y - (PY - SWORD_HOVER_HEIGHT));
        if (i < 40) nearest = std::min(nearest, d);
        if (i >= 40) farthestAfter = std::max(farthestAfter, d);
        EXPECT_LT(d, 200.0);
    }
    EXPECT_LT(nearest, 10.0);
    EXPECT_GT(farthestAfter, 10.0);  // no snap, no damping
}

// The player's awakened value, action timer and swing variant, and the sword image expected for
// them.
struct FrameCase {
    int awakened;
    int actionTimer;
    int variant;
    int frame;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << "awakened " << c.awakened << ", action timer " << c.actionTimer << ", variant "
        << c.variant << ": sword image " << c.frame;
}

class SwordFrameTest : public SwordMotionTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SwordFrameTest, ChosenFromTheSwing) {
    playerActor.awakened = GetParam().awakened;
    playerActor.actionTimer = GetParam().actionTimer;
    playerActor.swingVariant = GetParam().variant;
    // ChooseSwordFrame takes no arguments, so it reads the player fields set just above.
    EXPECT_EQ(ChooseSwordFrame(), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Table, SwordFrameTest,
                         ::testing::Values(FrameCase{0, 0, 1, 5}, FrameCase{0, 1, 0, 6},
                                           FrameCase{0, 4, 0, 6}, FrameCase{0, 5, 1, 1},
                                           FrameCase{0, 8, 0, 4}, FrameCase{-3, 6, 0, 2},
                                           FrameCase{100, 0, 1, 0}, FrameCase{100, 1, 0, 2},
                                           FrameCase{100, 2, 1, 2}, FrameCase{100, 3, 0, 3},
                                           FrameCase{100, 3, 1, 5}, FrameCase{100, 4, 0, 4},
                                           FrameCase{100, 8, 1, 6}, FrameCase{1, 7, 1, 6}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // For {100, 3, 1, 5} the name is "awakened" + TestNameOf("100") +
                             // "_timer3_variant1"; only awakened needs TestNameOf, since -3
                             // carries a minus sign. The expected frame is not in the name, so
                             // every case's inputs must differ.
                             const FrameCase& c = info.param;
                             return "awakened" + TestNameOf(std::to_string(c.awakened)) + "_timer" +
                                    std::to_string(c.actionTimer) + "_variant" +
                                    std::to_string(c.variant);
                         });

TEST_F(SwordMotionTest, FollowOfAWalkingPlayerSettlesWithinReach) {
    // Behind a player walking at 3.0 the sword settles where its follow speed is 3.0, that is
    // 17 + 0.5 / 0.3 px behind before its step and 3.0 less after it; once the player stops it
    // snaps onto the bobbing point every frame.
    StartTestStage(0);
    SettleOnFloor();
    for (int i = 0; i < 30; ++i) PlayerFrame({KEY_RIGHT});
    double lag = std::hypot(swordActor.x - playerActor.x, swordActor.y - (playerActor.y - 12.0));
    // 17 + 0.5 / 0.3 ≈ 18.67 px, where 2.5 + 0.3 × 1.67 = 3.0, less the 3.0 step, gives about
    // 15.67 px, allowing 1 px either way.
    EXPECT_NEAR(lag, 17.0 + 0.5 / 0.3 - 3.0, 1.0);
    for (int i = 0; i < 30; ++i) PlayerFrame();
    EXPECT_DOUBLE_EQ(swordActor.x, playerActor.x);
    // The bob moves the point up to 3 px either way, so only x is exact; vx of 0 shows that the
    // snap cleared the velocity.
    EXPECT_NEAR(swordActor.y, playerActor.y - 12.0, 3.0 + 1e-9);
    EXPECT_DOUBLE_EQ(swordActor.vx, 0.0);
}

}  // namespace
