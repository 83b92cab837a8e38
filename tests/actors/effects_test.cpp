// Effects: glow motion, speed decay, lifetime and fade; puff animation and its 13 updates;
// debris gravity and removal below y 256; spawners on full pools.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "actors/effects.h"
#include "shell/assets.h"
#include "tests/stage/world_fixture.h"

namespace {

// Speed is multiplied by 0.96 before each move, so x advances by 9.6, then 9.216, then 8.84736,
// giving the three expected positions; an angle of 0 keeps y at 50.
TEST(Glow, SpeedDecaysAndItMovesAlongItsAngle) {
    ClearWorldForTest();
    SpawnGlow(100.0, 50.0, 10.0, 0.0, 12.0);
    Actor* g = glowPool.Head();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->animCounter, 0);
    EXPECT_DOUBLE_EQ(g->vx, 10.0);
    const double expectedX[] = {109.6, 118.816, 127.66336};
    for (double x : expectedX) {
        UpdateGlows();
        EXPECT_NEAR(g->x, x, 1e-9);
        EXPECT_EQ(g->vy, 0.0);
        EXPECT_EQ(g->y, 50.0);
    }
    EXPECT_NEAR(g->speed, 10.0 * 0.96 * 0.96 * 0.96, 1e-12);
}

TEST(Glow, DiagonalVelocityFollowsTheAngle) {
    ClearWorldForTest();
    // An angle of pi/2 puts the whole speed into vy, and one update moves y by 2 × 0.96 = 1.92, so
    // the vertical step also uses the decayed speed.
    SpawnGlow(0.0, 0.0, 2.0, std::numbers::pi / 2, 10.0);
    Actor* g = glowPool.Head();
    EXPECT_NEAR(g->vx, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(g->vy, 2.0);
    UpdateGlows();
    EXPECT_NEAR(g->y, 1.92, 1e-12);
}

// Starting at x 310 with speed 8, the glow passes 320 well before its 31st update and is still
// live, so only its age removes it. The 32nd update frees it and empties the pool.
TEST(Glow, LivesExactly32UpdatesAndLeavesTheScreenFreely) {
    ClearWorldForTest();
    SpawnGlow(310.0, 10.0, 8.0, 0.0, 10.0);
    for (int i = 1; i < 32; ++i) {
        UpdateGlows();
        ASSERT_EQ(glowPool.liveCount, 1) << "update " << i;
    }
    EXPECT_GT(glowPool.Head()->x, 320.0);
    UpdateGlows();
    EXPECT_EQ(glowPool.liveCount, 0);
    EXPECT_EQ(glowPool.Head(), nullptr);
}

TEST(Glow, RandomGlowsStayInTheirRanges) {
    ClearWorldForTest();
    // All 200 glows share the spawn point, so only speed, angle and size vary; type 0 marks them
    // as burst glows.
    SpawnGlowBurst(40.0, 60.0, 200);
    int n = 0;
    for (Actor* g = glowPool.Head(); g != nullptr; g = g->next, ++n) {
        EXPECT_GE(g->speed, 1.0);
        EXPECT_LE(g->speed, 8.0);
        EXPECT_GE(g->angle, 0.0);
        EXPECT_LE(g->angle, 2 * std::numbers::pi);
        EXPECT_GE(g->glowSize, 10.0);
        EXPECT_LE(g->glowSize, 13.0);
        EXPECT_EQ(g->x, 40.0);
        EXPECT_EQ(g->type, 0);
    }
    EXPECT_EQ(n, 200);
}

TEST(Glow, RandomGlowDrawsSpeedThenAngleThenSize) {
    ClearWorldForTest();
    // Reseeding with the same value replays the same draws. This shows SpawnRandomGlow uses
    // exactly three draws, in the order speed, angle, size. With r in [0, 1), r × 7 + 1 gives a
    // speed from 1 up to 8.
    SfmtSeed(99);
    double r1 = RandomUnit();
    double r2 = RandomUnit();
    double r3 = RandomUnit();
    SfmtSeed(99);
    SpawnRandomGlow(5.0, 6.0);
    const Actor* g = glowPool.Head();
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(g->speed, r1 * 7.0 + 1.0);
    EXPECT_DOUBLE_EQ(g->angle, r2 * 2.0 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(g->glowSize, r3 * 3.0 + 10.0);
    EXPECT_DOUBLE_EQ(g->vx, std::cos(g->angle) * g->speed);
}

TEST(Glow, BurstOfZeroMakesNothingAndAFullPoolDropsTheRest) {
    ClearWorldForTest();
    // A count of zero or below spawns nothing. Of 600 requests, only 512 fit, and further spawns
    // on the full pool are silently dropped.
    SpawnGlowBurst(0, 0, 0);
    SpawnGlowBurst(0, 0, -4);
    EXPECT_EQ(glowPool.liveCount, 0);
    SpawnGlowBurst(0, 0, 600);
    EXPECT_EQ(glowPool.liveCount, 512);
    SpawnGlow(1, 1, 1, 1, 1);
    EXPECT_EQ(glowPool.liveCount, 512);
}

TEST(Puff, AnimatesThroughFiveImagesAndGoesOnUpdate13) {
    ClearWorldForTest();
    SpawnPuff(10.0, 20.0, 0.0, 3.0);
    Actor* p = puffPool.Head();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, TYPE_EFFECT);
    EXPECT_EQ(p->drawBox.w, 32);
    EXPECT_EQ(p->drawBox.x, -16);
    // Five images spread over twelve live updates. The 13th update still moves the puff, to 10 +
    // 13 × 3 = 49, before freeing it.
    const int frames[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4};
    for (int i = 0; i < 12; ++i) {
        UpdatePuffsAndDebris();
        ASSERT_EQ(puffPool.liveCount, 1);
        EXPECT_EQ(p->frame, frames[i]) << "update " << i + 1;
        EXPECT_DOUBLE_EQ(p->x, 10.0 + 3.0 * (i + 1));
    }
    UpdatePuffsAndDebris();
    EXPECT_EQ(p->alive, 0);
    EXPECT_DOUBLE_EQ(p->x, 49.0);
    EXPECT_EQ(puffPool.liveCount, 0);
}

TEST(Puff, AngleComesBeforeSpeed) {
    ClearWorldForTest();
    SpawnPuff(0.0, 0.0, std::numbers::pi / 2, 4.0);
    EXPECT_NEAR(puffPool.Head()->vx, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(puffPool.Head()->vy, 4.0);
}

TEST(Debris, RisesFallsAndGoesOnlyBelow256) {
    ClearWorldForTest();
    // Frame 3 is the image index, and drawBox width 16 is half the puff's 32.
    SpawnDebris(50.0, 100.0, -std::numbers::pi / 2, 4.0, 3);
    Actor* d = debrisPool.Head();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, TYPE_EFFECT);
    EXPECT_EQ(d->frame, 3);
    EXPECT_EQ(d->drawBox.w, 16);
    d->vx = 0.0;  // exactly straight up, free of the angle's rounding
    d->vy = -4.0;
    // These numbers fit gravity of 0.1 added to vy after each move. After 40 updates, y = 100 −
    // 160 + 0.1 × 780 = 18.
    for (int i = 0; i < 40; ++i) UpdatePuffsAndDebris();
    EXPECT_NEAR(d->y, 18.0, 1e-9);
    int updates = 40;
    // The 500 cap ends the loop if removal never happens. Update 109 leaves y at 252.6 and update
    // 110 reaches 259.5, the first y past 256.
    while (debrisPool.liveCount == 1 && updates < 500) {
        UpdatePuffsAndDebris();
        ++updates;
    }
    EXPECT_EQ(updates, 110);
    EXPECT_NEAR(d->y, 259.5, 1e-9);
}

TEST(Debris, FlyingOffTheSideLivesOn) {
    ClearWorldForTest();
    SpawnDebris(0.0, 10.0, std::numbers::pi, 10.0, 0);
    Actor* d = debrisPool.Head();
    // After 100 updates y is about −2495 and x is −1000, yet the debris stays live: neither height
    // above the screen nor leaving the side removes it.
    d->vy = -30.0;  // far above the screen for a long while
    for (int i = 0; i < 100; ++i) UpdatePuffsAndDebris();
    EXPECT_LT(d->x, -900.0);
    EXPECT_EQ(debrisPool.liveCount, 1);
}

TEST(Debris, ImageIsTakenModuloEight) {
    ClearWorldForTest();
    // An image of 13 becomes frame 13 mod 8 = 5.
    const int images[][2] = {{0, 0}, {7, 7}, {8, 0}, {13, 5}, {15, 7}};
    for (const auto& c : images) {
        SpawnDebris(0, 0, 0, 0, c[0]);
        EXPECT_EQ(debrisPool.Head()->frame, c[1]) << c[0];
    }
}

TEST(Effects, FullPuffAndDebrisPoolsSpawnNothing) {
    ClearWorldForTest();
    // Each pool holds 512 actors, and extra requests spawn nothing.
    for (int i = 0; i < 600; ++i) {
        SpawnPuff(0, 0, 0, 0);
        SpawnDebris(0, 0, 0, 0, 1);
    }
    EXPECT_EQ(puffPool.liveCount, 512);
    EXPECT_EQ(debrisPool.liveCount, 512);
}

}  // namespace
