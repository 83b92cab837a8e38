// Point probes and the swept moves: steps split at 15 pixels, snapping only forward, the screen
// edges as solid, landing, the head bump, and the kinds that bounce or stop on their own.
#include <gtest/gtest.h>

#include "actors/kinds.h"
#include "actors/player.h"
#include "shell/sound_effects.h"
#include "stage/movement.h"
#include "tests/stage/world_fixture.h"

namespace {

// A player-shaped actor (box -4,-4,8,12) whose box's bottom edge is at the given y.
Actor PlayerWithBottomAt(double x, double bottom) {
    Actor a = playerActor;
    a.x = x;
    a.y = bottom - 8.0;
    return a;
}

struct ProbeCase {
    double x, y;
    int hit;
    double cellX, cellY;
};

TEST(ProbeSolid, SolidCellsAndOffScreenPointsHit) {
    ClearWorldForTest();
    SetGridForTest({"##t m", "", "    %CG"});
    const ProbeCase cases[] = {
        {320.0, 10.0, 1, 320.0, 240.0}, {16.0, 0.0, 1, 16.0, 0.0},
        {-0.5, 10.0, 1, 320.0, 240.0},  {10.0, 240.0, 1, 320.0, 240.0},
        {15.999, 15.999, 1, 0.0, 0.0},  {64.0, 32.0, 1, 64.0, 32.0},
        {80.0, 40.0, 1, 80.0, 32.0},    {96.0, 47.9, 1, 96.0, 32.0},
        {32.0, 0.0, 0, -1.0, -1.0},   // trap
        {64.0, 0.0, 0, -1.0, -1.0},   // sign
        {50.0, 20.0, 0, -1.0, -1.0},  // empty
    };
    for (const ProbeCase& c : cases) {
        ProbeResult r{7, -1.0, -1.0};
        EXPECT_EQ(ProbeSolid(c.x, c.y, &r), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(r.hit, c.hit);
        EXPECT_EQ(r.cellX, c.cellX);
        EXPECT_EQ(r.cellY, c.cellY);
        EXPECT_EQ(ProbeSolid(c.x, c.y, nullptr), c.hit);
    }
}

TEST(MoveVertical, ZeroChangesNothing) {
    ClearWorldForTest();
    Actor a = PlayerWithBottomAt(100.0, 100.0);
    for (int ground = 0; ground <= 1; ++ground) {
        a.onGround = ground;
        MoveVertical(&a, 0.0);
        EXPECT_EQ(a.onGround, ground);
        EXPECT_EQ(a.y, 92.0);
    }
}

TEST(MoveVertical, OpenSpaceCoversTheWholeDistanceAndLeavesTheGround) {
    ClearWorldForTest();
    Actor a = PlayerWithBottomAt(100.0, 100.0);
    a.onGround = 1;
    MoveVertical(&a, 20.0);
    EXPECT_EQ(a.y, 112.0);
    EXPECT_EQ(a.onGround, 0);
    MoveVertical(&a, -37.5);
    EXPECT_EQ(a.y, 74.5);
}

TEST(MoveVertical, LongMoveIsSplitIntoStepsOf15) {
    // A floor at rows 7 ([112, 128)): from a bottom at 110 a single 20-pixel probe would land in
    // row 8 and miss it; the first 15-pixel step finds it.
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "", "", "####################"});
    Actor a = PlayerWithBottomAt(100.0, 110.0);
    MoveVertical(&a, 20.0);
    EXPECT_EQ(a.y + 8.0, 112.0);
    EXPECT_EQ(a.onGround, 1);
}

TEST(MoveVertical, LandsFlushOnTheFloor) {
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "", "", "####################"});
    Actor a = PlayerWithBottomAt(100.0, 110.0);
    a.vy = 3.0;
    a.flyMode = FLY_FLYING;
    MoveVertical(&a, 3.0);
    EXPECT_EQ(a.y + 8.0, 112.0);
    EXPECT_EQ(a.vy, 0.0);
    EXPECT_EQ(a.onGround, 1);
    EXPECT_EQ(a.flyMode, FLY_NONE);
    // Standing flush, the next fall lands again at once.
    a.onGround = 0;
    a.vy = 0.7;
    MoveVertical(&a, 0.7);
    EXPECT_EQ(a.y + 8.0, 112.0);
    EXPECT_EQ(a.onGround, 1);
}

