// Hostile behaviour: one object update of every kind, the hoppers', charger's and runner's near
// bounds, chasing, fleeing and turning into a hopper bomb, bouncers, thrown creatures, bullets,
// needles, orbiters and the drop bomb, the kinds' own contact rules and the capped step.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "actors/hostiles.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "shell/sound_effects.h"
#include "stage/movement.h"
#include "tests/stage/world_fixture.h"

namespace {

// Used only by the orbiter tests, whose angles step by pi/16 and wrap within [0, 2 pi).
constexpr double pi = std::numbers::pi;

// A closed room: ceiling row 0 (bottom face y 16), walls in columns 0 and 19 (inner faces x 16
// and 304), floor row 10 (top face y 160). An object with the default hitBox stands at y 153.
constexpr double FLOOR_Y = 153.0;
// Tiles are 16 px square, so column 19 starts at x 304 and row 10 at y 160. FLOOR_Y is 160 less
// the default box's lower half-height of 7. The wall checks below use a half-width of 5, so a box
// at x 299 just touches 304.
void SetArena() {
    SetGridForTest({"####################", "#                  #", "#                  #",
                    "#                  #", "#                  #", "#                  #",
                    "#                  #", "#                  #", "#                  #",
                    "#                  #", "####################"});
}

// Each test starts from an empty world over the arena and clears it again afterwards, so the pools
// and player globals do not carry over between tests.
class Hostiles : public ::testing::Test {
   protected:
    void SetUp() override {
        ClearWorldForTest();
        SetArena();
    }
    void TearDown() override { ClearWorldForTest(); }
};

// Goes through SpawnObject so the kind gets its usual spawn values, then forces onGround. A test
// can so start a creature already standing (1) or airborne (0) without spending a landing frame.
Actor* Place(int kind, double x, double y, int onGround = 0) {
    Actor* o = SpawnObject(x, y, TYPE_HOSTILE, kind);
    o->onGround = onGround;
    return o;
}

// Moves only the player's position; every other player field keeps whatever the fixture left.
void PlayerAt(double x, double y) {
    playerActor.x = x;
    playerActor.y = y;
}

// The bullets in objectPool, oldest first.
std::vector<Actor*> Bullets() {
    std::vector<Actor*> out;
    for (Actor* a = objectPool.Head(); a != nullptr; a = a->next) {
        // Each match is put at the front, which reverses the walk from Head. The result is oldest
        // first because the list from Head runs newest first, as the glow checks below also rely
        // on.
        if (a->type == TYPE_HOSTILE && a->kind == HOSTILE_BULLET) out.insert(out.begin(), a);
    }
    return out;
}

// Leaves exactly `free` records of objectPool unused.
void FillObjectPoolTo(int free) {
    // Only ever adds records: if fewer than `free` are already unused, the pool is left alone. The
    // fillers are sitters, so Bullets() never counts them.
    while (objectPool.capacity - objectPool.liveCount > free) {
        SpawnObject(0.0, 0.0, TYPE_HOSTILE, HOSTILE_SITTER);
    }
}

// The fields any object update could change.
bool SameRecord(const Actor& a, const Actor& b) {
    // Compares with exact ==, so even a tiny drift in a double fails. Fields outside this list,
    // such as hitBox, are not checked.
    return a.alive == b.alive && a.type == b.type && a.kind == b.kind && a.x == b.x && a.y == b.y &&
           a.vx == b.vx && a.vy == b.vy && a.angle == b.angle && a.stateTimer == b.stateTimer &&
           a.frame == b.frame && a.onGround == b.onGround && a.dyingTimer == b.dyingTimer &&
           a.actionTimer == b.actionTimer && a.aiCounter == b.aiCounter &&
           a.swingVariant == b.swingVariant && a.poseScript == b.poseScript &&
           a.volleyAngle == b.volleyAngle;
}

// One update of every kind from the same start: in the air at (100, 100) moving (1, 1), the
// player far up and right, the boss record at (0, 0).
struct KindCase {
    // Expected values after the one update. The start is the same for every row, so each row's
    // difference from (100, 100) moving (1, 1) is that kind's first-frame effect.
    int kind;
    double x, y, vx, vy;
    int stateTimer, frame, aiCounter, actionTimer;
};

// Reading the rows: most kinds add 0.7 of gravity to vy and then move by it, so y is 100 + 1.7 =
// 101.7. The bullet, needle and bouncers move by (1, 1) with no gravity, and the two cannons stay
// put and only count. The runner, with no player near, zeroes vx. The orbiter, with the boss at
// (0, 0), steps 10 on each axis towards its point near the boss and keeps its velocity fields.
TEST_F(Hostiles, EveryKindsFirstUpdateInTheAir) {
    const KindCase cases[] = {
        {HOSTILE_SITTER, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_HOPPER, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_HOPPER_CARRIER, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_CHARGER, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_TRAP_CANNON, 100.0, 100.0, 1.0, 1.0, 1, 0, 0, 0},  // asleep, ageing
        {HOSTILE_BULLET, 101.0, 101.0, 1.0, 1.0, 1, 1, 0, 0},
        {HOSTILE_RING_BOMB, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_LINE_BOMB, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_HOPPER_BOMB, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_RUNNER, 100.0, 101.7, 0.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_BOUNCER_VERTICAL, 101.0, 101.0, 1.0, 1.0, 0, 0, 0, 0},
        {HOSTILE_BOUNCER_HORIZONTAL, 101.0, 101.0, 1.0, 1.0, 0, 0, 0, 0},
        {HOSTILE_BOUNCER_DIAGONAL, 101.0, 101.0, 1.0, 1.0, 0, 0, 0, 0},
        {HOSTILE_BIG_CANNON, 100.0, 100.0, 1.0, 1.0, 0, 0, 1, 1},
        {HOSTILE_THROWN, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
        {HOSTILE_NEEDLE, 101.0, 101.0, 1.0, 1.0, 1, 0, 0, 0},
        {HOSTILE_ORBITER, 90.0, 90.0, 1.0, 1.0, 0, 0, 0, 0},  // 10 px towards the boss
        {HOSTILE_DROP_BOMB, 101.0, 101.7, 1.0, 1.7, 0, 0, 0, 0},
    };
    // Ties the table to the kind count, so a new kind fails here until it gets a row.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(HOSTILE_KIND_COUNT));
    // Far outside every near bound the later tests find (dx 200, dy -80), so no kind reacts to the
    // player.
    PlayerAt(300.0, 20.0);
    for (const KindCase& c : cases) {
        // Every kind starts in a fresh pool, so liveCount 1 and an empty glowPool show that the
        // first update neither spawns nor kills anything.
        ResetActorPools();
        Actor* o = Place(c.kind, 100.0, 100.0);
        o->vx = 1.0;
        o->vy = 1.0;
        UpdateObject(o);
        EXPECT_DOUBLE_EQ(o->x, c.x) << "kind " << c.kind;
        EXPECT_DOUBLE_EQ(o->y, c.y) << "kind " << c.kind;
        EXPECT_DOUBLE_EQ(o->vx, c.vx) << "kind " << c.kind;
        EXPECT_DOUBLE_EQ(o->vy, c.vy) << "kind " << c.kind;
        EXPECT_EQ(o->stateTimer, c.stateTimer) << "kind " << c.kind;
        EXPECT_EQ(o->frame, c.frame) << "kind " << c.kind;
        EXPECT_EQ(o->aiCounter, c.aiCounter) << "kind " << c.kind;
        EXPECT_EQ(o->actionTimer, c.actionTimer) << "kind " << c.kind;
        EXPECT_EQ(o->alive, 1) << "kind " << c.kind;
        EXPECT_EQ(o->kind, c.kind);
        EXPECT_EQ(objectPool.liveCount, 1) << "kind " << c.kind;
        EXPECT_EQ(glowPool.liveCount, 0) << "kind " << c.kind;
    }
}

// Builds each record by hand through objectPool.Spawn, setting hitBox itself, so the spawn code
// never sees these type and kind pairs. The update must then leave every field SameRecord compares
// exactly as set, including onGround 1 and the nonzero speeds.
TEST_F(Hostiles, UnknownKindsAndOtherTypesDoNothing) {
    struct Case {
        int type, kind;
    };
    const Case cases[] = {{TYPE_HOSTILE, HOSTILE_KIND_COUNT},
                          {TYPE_HOSTILE, 99},
                          {TYPE_HOSTILE, -1},
                          {TYPE_PLAYER, HOSTILE_BULLET},
                          {TYPE_EFFECT, HOSTILE_SITTER},
                          {TYPE_SWORD, HOSTILE_DROP_BOMB},
                          {7, HOSTILE_ORBITER}};
    PlayerAt(100.0, 100.0);
    for (const Case& c : cases) {
        Actor* o = objectPool.Spawn();
        o->type = c.type;
        o->kind = c.kind;
        o->x = 100.0;
        o->y = 100.0;
        o->vx = 1.5;
        o->vy = -2.0;
        o->onGround = 1;
        o->hitBox = objectHitBox;
        Actor before = *o;
        UpdateObject(o);
        EXPECT_TRUE(SameRecord(before, *o)) << c.type << "/" << c.kind;
    }
    // All records are still live: no update removed one or spawned another.
    EXPECT_EQ(objectPool.liveCount, static_cast<int>(std::size(cases)));
    EXPECT_EQ(glowPool.liveCount, 0);
}

// With vy 0, one frame adds 0.3 to vy, moves y by it and ages the item by one. This shows
// UpdateObject sends a TYPE_ITEM record down the item path, not the hostile gravity.
TEST_F(Hostiles, ItemsTakeTheirOwnBranch) {
    Actor* chestnut = SpawnObject(100.0, 100.0, TYPE_ITEM, ITEM_CHESTNUT);
    UpdateObject(chestnut);
    EXPECT_DOUBLE_EQ(chestnut->vy, 0.3);  // the items' slower fall, not the hostiles' 0.7
    EXPECT_DOUBLE_EQ(chestnut->y, 100.3);
    EXPECT_EQ(chestnut->stateTimer, 1);
}

TEST_F(Hostiles, SitterFallsToTheCapAndRests) {
    struct Case {
        double y, vy;
        double yAfter, vyAfter;
        int onGround;
    };
    // Traced with gravity 0.7 and a fall cap of 5: 4.8 + 0.7 = 5.5 is cut to 5, giving y 105, and
    // -3 + 0.7 = -2.3 still rises to 97.7. From 150 at vy 4, the move to 154.7 would pass 153, so
    // the box is set flush on the floor's top, vy is cleared and onGround is set.
    const Case cases[] = {
        {100.0, 0.0, 100.7, 0.7, 0},     {100.0, 4.8, 105.0, 5.0, 0},  // capped at 5
        {100.0, -3.0, 97.7, -2.3, 0},                                  // still rising
        {FLOOR_Y, 0.0, FLOOR_Y, 0.0, 1},                               // resting on the floor
        {150.0, 4.0, FLOOR_Y, 0.0, 1},                                 // lands flush
    };
    for (const Case& c : cases) {
        ResetActorPools();
        Actor* o = Place(HOSTILE_SITTER, 100.0, c.y);
        o->vy = c.vy;
        UpdateObject(o);
        EXPECT_DOUBLE_EQ(o->y, c.yAfter) << c.y << " " << c.vy;
        EXPECT_DOUBLE_EQ(o->vy, c.vyAfter) << c.y << " " << c.vy;
        EXPECT_EQ(o->x, 100.0);
        EXPECT_EQ(o->onGround, c.onGround);
    }
}

// A creature on the floor at (100, 153) with the player at (100 + dx, 153 + dy).
struct NearCase {
    // Offset of the player from the creature; negative dy is above, since y grows downwards.
    double dx, dy;
    double vx;   // after the update
    bool moves;  // leaps (hoppers, charger) or flees (runner)
};

TEST_F(Hostiles, HoppersLeapAtANearPlayerOnly) {
    const NearCase cases[] = {
        {0.0, -20.0, 0.0, true},  // straight above: straight up
        {0.0, 0.0, 0.0, true},     {50.0, 0.0, 2.0, true},    {50.9, 0.0, 2.0, true},
        {51.0, 0.0, 0.0, false},   {-50.0, 0.0, -2.0, true},  {-51.0, 0.0, 0.0, false},
        {10.0, -39.5, 2.0, true},  {10.0, -40.0, 0.0, false}, {-10.0, 9.9, -2.0, true},
        {-10.0, 10.0, 0.0, false}, {200.0, 0.0, 0.0, false},
    };
    // The hopper bomb shares the plain hopper's and the carrier's near zone and leap, row for row.
    for (int kind : {HOSTILE_HOPPER, HOSTILE_HOPPER_CARRIER, HOSTILE_HOPPER_BOMB}) {
        for (const NearCase& c : cases) {
            ResetActorPools();
            Actor* o = Place(kind, 100.0, FLOOR_Y, 1);
            o->vx = -2.0;  // left from an earlier hop: a landed hopper stays put
            PlayerAt(100.0 + c.dx, FLOOR_Y + c.dy);
            UpdateObject(o);
            const auto where = ::testing::Message()
                               << "kind " << kind << " dx " << c.dx << " dy " << c.dy;
            EXPECT_DOUBLE_EQ(o->vx, c.vx) << where;
            EXPECT_DOUBLE_EQ(o->x, 100.0 + c.vx) << where;
            EXPECT_DOUBLE_EQ(o->vy, c.moves ? -6.3 : 0.0) << where;
            EXPECT_DOUBLE_EQ(o->y, c.moves ? 146.7 : FLOOR_Y) << where;
            EXPECT_EQ(o->onGround, c.moves ? 0 : 1) << where;
        }
    }
}

// In the air none of the ground logic runs: vx 2 is kept and vy only gains gravity (-3 + 0.7 =
// -2.3). The wall stop at the end comes from the ordinary tile response, since BounceOffTiles
// leaves hoppers unhandled.
TEST_F(Hostiles, HopperInTheAirKeepsItsHopUntilAWallStopsIt) {
    Actor* o = Place(HOSTILE_HOPPER, 290.0, 120.0);
    o->vx = 2.0;
    o->vy = -3.0;
    PlayerAt(250.0, 120.0);  // near, but it is not on the ground: no new hop
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->vx, 2.0);
    EXPECT_DOUBLE_EQ(o->vy, -2.3);
    EXPECT_DOUBLE_EQ(o->x, 292.0);
    for (int i = 0; i < 3; ++i) UpdateObject(o);  // 294, 296, 298, then flush at 299
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->x, 299.0);  // right edge on the wall's face at 304
    EXPECT_EQ(o->vx, 0.0);
}

