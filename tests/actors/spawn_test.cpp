// Stage object spawning: default and kind boxes, starting velocities, cell placement with the
// cannons' lift, the boss record, and a full pool.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/kinds.h"
#include "actors/spawn.h"
#include "tests/stage/world_fixture.h"

namespace {

// Compares two boxes field by field for the boxed-shape checks below.
bool SameBox(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Expected shape of one spawn: hit and draw boxes point at the shared box constants and are
// compared by value with SameBox; vx and vy are the starting velocity.
struct ShapeCase {
    int type, kind;
    const Box* hit;
    const Box* draw;
    double vx, vy;
};

TEST(SpawnObject, BoxesAndVelocityByTypeAndKind) {
    // The diagonal bouncer starts at sqrt(5) on both axes, a speed of sqrt(10) along the diagonal.
    const double r5 = std::sqrt(5.0);
    const ShapeCase cases[] = {
        {TYPE_HOSTILE, HOSTILE_SITTER, &objectHitBox, &defaultBox, 0, 0},
        {TYPE_HOSTILE, HOSTILE_TRAP_CANNON, &cannonHitBox, &cannonDrawBox, 0, 0},
        {TYPE_HOSTILE, HOSTILE_BIG_CANNON, &cannonHitBox, &cannonDrawBox, 0, 0},
        {TYPE_HOSTILE, HOSTILE_BULLET, &defaultBox, &bulletDrawBox, 0, 0},
        {TYPE_HOSTILE, HOSTILE_NEEDLE, &needleHitBox, &defaultBox, 0, 0},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, &objectHitBox, &defaultBox, 0, 5.0},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, &objectHitBox, &defaultBox, -5.0, 0},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, &objectHitBox, &defaultBox, r5, r5},
        // Items share kind numbers with hostiles but never take their shapes or speeds.
        {TYPE_ITEM, ITEM_CHESTNUT, &objectHitBox, &defaultBox, 0, 0},
        {TYPE_ITEM, ITEM_EXHIBIT_COW, &objectHitBox, &defaultBox, 0, 0},
        {TYPE_ITEM, 10, &objectHitBox, &defaultBox, 0, 0},
        {TYPE_ITEM, 12, &objectHitBox, &defaultBox, 0, 0},
    };
    for (const ShapeCase& c : cases) {
        ClearWorldForTest();
        // Fractional coordinates show the spawn keeps the position exactly as given.
        Actor* o = SpawnObject(30.5, 40.25, c.type, c.kind);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->x, 30.5);
        EXPECT_EQ(o->y, 40.25);
        EXPECT_EQ(o->type, c.type);
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_TRUE(SameBox(o->hitBox, *c.hit)) << c.type << "/" << c.kind;
        EXPECT_TRUE(SameBox(o->drawBox, *c.draw)) << c.type << "/" << c.kind;
        EXPECT_EQ(o->vx, c.vx) << c.type << "/" << c.kind;
        EXPECT_EQ(o->vy, c.vy) << c.type << "/" << c.kind;
        EXPECT_EQ(o->stateTimer, 0);
        // The world was cleared before each case, so the new object must be the list's head.
        EXPECT_EQ(objectPool.Head(), o);
    }
}

// One cell spawn: column, row, type, kind and the expected pixel position.
struct CellCase {
    int col, row, type, kind;
    double x, y;
};

TEST(SpawnObjectAtCell, CentreOfTheCellAndCannonsRaised) {
    // Cells are 16 pixels, centre at 16 * index + 8: column 5 gives 88, row 10 gives 168 for the
    // chestnut, while both cannons sit at 112, 56 pixels higher.
    const CellCase cases[] = {
        {0, 0, TYPE_HOSTILE, HOSTILE_SITTER, 8.0, 8.0},
        {5, 10, TYPE_HOSTILE, HOSTILE_BIG_CANNON, 88.0, 112.0},
        {5, 10, TYPE_HOSTILE, HOSTILE_TRAP_CANNON, 88.0, 112.0},
        {5, 10, TYPE_ITEM, ITEM_CHESTNUT, 88.0, 168.0},
        {16, 3, TYPE_ITEM, ITEM_VICTORY, 264.0, 56.0},
    };
    for (const CellCase& c : cases) {
        ClearWorldForTest();
        SpawnObjectAtCell(c.col, c.row, c.type, c.kind);
        ASSERT_NE(objectPool.Head(), nullptr);
        EXPECT_EQ(objectPool.Head()->x, c.x);
        EXPECT_EQ(objectPool.Head()->y, c.y) << c.type << "/" << c.kind;
    }
}

TEST(SpawnObject, FullPoolGivesNullAndLeavesTheListAlone) {
    ClearWorldForTest();
    // 512 spawns fill the pool, and each of them is asserted to succeed.
    for (int i = 0; i < 512; ++i) ASSERT_NE(SpawnObject(i, 0, TYPE_ITEM, ITEM_CHESTNUT), nullptr);
    Actor* head = objectPool.Head();
    // At capacity SpawnObject returns null; SpawnObjectAtCell returns nothing, so the unchanged
    // head and the count of 512 are what show it failed quietly.
    EXPECT_EQ(SpawnObject(0, 0, TYPE_HOSTILE, HOSTILE_BULLET), nullptr);
    SpawnObjectAtCell(1, 1, TYPE_HOSTILE, HOSTILE_SITTER);
    EXPECT_EQ(objectPool.Head(), head);
    EXPECT_EQ(objectPool.liveCount, 512);
}

// Stale values in the boss record show SpawnBoss zeroes it before filling: cell (10, 5) gives x
// 168 = 16 * 10 + 8, but y 64 sits 24 above the cell centre 88, and hp and maxHp are 30.
TEST(SpawnBoss, FillsTheZeroedBossRecord) {
    ClearWorldForTest();
    bossActor.aiCounter = 3;
    bossActor.shielded = 1;
    bossActor.vx = 4.0;
    SpawnBoss(10, 5, 0);
    EXPECT_EQ(bossActor.alive, 1);
    EXPECT_EQ(bossActor.inUse, 0);
    EXPECT_EQ(bossActor.type, 0);
    EXPECT_EQ(bossActor.x, 168.0);
    EXPECT_EQ(bossActor.y, 64.0);
    EXPECT_EQ(bossActor.hp, 30);
    EXPECT_EQ(bossActor.maxHp, 30);
    EXPECT_EQ(bossActor.aiCounter, 0);
    EXPECT_EQ(bossActor.shielded, 0);
    EXPECT_EQ(bossActor.vx, 0.0);
    EXPECT_TRUE(SameBox(bossActor.hitBox, bossHitBox));
    EXPECT_TRUE(SameBox(bossActor.drawBox, bossDrawBox));
    // The boss is kept in its own record, so spawning it leaves the object pool empty.
    EXPECT_EQ(objectPool.liveCount, 0);
}

}  // namespace
