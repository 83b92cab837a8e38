// The actor pool's rules (capacity, reuse after a sweep, newest-first walks, spawns and removals
// during a walk, reset) and the two geometry helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "actors/actor.h"

namespace {

// A pool of the game's size is large; keep the test's own one off the stack.
ActorPool testPool;

// A capture-less lambda cannot reach `out`, so the static pointer carries it into the callback; it
// is set again before each walk, so the vector comes back holding the visited records in ForEach's
// order.
std::vector<Actor*> Walk(ActorPool& pool) {
    static std::vector<Actor*>* seen;
    std::vector<Actor*> out;
    seen = &out;
    pool.ForEach([](Actor* a) { seen->push_back(a); });
    return out;
}

// A fresh pool is built on the heap so it does not touch the shared test pool. The game's four
// pools must report the same 512 capacity.
TEST(ActorPool, ConstructedEmptyWithFullCapacity) {
    ActorPool* fresh = new ActorPool();
    EXPECT_EQ(fresh->capacity, ACTOR_POOL_CAPACITY);
    EXPECT_EQ(fresh->Head(), nullptr);
    EXPECT_EQ(fresh->liveCount, 0);
    for (const Actor& a : fresh->records) EXPECT_EQ(a.inUse, 0);
    delete fresh;
    for (ActorPool* p : {&glowPool, &objectPool, &puffPool, &debrisPool}) {
        EXPECT_EQ(p->capacity, 512);
    }
}

// Each spawn becomes the head, so the head's x of 511 shows the newest record leads. The 513th
// spawn returns null and leaves the head and the count as they were.
TEST(ActorPool, TakesExactly512SpawnsThenFailsWithoutChange) {
    testPool.Reset();
    for (int i = 0; i < 512; ++i) {
        Actor* a = testPool.Spawn();
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->inUse, 1);
        EXPECT_EQ(a->alive, 1);
        a->x = i;
    }
    Actor* head = testPool.Head();
    EXPECT_EQ(testPool.Spawn(), nullptr);
    EXPECT_EQ(testPool.Head(), head);
    EXPECT_EQ(testPool.liveCount, 512);
    EXPECT_EQ(head->x, 511);
}

// Clearing `alive` on record 200 frees nothing: the full pool still refuses a spawn. Only after
// Sweep does the next spawn hand back that same record, with x and hp zeroed and alive set to 1.
TEST(ActorPool, SweptRecordIsReusedZeroed) {
    testPool.Reset();
    for (int i = 0; i < 512; ++i) testPool.Spawn();
    Actor* victim = &testPool.records[200];
    victim->x = 99.0;
    victim->hp = 7;
    victim->alive = 0;
    // Not swept yet: the slot is still held.
    EXPECT_EQ(testPool.Spawn(), nullptr);
    testPool.Sweep();
    EXPECT_EQ(testPool.liveCount, 511);
    EXPECT_EQ(victim->inUse, 0);
    Actor* again = testPool.Spawn();
    ASSERT_EQ(again, victim);
    EXPECT_EQ(again->x, 0.0);
    EXPECT_EQ(again->hp, 0);
    EXPECT_EQ(again->alive, 1);
    EXPECT_EQ(testPool.Head(), again);
}

TEST(ActorPool, RemovedRecordKeepsSlotUntilSweep) {
    testPool.Reset();
    Actor* a = testPool.Spawn();
    a->alive = 0;
    Actor* b = testPool.Spawn();
    EXPECT_NE(b, a);
    EXPECT_EQ(testPool.liveCount, 2);
}

// A walk skips a record with alive 0 before any sweep. The sweep then relinks the chain c→a and
// drops the count from 3 to 2.
TEST(ActorPool, WalksNewestFirstSkippingRemoved) {
    testPool.Reset();
    Actor* a = testPool.Spawn();
    Actor* b = testPool.Spawn();
    Actor* c = testPool.Spawn();
    EXPECT_EQ(Walk(testPool), (std::vector<Actor*>{c, b, a}));
    b->alive = 0;
    EXPECT_EQ(Walk(testPool), (std::vector<Actor*>{c, a}));
    testPool.Sweep();
    EXPECT_EQ(testPool.Head(), c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(testPool.liveCount, 2);
}

// Spawn order makes r[0] the tail and r[4] the head, so one sweep covers all three unlink cases.
// r[1] must end with a null next.
TEST(ActorPool, SweepUnlinksHeadMiddleAndTail) {
    testPool.Reset();
    Actor* r[5];
    for (Actor*& p : r) p = testPool.Spawn();
    r[0]->alive = 0;  // tail
    r[2]->alive = 0;  // middle
    r[4]->alive = 0;  // head
    testPool.Sweep();
    EXPECT_EQ(Walk(testPool), (std::vector<Actor*>{r[3], r[1]}));
    EXPECT_EQ(r[1]->next, nullptr);
    EXPECT_EQ(testPool.liveCount, 2);
}

// Each of the two visited records spawns one kind-3 record, yet the walk visits only the 2 present
// at its start. The next walk sees 4, the two new ones first because they are newest.
TEST(ActorPool, SpawnDuringWalkIsVisitedByTheNextWalk) {
    testPool.Reset();
    testPool.Spawn()->kind = 1;
    testPool.Spawn()->kind = 2;
    static int visits;
    visits = 0;
    testPool.ForEach([](Actor* a) {
        ++visits;
        if (a->kind != 3) testPool.Spawn()->kind = 3;
    });
    EXPECT_EQ(visits, 2);
    std::vector<Actor*> next = Walk(testPool);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[0]->kind, 3);
    EXPECT_EQ(next[1]->kind, 3);
}