// Same shape as the hoppers' table with a wider zone: dx 63.9 leaps and 64 does not, and dy -39
// above and 9 below leap while -40 and 10 do not. A leap gives vx ±5 and vy -3.3 (-4 plus 0.7). It
// also sets swingVariant to 1, which the next test shows makes the charger chase from then on.
TEST_F(Hostiles, ChargerLeapsAtANearPlayerAndThenChasesForGood) {
    const NearCase cases[] = {
        {0.0, -20.0, 0.0, true},   {63.0, 0.0, 5.0, true},    {63.9, 0.0, 5.0, true},
        {64.0, 0.0, 0.0, false},   {-63.0, 0.0, -5.0, true},  {-64.0, 0.0, 0.0, false},
        {10.0, -39.0, 5.0, true},  {10.0, -40.0, 0.0, false}, {-10.0, 9.0, -5.0, true},
        {-10.0, 10.0, 0.0, false},
    };
    for (const NearCase& c : cases) {
        ResetActorPools();
        Actor* o = Place(HOSTILE_CHARGER, 100.0, FLOOR_Y, 1);
        o->vx = -5.0;  // left from an earlier leap
        PlayerAt(100.0 + c.dx, FLOOR_Y + c.dy);
        UpdateObject(o);
        const auto where = ::testing::Message() << "dx " << c.dx << " dy " << c.dy;
        EXPECT_DOUBLE_EQ(o->vx, c.vx) << where;
        EXPECT_DOUBLE_EQ(o->x, 100.0 + c.vx) << where;
        EXPECT_DOUBLE_EQ(o->vy, c.moves ? -3.3 : 0.0) << where;
        EXPECT_DOUBLE_EQ(o->y, c.moves ? 149.7 : FLOOR_Y) << where;
        EXPECT_EQ(o->swingVariant, c.moves ? 1 : 0) << where;
    }
}