TEST(MoveVertical, SnapsOnlyForward) {
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "", "", "####################"});
    // Already 2 pixels into the floor: the contact applies, the actor is not pulled back up.
    Actor a = PlayerWithBottomAt(100.0, 114.0);
    a.vy = 1.0;
    MoveVertical(&a, 1.0);
    EXPECT_EQ(a.y + 8.0, 114.0);
    EXPECT_EQ(a.onGround, 1);
    EXPECT_EQ(a.vy, 0.0);
}

TEST(MoveVertical, ScreenBottomIsAFloorAndTheTopStopsShort) {
    ClearWorldForTest();
    Actor a = PlayerWithBottomAt(100.0, 236.0);
    MoveVertical(&a, 10.0);
    EXPECT_EQ(a.y + 8.0, 240.0);
    EXPECT_EQ(a.onGround, 1);
    // Top at 2, rising 5: the step would leave the screen, so the actor stays put.
    Actor b = PlayerWithBottomAt(100.0, 14.0);
    b.vy = -2.0;
    MoveVertical(&b, -5.0);
    EXPECT_EQ(b.y - 4.0, 2.0);
    EXPECT_EQ(b.vy, 0.0);
}

TEST(MoveHorizontal, WallsAndScreenEdgesStopTheMove) {
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "#    #"});
    struct Case {
        double x, dx, expectedX;
    };
    // Box -4..+4 around x, at row 5 (y 88).
    const Case cases[] = {
        {30.0, -20.0, 20.0},   // left wall at column 0: left side on x 16
        {70.0, 20.0, 76.0},    // right wall at column 5: right side on x 80
        {314.0, 3.0, 316.0},   // right screen edge: right side on x 320
        {6.0, -3.0, 6.0},      // left screen edge crossed by the step: stays
        {100.0, 40.0, 140.0},  // open: 15 + 15 + 10
    };
    for (const Case& c : cases) {
        Actor a = PlayerWithBottomAt(c.x, 96.0);
        a.vx = c.dx;
        a.onGround = 1;
        MoveHorizontal(&a, c.dx);
        EXPECT_EQ(a.x, c.expectedX) << c.x << " by " << c.dx;
        EXPECT_EQ(a.vx, c.expectedX == c.x + c.dx ? c.dx : 0.0);
        EXPECT_EQ(a.onGround, 1);
        a.onGround = 0;
        MoveHorizontal(&a, 1.0);
        EXPECT_EQ(a.onGround, 0);
    }
}

TEST(MoveHorizontal, CornerProbesCatchAWallBesideTheFeet) {
    // Only the cell beside the box's bottom corner is solid; the centre probe misses it.
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "", "      #"});
    Actor a = PlayerWithBottomAt(90.0, 100.0);  // rows 5 and 6 (y 88..100)
    MoveHorizontal(&a, 10.0);
    EXPECT_EQ(a.x, 92.0);
}

using HeadBump = WorldKitTest;

TEST_F(HeadBump, FastRisingPlayerGetsGlowPuffAndSound) {
    SetGridForTest({"", "", "", "####################"});
    struct Case {
        double vy;
        int awakened;
        bool effects;
    };
    const Case cases[] = {{-5.0, 0, true}, {-3.0, 0, false}, {-5.0, 100, false}};
    for (const Case& c : cases) {
        ResetActorPools();
        int sounds = SoundStarts(SE_HEAD_BUMP);
        playerActor.x = 100.0;
        playerActor.y = 70.0;  // top at 66, ceiling face at 64
        playerActor.vy = c.vy;
        playerActor.awakened = c.awakened;
        MoveVertical(&playerActor, c.vy);
        EXPECT_EQ(playerActor.y, 68.0);
        EXPECT_EQ(playerActor.vy, 0.0);
        EXPECT_EQ(glowPool.liveCount, c.effects ? 1 : 0);
        EXPECT_EQ(puffPool.liveCount, c.effects ? 1 : 0);
        EXPECT_EQ(SoundStarts(SE_HEAD_BUMP), sounds + (c.effects ? 1 : 0));
        if (c.effects) {
            EXPECT_EQ(puffPool.Head()->y, 64.0);
            EXPECT_EQ(puffPool.Head()->vx, 0.0);
            EXPECT_EQ(puffPool.Head()->vy, 0.0);
            EXPECT_EQ(glowPool.Head()->y, 64.0);
        }
    }
}