// Statics stand in for captures, as in Walk. Visiting c marks b and c dead; b is skipped, but the
// walk still reaches a through b's link.
TEST(ActorPool, RemovalDuringWalkSkipsLaterRecordButKeepsTheChain) {
    testPool.Reset();
    Actor* a = testPool.Spawn();
    Actor* b = testPool.Spawn();
    Actor* c = testPool.Spawn();
    static Actor* toRemove;
    static std::vector<Actor*> seen;
    toRemove = b;
    seen.clear();
    // c removes b (not reached yet) and itself; the walk still goes on to a.
    testPool.ForEach([](Actor* x) {
        seen.push_back(x);
        toRemove->alive = 0;
        x->alive = 0;
    });
    EXPECT_EQ(seen, (std::vector<Actor*>{c, a}));
}

// Reset must zero every field of every record, not just unlink them. The y of 5.0 set on 40
// records checks this.
TEST(ActorPool, ResetEmptiesAndZeroesButKeepsCapacity) {
    testPool.Reset();
    for (int i = 0; i < 40; ++i) testPool.Spawn()->y = 5.0;
    testPool.Reset();
    EXPECT_EQ(testPool.Head(), nullptr);
    EXPECT_EQ(testPool.liveCount, 0);
    EXPECT_EQ(testPool.capacity, 512);
    for (const Actor& a : testPool.records) {
        EXPECT_EQ(a.inUse, 0);
        EXPECT_EQ(a.y, 0.0);
    }
}

TEST(ActorPool, ResetActorPoolsEmptiesAllFour) {
    for (ActorPool* p : {&glowPool, &objectPool, &puffPool, &debrisPool}) p->Spawn();
    ResetActorPools();
    for (ActorPool* p : {&glowPool, &objectPool, &puffPool, &debrisPool}) {
        EXPECT_EQ(p->Head(), nullptr);
        EXPECT_EQ(p->liveCount, 0);
    }
}

// One SafeAtan2 input pair, in atan2's (y, x) order, with its expected angle.
struct AtanCase {
    double y, x, expected;
};

// SafeAtan2 returns 0 whenever either argument is zero, of either sign, or NaN. For example, (0,
// -1) gives 0 where std::atan2 gives pi; other inputs match atan2.
TEST(Geometry, SafeAtan2GivesZeroAlongEitherAxis) {
    const double pi = std::numbers::pi;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AtanCase cases[] = {
        {1, 1, pi / 4},      {-1, -1, -3 * pi / 4}, {0, -1, 0.0},  {2, 0, 0.0},
        {0, 0, 0.0},         {-0.0, -1, 0.0},       {0, 5, 0.0},   {-3, 0, 0.0},
        {1, -1, 3 * pi / 4}, {nan, 1, 0.0},         {1, nan, 0.0},
    };
    for (const AtanCase& c : cases) {
        EXPECT_DOUBLE_EQ(SafeAtan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
    }
}

TEST(Geometry, Distance) {
    EXPECT_DOUBLE_EQ(Distance(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(Distance(3, 4, 0, 0), 5.0);
    EXPECT_DOUBLE_EQ(Distance(-1, -1, -1, -1), 0.0);
}

// Each box is an offset from the actor's point plus a size. For example, playerHitBox spans x from
// -4 to 4 and y from -4 to 8.
TEST(Boxes, ConstantsHoldTheirPublishedValues) {
    auto same = [](const Box& b, int x, int y, int w, int h) {
        return b.x == x && b.y == y && b.w == w && b.h == h;
    };
    EXPECT_TRUE(same(defaultBox, -8, -8, 16, 16));
    EXPECT_TRUE(same(playerHitBox, -4, -4, 8, 12));
    EXPECT_TRUE(same(objectHitBox, -5, -7, 10, 14));
    EXPECT_TRUE(same(bulletDrawBox, -16, -16, 32, 32));
    EXPECT_TRUE(same(cannonDrawBox, -64, -64, 128, 128));
    EXPECT_TRUE(same(cannonHitBox, -60, 0, 120, 64));
    EXPECT_TRUE(same(needleHitBox, -4, -4, 8, 8));
    EXPECT_TRUE(same(bossHitBox, -24, -24, 48, 48));
    EXPECT_TRUE(same(bossDrawBox, -32, -32, 64, 64));
    EXPECT_TRUE(same(swordDrawBox, -8, -8, 16, 16));
    EXPECT_TRUE(same(awakenedSwordDrawBox, -16, -16, 32, 32));
    EXPECT_TRUE(same(awakenedSwordHitBox, -16, -16, 32, 32));
}

}  // namespace