TEST_F(Hostiles, ChargerThatHasSeenThePlayerLeapsOnEveryLanding) {
    Actor* o = Place(HOSTILE_CHARGER, 100.0, FLOOR_Y, 1);
    PlayerAt(130.0, FLOOR_Y);
    UpdateObject(o);
    ASSERT_EQ(o->swingVariant, 1);
    // The player goes far away and high up: the leap's arc lands on its 11th frame.
    PlayerAt(20.0, 20.0);
    // frames counts the first update too, so 11 means the landing came on the 11th update since
    // the leap began.
    int frames = 1;
    while (o->onGround == 0 && frames < 30) {
        UpdateObject(o);
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    EXPECT_DOUBLE_EQ(o->x, 155.0);
    EXPECT_DOUBLE_EQ(o->y, FLOOR_Y);
    EXPECT_EQ(o->vx, 5.0);  // a landing leaves the ordinary response alone: vx stays
    UpdateObject(o);        // on the ground: leaps again, towards the player
    EXPECT_DOUBLE_EQ(o->vx, -5.0);
    EXPECT_DOUBLE_EQ(o->vy, -3.3);
    EXPECT_DOUBLE_EQ(o->x, 150.0);
    EXPECT_EQ(o->onGround, 0);
}

// The move 296 + 5 would put the right edge at 306, past the wall face at 304, so the box is set
// flush at 299. BounceOffTiles then flips vx for the charger. On the next frame it moves left 5,
// although the player stands to its right.
TEST_F(Hostiles, ChargerTurnsBackAtAWallInMidLeap) {
    Actor* o = Place(HOSTILE_CHARGER, 296.0, 140.0);
    o->swingVariant = 1;
    o->vx = 5.0;
    o->vy = -2.0;
    PlayerAt(310.0, 140.0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->x, 299.0);  // flush against the wall
    EXPECT_DOUBLE_EQ(o->vx, -5.0);
    EXPECT_DOUBLE_EQ(o->vy, -1.3);
    EXPECT_DOUBLE_EQ(o->y, 138.7);
    UpdateObject(o);  // in the air it keeps the reversed speed, whatever the player
    EXPECT_DOUBLE_EQ(o->x, 294.0);
    EXPECT_DOUBLE_EQ(o->vx, -5.0);
}

// Zone: dx 50.9 flees and 51 does not, and dy -33.9 above and 9.9 below flee while -34 and 10 do
// not. Fleeing sets vx to 2.4 away from the player, or 0 when dx is 0, and each such frame still
// adds one to poseScript. Outside the zone vx is cleared and the count stays. Unlike the hoppers
// it flees in the air too, where gravity still gives y 100.7.
TEST_F(Hostiles, RunnerFleesANearPlayerAndCountsTheFlight) {
    const NearCase cases[] = {
        {30.0, 0.0, -2.4, true},   {-30.0, 0.0, 2.4, true},   {0.0, 0.0, 0.0, true},
        {50.9, 0.0, -2.4, true},   {51.0, 0.0, 0.0, false},   {-51.0, 0.0, 0.0, false},
        {10.0, -33.9, -2.4, true}, {10.0, -34.0, 0.0, false}, {10.0, 9.9, -2.4, true},
        {10.0, 10.0, 0.0, false},
    };
    for (int onGround : {1, 0}) {
        for (const NearCase& c : cases) {
            ResetActorPools();
            double y = onGround != 0 ? FLOOR_Y : 100.0;
            Actor* o = Place(HOSTILE_RUNNER, 100.0, y, onGround);
            o->vx = 1.0;
            PlayerAt(100.0 + c.dx, y + c.dy);
            UpdateObject(o);
            const auto where = ::testing::Message()
                               << "onGround " << onGround << " dx " << c.dx << " dy " << c.dy;
            EXPECT_DOUBLE_EQ(o->vx, c.vx) << where;
            EXPECT_DOUBLE_EQ(o->x, 100.0 + c.vx) << where;
            EXPECT_DOUBLE_EQ(o->y, onGround != 0 ? FLOOR_Y : 100.7) << where;
            EXPECT_EQ(o->poseScript, c.moves ? 1 : 0) << where;
            EXPECT_EQ(o->kind, HOSTILE_RUNNER);
        }
    }
}

// The player is 30 px to the right for frames 0-19 and from 35 on, and 120 px to the right for the
// 15 frames between. The 41st near frame is therefore frame 55. Only near frames move the runner,
// 41 × 2.4 = 98.4 px leftwards, to x 151.6. The changing frame still flees; after it poseScript is
// 0 and the next frame uses the hopper bomb's leap (vx 2, vy -6.3).
TEST_F(Hostiles, RunnerBecomesAHopperBombOnItsFortyFirstFrameOfFlightInAll) {
    Actor* o = Place(HOSTILE_RUNNER, 250.0, FLOOR_Y, 1);
    // 20 frames near, 15 away, then near again: the count is never reset in between.
    int near = 0;
    for (int i = 0; i < 60; ++i) {
        bool isNear = i < 20 || i >= 35;
        PlayerAt(o->x + (isNear ? 30.0 : 120.0), FLOOR_Y);
        UpdateObject(o);
        if (isNear) ++near;
        if (near <= 40) {
            ASSERT_EQ(o->kind, HOSTILE_RUNNER) << "frame " << i;
            ASSERT_EQ(o->poseScript, near) << "frame " << i;
        }
        if (near == 41) break;
    }
    ASSERT_EQ(near, 41);
    EXPECT_EQ(o->kind, HOSTILE_HOPPER_BOMB);
    EXPECT_EQ(o->poseScript, 0);
    EXPECT_DOUBLE_EQ(o->vx, -2.4);  // the changing frame is still one of flight
    EXPECT_NEAR(o->x, 250.0 - 41 * 2.4, 1e-9);
    // From the next frame on it hops at the player instead of fleeing.
    PlayerAt(o->x + 30.0, FLOOR_Y);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->vx, 2.0);
    EXPECT_DOUBLE_EQ(o->vy, -6.3);
    EXPECT_EQ(o->poseScript, 0);
}