TEST(HeadBumpRule, HostilesNeverBump) {
    ClearWorldForTest();
    SetGridForTest({"", "", "", "####################"});
    Actor a = Actor{};
    a.type = TYPE_HOSTILE;
    a.kind = HOSTILE_HOPPER;
    a.hitBox = objectHitBox;
    a.x = 100.0;
    a.y = 72.0;
    a.vy = -7.0;
    MoveVertical(&a, -7.0);
    EXPECT_EQ(a.y, 71.0);
    EXPECT_EQ(a.vy, 0.0);
    EXPECT_EQ(glowPool.liveCount, 0);
}

struct BounceCase {
    int kind;
    double vx, vy;
    bool vertical;  // move along y, else along x
    double vxAfter, vyAfter;
    int onGroundAfter;
};

TEST(KindContacts, BouncersChargersAndThrownKeepTheirOwnRules) {
    const BounceCase cases[] = {
        {HOSTILE_BOUNCER_HORIZONTAL, -5.0, 0.0, false, 5.0, 0.0, 0},
        {HOSTILE_BOUNCER_VERTICAL, 0.0, 5.0, true, 0.0, -5.0, 0},
        {HOSTILE_BOUNCER_VERTICAL, 0.0, -5.0, true, 0.0, 5.0, 0},
        {HOSTILE_BOUNCER_DIAGONAL, 2.0, 2.0, true, 2.0, -2.0, 0},
        {HOSTILE_CHARGER, 5.0, -4.0, false, -5.0, -4.0, 0},
        {HOSTILE_CHARGER, 5.0, 4.0, true, 5.0, 0.0, 1},
        {HOSTILE_THROWN, 3.0, 4.0, true, 0.0, 0.0, 0},
        {HOSTILE_THROWN, 3.0, -4.0, true, 3.0, 0.0, 0},
        {HOSTILE_THROWN, -4.0, 1.0, false, 4.0, 1.0, 0},
        {HOSTILE_HOPPER, 4.0, -7.0, false, 0.0, -7.0, 0},
        {HOSTILE_HOPPER, 2.0, 4.0, true, 2.0, 0.0, 1},
    };
    for (const BounceCase& c : cases) {
        ClearWorldForTest();
        // Walls around cell (5, 5); the object stands in it, 3 pixels from the sides, 1 from
        // the ceiling and the floor.
        SetGridForTest({"", "", "", "", "     #", "    # #", "     #"});
        Actor a = Actor{};
        a.type = TYPE_HOSTILE;
        a.kind = c.kind;
        a.hitBox = objectHitBox;  // 10 x 14
        a.x = 88.0;
        a.y = 88.0;
        a.vx = c.vx;
        a.vy = c.vy;
        if (c.vertical) {
            MoveVertical(&a, c.vy);
        } else {
            MoveHorizontal(&a, c.vx);
        }
        EXPECT_EQ(a.vx, c.vxAfter) << "kind " << c.kind;
        EXPECT_EQ(a.vy, c.vyAfter) << "kind " << c.kind;
        EXPECT_EQ(a.onGround, c.onGroundAfter) << "kind " << c.kind;
    }
}

TEST(KindContacts, ItemsUseTheOrdinaryRules) {
    ClearWorldForTest();
    SetGridForTest({"", "", "", "", "", "", "", "####################"});
    Actor a = Actor{};
    a.type = TYPE_ITEM;
    a.kind = HOSTILE_BOUNCER_VERTICAL;  // same number, but an item
    a.hitBox = objectHitBox;
    a.x = 100.0;
    a.y = 103.0;  // bottom at 110
    a.vy = 3.0;
    MoveVertical(&a, 3.0);
    EXPECT_EQ(a.vy, 0.0);
    EXPECT_EQ(a.onGround, 1);
    EXPECT_EQ(a.y, 105.0);
}

}  // namespace