// Each bouncer keeps the magnitudes of its spawn speeds for 400 frames and stays inside the inner
// faces with its 5 by 7 half-box. It never sets onGround, and it reverses an axis only if it moves
// along it. The == on fabs means every flip must be a pure sign change, the diagonal's sqrt(5)
// included.
TEST_F(Hostiles, BouncersReverseOnEverySideAndNeverStop) {
    struct Case {
        int kind;
        double speedX, speedY;  // the spawn's speeds, kept for good
    };
    const Case cases[] = {{HOSTILE_BOUNCER_VERTICAL, 0.0, 5.0},
                          {HOSTILE_BOUNCER_HORIZONTAL, 5.0, 0.0},
                          {HOSTILE_BOUNCER_DIAGONAL, std::sqrt(5.0), std::sqrt(5.0)}};
    PlayerAt(100.0, 100.0);
    for (const Case& c : cases) {
        ResetActorPools();
        Actor* o = Place(c.kind, 100.0, 100.0);
        int reversalsX = 0, reversalsY = 0;
        int stillFrames = 0;
        for (int i = 0; i < 400; ++i) {
            double vx = o->vx, vy = o->vy, x = o->x, y = o->y;
            UpdateObject(o);
            ASSERT_EQ(std::fabs(o->vx), c.speedX) << "kind " << c.kind << " frame " << i;
            ASSERT_EQ(std::fabs(o->vy), c.speedY) << "kind " << c.kind << " frame " << i;
            // Flush against a face it stays put for the frame it turns, never for two.
            stillFrames = o->x == x && o->y == y ? stillFrames + 1 : 0;
            ASSERT_LE(stillFrames, 1) << "kind " << c.kind << " frame " << i;
            ASSERT_EQ(o->onGround, 0);
            ASSERT_GE(o->x - 5.0, 16.0);
            ASSERT_LE(o->x + 5.0, 304.0);
            ASSERT_GE(o->y - 7.0, 16.0);
            ASSERT_LE(o->y + 7.0, 160.0);
            if (o->vx != vx) ++reversalsX;
            if (o->vy != vy) ++reversalsY;
        }
        EXPECT_EQ(reversalsX > 0, c.speedX > 0.0) << "kind " << c.kind;
        EXPECT_EQ(reversalsY > 0, c.speedY > 0.0) << "kind " << c.kind;
    }
}

// 150 + 5 would put the bottom edge at 162, past the floor's 160, so the box is set flush at 153
// and vy flips to -5 in that same frame. onGround stays 0, and the next frame rises to 148.
TEST_F(Hostiles, VerticalBouncerMeetsTheFloorFlushAndGoesBackUp) {
    Actor* o = Place(HOSTILE_BOUNCER_VERTICAL, 100.0, 140.0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->y, 145.0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->y, 150.0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->y, FLOOR_Y);
    EXPECT_DOUBLE_EQ(o->vy, -5.0);
    EXPECT_EQ(o->onGround, 0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->y, 148.0);
}

// vy 4.5 + 0.7 is cut to 5, and 150 + 5 passes 153, so the box is set flush on the floor.
// BounceOffTiles stops the thrown kind on a downward contact, clearing both speeds but leaving
// onGround 0. Every later frame ends at the same point with zero speed.
TEST_F(Hostiles, ThrownCreatureStopsDeadWhereItLands) {
    Actor* o = Place(HOSTILE_THROWN, 100.0, 150.0);
    o->vx = 3.0;
    o->vy = 4.5;
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->x, 103.0);
    EXPECT_DOUBLE_EQ(o->y, FLOOR_Y);
    EXPECT_EQ(o->vx, 0.0);
    EXPECT_EQ(o->vy, 0.0);
    EXPECT_EQ(o->onGround, 0);
    for (int i = 0; i < 20; ++i) {
        UpdateObject(o);
        ASSERT_EQ(o->x, 103.0);
        ASSERT_EQ(o->y, FLOOR_Y);
        ASSERT_EQ(o->vx, 0.0);
        ASSERT_EQ(o->vy, 0.0);
    }
}

// vy -5 + 0.7 = -4.3 and x 22 - 3 both cross a face at 16, so the box is set flush at (21, 23).
// The left contact flips vx to 3. BounceOffTiles leaves the upward contact unhandled for the
// thrown kind, so the ordinary response clears vy.
TEST_F(Hostiles, ThrownCreatureTurnsAtWallsAndStopsRisingAtCeilings) {
    Actor* o = Place(HOSTILE_THROWN, 22.0, 25.0);
    o->vx = -3.0;
    o->vy = -5.0;
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->x, 21.0);  // flush against the left wall's face at 16
    EXPECT_DOUBLE_EQ(o->vx, 3.0);
    EXPECT_DOUBLE_EQ(o->y, 23.0);  // flush under the ceiling's face at 16
    EXPECT_EQ(o->vy, 0.0);
}

// frame cycles as stateTimer % 4. The bullet moves by its speeds with no gravity and no tile
// checks, starting inside the left wall at x 8 and going off the screen. On the 40th update it
// dies and leaves five glows: four small ones sized 10 to 13 and, oldest, a still one of 48.
TEST_F(Hostiles, BulletLivesFortyUpdatesThenLeavesGlows) {
    // It flies through the wall and off the screen alike.
    Actor* b = SpawnObject(8.0, 80.0, TYPE_HOSTILE, HOSTILE_BULLET);
    b->vx = -3.0;
    b->vy = 0.5;
    for (int i = 1; i <= 40; ++i) {
        UpdateObject(b);
        ASSERT_EQ(b->stateTimer, i);
        ASSERT_EQ(b->frame, i % 4);
        ASSERT_DOUBLE_EQ(b->x, 8.0 - 3.0 * i);
        ASSERT_DOUBLE_EQ(b->y, 80.0 + 0.5 * i);
        ASSERT_EQ(b->alive, i < 40 ? 1 : 0) << "update " << i;
        ASSERT_EQ(glowPool.liveCount, i < 40 ? 0 : 5) << "update " << i;
    }
    // The oldest glow is the big one, where the bullet stood before its last flight.
    const Actor* big = glowPool.Head();
    while (big->next != nullptr) big = big->next;
    EXPECT_EQ(big->glowSize, 48.0);
    EXPECT_EQ(big->speed, 0.0);
    EXPECT_DOUBLE_EQ(big->x, 8.0 - 3.0 * 39);
    EXPECT_DOUBLE_EQ(big->y, 80.0 + 0.5 * 39);
    // The four small glows lie between Head and the big one, and all share its x.
    for (const Actor* g = glowPool.Head(); g != big; g = g->next) {
        EXPECT_GE(g->glowSize, 10.0);
        EXPECT_LE(g->glowSize, 13.0);
        EXPECT_EQ(g->x, big->x);
    }
}

// Its speeds and angle never change, and frame is forced to 0 from the first update. With no tile
// checks it reaches (-198, 249) by the 149th update, past the wall and below the floor. That point
// gets the single glow of 16 when it dies on the 150th.
TEST_F(Hostiles, NeedleLivesAHundredAndFiftyUpdatesThenLeavesOneGlow) {
    Actor* n = SpawnObject(100.0, 100.0, TYPE_HOSTILE, HOSTILE_NEEDLE);
    n->vx = -2.0;
    n->vy = 1.0;
    n->angle = 2.5;
    n->frame = 3;
    for (int i = 1; i <= 150; ++i) {
        UpdateObject(n);
        ASSERT_EQ(n->stateTimer, i);
        ASSERT_EQ(n->frame, 0);
        ASSERT_DOUBLE_EQ(n->x, 100.0 - 2.0 * i);
        ASSERT_DOUBLE_EQ(n->y, 100.0 + i);
        ASSERT_EQ(n->alive, i < 150 ? 1 : 0) << "update " << i;
        ASSERT_EQ(glowPool.liveCount, i < 150 ? 0 : 1) << "update " << i;
    }
    EXPECT_EQ(n->vx, -2.0);
    EXPECT_EQ(n->vy, 1.0);
    EXPECT_EQ(n->angle, 2.5);
    EXPECT_EQ(glowPool.Head()->glowSize, 16.0);
    EXPECT_DOUBLE_EQ(glowPool.Head()->x, 100.0 - 2.0 * 149);
    EXPECT_DOUBLE_EQ(glowPool.Head()->y, 249.0);
}

// The angle steps down by pi/16 from 0 and wraps to 2 pi - pi/16. The target is the point 40 px
// from the boss at that angle, (199.23, 92.196). MoveToward caps the x step at 10, giving 170,
// while the 7.8 px on y is within reach. The orbiter moves by position only, so vx and vy stay 0.
TEST_F(Hostiles, OrbiterHeadsFirstForAngleMinusPiOverSixteenAtTenPixelsAFrame) {
    bossActor.x = 160.0;
    bossActor.y = 100.0;
    Actor* o = Place(HOSTILE_ORBITER, 160.0, 100.0);
    UpdateObject(o);
    EXPECT_DOUBLE_EQ(o->angle, 2.0 * pi - pi / 16.0);
    EXPECT_DOUBLE_EQ(o->x, 170.0);              // capped at 10
    EXPECT_DOUBLE_EQ(o->y, 92.19638711935487);  // 100 - 40 sin(pi/16), within reach
    EXPECT_EQ(o->vx, 0.0);
    EXPECT_EQ(o->vy, 0.0);
    for (int i = 0; i < 30; ++i) {
        double x = o->x, y = o->y;
        UpdateObject(o);
        ASSERT_LE(std::fabs(o->x - x), 10.0);
        ASSERT_LE(std::fabs(o->y - y), 10.0);
    }
}

// At pi/16 a frame, a turn takes 32 frames. Each step along the circle is under 10 px on both
// axes, so after the first frame the orbiter sits exactly on the circle. From angle 0, 8 frames
// reach -pi/2, whose sine is -1, giving y 60 above the boss. From pi the orbiter reaches pi/2,
// giving y 140. The sine is compared at the end because the wrapped angle may land at 0 or 2 pi.
TEST_F(Hostiles, OrbiterCirclesAnticlockwiseOnceIn32Frames) {
    struct Case {
        double startAngle;
        double firstX, firstY;  // where the first frame takes it
    };
    const Case cases[] = {{0.0, 199.23141121612923, 92.19638711935487},
                          {pi, 120.76858878387077, 107.80361288064513}};
    bossActor.x = 160.0;
    bossActor.y = 100.0;
    for (const Case& c : cases) {
        ResetActorPools();
        Actor* o = Place(HOSTILE_ORBITER, 160.0 + 40.0 * std::cos(c.startAngle), 100.0);
        o->angle = c.startAngle;
        UpdateObject(o);
        EXPECT_NEAR(o->x, c.firstX, 1e-9);
        EXPECT_NEAR(o->y, c.firstY, 1e-9);
        for (int i = 1; i < 8; ++i) UpdateObject(o);
        // A quarter turn later: above the boss from the right, below it from the left.
        EXPECT_NEAR(o->x, 160.0, 1e-9);
        EXPECT_NEAR(o->y, c.startAngle == 0.0 ? 60.0 : 140.0, 1e-9);
        for (int i = 8; i < 32; ++i) UpdateObject(o);
        EXPECT_NEAR(o->x, 160.0 + 40.0 * std::cos(c.startAngle), 1e-9);
        EXPECT_NEAR(o->y, 100.0, 1e-9);
        EXPECT_NEAR(std::sin(o->angle), std::sin(c.startAngle), 1e-12);
        EXPECT_GE(o->angle, 0.0);
    }
}

// Moving the boss after placing puts the target far left, beyond the wall. MoveToward ignores
// tiles, so x drops by the cap of 10 each frame, from 200 to 150 over five frames.
TEST_F(Hostiles, OrbiterFollowsTheBossThroughWalls) {
    bossActor.x = 160.0;
    bossActor.y = 100.0;
    Actor* o = Place(HOSTILE_ORBITER, 200.0, 100.0);
    bossActor.x = -100.0;  // far left, off the screen, beyond the wall
    for (int i = 1; i <= 5; ++i) {
        UpdateObject(o);
        EXPECT_DOUBLE_EQ(o->x, 200.0 - 10.0 * i);
    }
}

// Falls at the cap of 5 (4.5 + 0.7 cut to 5) and on the fifth frame is set flush at 153 with
// onGround set. The landing frame neither bursts nor spawns anything.
TEST_F(Hostiles, DropBombFallsAndLandsBeforeBursting) {
    Actor* d = Place(HOSTILE_DROP_BOMB, 100.0, 130.0);
    d->vy = 4.5;
    const double ys[] = {135.0, 140.0, 145.0, 150.0};  // at the fall cap of 5
    for (double y : ys) {
        UpdateObject(d);
        EXPECT_DOUBLE_EQ(d->y, y);
        EXPECT_DOUBLE_EQ(d->vy, 5.0);
        EXPECT_EQ(d->onGround, 0);
    }
    UpdateObject(d);  // lands
    EXPECT_DOUBLE_EQ(d->y, FLOOR_Y);
    EXPECT_EQ(d->vy, 0.0);
    EXPECT_EQ(d->onGround, 1);
    EXPECT_EQ(d->alive, 1);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(glowPool.liveCount, 0);
}

// Clears the world before the kit's own teardown runs.
class DropBombOnKit : public WorldKitTest {
   protected:
    void TearDown() override {
        ClearWorldForTest();
        WorldKitTest::TearDown();
    }
};

// The kit fixture does not lay out the arena, so the test does. A bomb already on the ground
// bursts on its update: it dies, one still glow of 48 marks its point and the blast sound starts
// once. Bullets at ±6 take whatever records are free: with 512 free both are made, +6 first; with
// one free only +6; with none, no bullet, though the glow and sound still come.
TEST_F(DropBombOnKit, BurstsIntoTwoBulletsTheFrameAfterLanding) {
    SetArena();
    struct Case {
        int free;  // records of objectPool left for its bullets
        std::vector<double> speeds;
    };
    const Case cases[] = {{512, {6.0, -6.0}}, {1, {6.0}}, {0, {}}};
    for (const Case& c : cases) {
        ResetActorPools();
        int blasts = SoundStarts(SE_BLAST);
        Actor* d = Place(HOSTILE_DROP_BOMB, 100.0, FLOOR_Y, 1);
        // Called after Place, so the bomb is one of the live records and `free` is exactly what
        // remains for the bullets.
        FillObjectPoolTo(c.free);
        UpdateObject(d);
        EXPECT_EQ(d->alive, 0);
        EXPECT_DOUBLE_EQ(d->y, FLOOR_Y);
        std::vector<Actor*> bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.speeds.size()) << "free " << c.free;
        for (size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_EQ(bullets[i]->vx, c.speeds[i]);
            EXPECT_EQ(bullets[i]->vy, 0.0);
            EXPECT_EQ(bullets[i]->x, 100.0);
            EXPECT_EQ(bullets[i]->y, FLOOR_Y);
        }
        for (const Actor* a = objectPool.Head(); a != nullptr; a = a->next) {
            EXPECT_NE(a->type, TYPE_ITEM);  // no chestnut
        }
        ASSERT_EQ(glowPool.liveCount, 1);
        EXPECT_EQ(glowPool.Head()->glowSize, 48.0);
        EXPECT_EQ(glowPool.Head()->x, 100.0);
        EXPECT_EQ(glowPool.Head()->y, FLOOR_Y);
        EXPECT_EQ(SoundStarts(SE_BLAST), blasts + 1);
        // Cleared by hand so that the next case's single glow is counted from zero.
        glowPool.Reset();
    }
}

// What BounceOffTiles should return for one contact direction, and the speeds it should leave.
struct BounceOutcome {
    int handled;
    double vx, vy;
};

struct BounceCase {
    int type, kind;
    BounceOutcome up, down, left, right;
};

// Every object starts moving at (2, -3).
constexpr BounceOutcome KEEP = {0, 2.0, -3.0};
// Against the start (2, -3): FLIP_X negates vx, FLIP_Y negates vy and STOP zeroes both, and all
// three report the contact as handled.
constexpr BounceOutcome FLIP_X = {1, -2.0, -3.0};
constexpr BounceOutcome FLIP_Y = {1, 2.0, 3.0};
constexpr BounceOutcome STOP = {1, 0.0, 0.0};

// Only TYPE_HOSTILE records of the charger, the three bouncers and the thrown kind return 1, and
// only for the listed sides. The charger ignores upward and downward contacts, and the thrown kind
// ignores upward ones. The same kind numbers on other types are left alone, and no case sets
// onGround.
TEST(BounceOffTiles, OnlyTheChargerBouncersAndThrownHaveTheirOwnContacts) {
    const BounceCase cases[] = {
        {TYPE_HOSTILE, HOSTILE_SITTER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_HOPPER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_CHARGER, KEEP, KEEP, FLIP_X, FLIP_X},
        {TYPE_HOSTILE, HOSTILE_TRAP_CANNON, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_BULLET, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_RING_BOMB, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_LINE_BOMB, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_HOPPER_BOMB, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_RUNNER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, FLIP_Y, FLIP_Y, FLIP_X, FLIP_X},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, FLIP_Y, FLIP_Y, FLIP_X, FLIP_X},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, FLIP_Y, FLIP_Y, FLIP_X, FLIP_X},
        {TYPE_HOSTILE, HOSTILE_BIG_CANNON, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_THROWN, KEEP, STOP, FLIP_X, FLIP_X},
        {TYPE_HOSTILE, HOSTILE_NEEDLE, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_ORBITER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_DROP_BOMB, KEEP, KEEP, KEEP, KEEP},
        {TYPE_HOSTILE, HOSTILE_KIND_COUNT, KEEP, KEEP, KEEP, KEEP},
        // The same kind numbers on other types.
        {TYPE_ITEM, HOSTILE_CHARGER, KEEP, KEEP, KEEP, KEEP},
        {TYPE_ITEM, HOSTILE_BOUNCER_DIAGONAL, KEEP, KEEP, KEEP, KEEP},
        {TYPE_PLAYER, HOSTILE_THROWN, KEEP, KEEP, KEEP, KEEP},
        {TYPE_EFFECT, HOSTILE_BOUNCER_VERTICAL, KEEP, KEEP, KEEP, KEEP},
    };
    for (const BounceCase& c : cases) {
        // Indexed by the contact value itself, so this relies on CONTACT_UP, CONTACT_DOWN,
        // CONTACT_LEFT and CONTACT_RIGHT being 0 to 3 in that order.
        const BounceOutcome* outcomes[] = {&c.up, &c.down, &c.left, &c.right};
        for (int direction : {CONTACT_UP, CONTACT_DOWN, CONTACT_LEFT, CONTACT_RIGHT}) {
            // A bare value-initialised record outside any pool, made fresh for each direction so
            // that one outcome cannot feed the next.
            Actor a{};
            a.type = c.type;
            a.kind = c.kind;
            a.vx = 2.0;
            a.vy = -3.0;
            const BounceOutcome& want = *outcomes[direction];
            EXPECT_EQ(BounceOffTiles(&a, direction), want.handled)
                << c.type << "/" << c.kind << " direction " << direction;
            EXPECT_EQ(a.vx, want.vx) << c.type << "/" << c.kind << " direction " << direction;
            EXPECT_EQ(a.vy, want.vy) << c.type << "/" << c.kind << " direction " << direction;
            EXPECT_EQ(a.onGround, 0);
        }
    }
}

// Each axis moves by the difference, clamped to ±step on its own. So (100, -100) with step 10
// gives (10, -10), and (-30, 4) with step 7 gives (-7, 4). Tiles are ignored, as the row from 8 to
// -2 through the wall shows, and vx and vy are never touched. Being a plain TEST, it sets up and
// clears the world itself.
TEST(MoveToward, StepsAtMostStepOnEachAxisSeparately) {
    struct Case {
        double x, y, tx, ty, step, x1, y1;
    };
    const Case cases[] = {
        {0.0, 0.0, 100.0, -100.0, 10.0, 10.0, -10.0},  // both capped
        {0.0, 0.0, 5.0, -3.0, 10.0, 5.0, -3.0},        // both reached
        {0.0, 0.0, 10.0, -10.0, 10.0, 10.0, -10.0},    // exactly one step: reached
        {0.0, 0.0, -30.0, 4.0, 7.0, -7.0, 4.0},        // x capped, y reached
        {20.0, 20.0, 20.0, 60.0, 7.0, 20.0, 27.0},     // x already there
        {8.0, 80.0, -100.0, 80.0, 10.0, -2.0, 80.0},   // through the wall, off the screen
        {50.5, 50.5, 50.5, 50.5, 10.0, 50.5, 50.5},    // at the target
    };
    ClearWorldForTest();
    SetArena();
    for (const Case& c : cases) {
        Actor a{};
        a.x = c.x;
        a.y = c.y;
        a.vx = 1.5;
        a.vy = -2.5;
        MoveToward(&a, c.tx, c.ty, c.step);
        EXPECT_EQ(a.x, c.x1) << c.x << "," << c.y << " -> " << c.tx << "," << c.ty;
        EXPECT_EQ(a.y, c.y1) << c.x << "," << c.y << " -> " << c.tx << "," << c.ty;
        EXPECT_EQ(a.vx, 1.5);
        EXPECT_EQ(a.vy, -2.5);
    }
    ClearWorldForTest();
}

}  // namespace
