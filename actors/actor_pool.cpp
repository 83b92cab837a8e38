// The actor pools: the box constants, the pool operations (spawn, sweep, newest-first walks),
// the four static pools and their walkers, the single actors, and two geometry helpers.
#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "actors/boss.h"
#include "actors/effects.h"
#include "actors/hostiles.h"
#include "actors/object_draw.h"
#include "kit/kit.h"

const Box defaultBox = {-8, -8, 16, 16};
const Box playerHitBox = {-4, -4, 8, 12};
const Box objectHitBox = {-5, -7, 10, 14};
const Box bulletDrawBox = {-16, -16, 32, 32};
const Box cannonDrawBox = {-64, -64, 128, 128};
const Box cannonHitBox = {-60, 0, 120, 64};
const Box needleHitBox = {-4, -4, 8, 8};
const Box bossHitBox = {-24, -24, 48, 48};
const Box bossDrawBox = {-32, -32, 64, 64};
const Box swordDrawBox = {-8, -8, 16, 16};
const Box awakenedSwordDrawBox = {-16, -16, 32, 32};
const Box awakenedSwordHitBox = {-16, -16, 32, 32};

// Constructed in this order before the entry point runs, so they are empty from the start.
ActorPool glowPool;
ActorPool objectPool;
ActorPool puffPool;
ActorPool debrisPool;

Actor playerActor;
Actor swordActor;
Actor swordTrail[TRAIL_LENGTH];
Actor bossActor;

ActorPool::ActorPool() : capacity(ACTOR_POOL_CAPACITY), head(nullptr), liveCount(0) {
    std::memset(records, 0, sizeof records);
}

void ActorPool::Reset() {
    head = nullptr;
    std::memset(records, 0, sizeof records);
    liveCount = 0;
}

Actor* ActorPool::FindFree() {
    for (int i = 0; i < capacity; ++i) {
        if (records[i].inUse == 0) {
            records[i] = Actor{};
            return &records[i];
        }
    }
    return nullptr;
}

Actor* ActorPool::Spawn() {
    Actor* a = FindFree();
    if (a == nullptr) return nullptr;
    a->inUse = 1;
    a->alive = 1;
    a->next = head;
    head = a;
    ++liveCount;
    return a;
}

void ActorPool::Sweep() {
    Actor* lastKept = nullptr;
    Actor* a = head;
    while (a != nullptr) {
        Actor* next = a->next;
        if (a->alive == 0) {
            if (lastKept == nullptr) {
                head = next;
            } else {
                lastKept->next = next;
            }
            a->inUse = 0;
            --liveCount;
        } else {
            lastKept = a;
        }
        a = next;
    }
}

// The next link is read after fn returns: records fn spawns go in front of the walk, records
// fn removes stay linked until the sweep.
void ActorPool::ForEach(void (*fn)(Actor*)) {
    for (Actor* a = head; a != nullptr; a = a->next) {
        if (a->alive != 0) fn(a);
    }
}

void ResetActorPools() {
    glowPool.Reset();
    objectPool.Reset();
    puffPool.Reset();
    debrisPool.Reset();
}

void UpdatePuffsAndDebris() {
    puffPool.ForEach(UpdatePuff);
    puffPool.Sweep();
    debrisPool.ForEach(UpdateDebris);
    debrisPool.Sweep();
}

void UpdateBossAndObjects() {
    UpdateBoss();
    objectPool.ForEach(UpdateObject);
    objectPool.Sweep();
}

void UpdateGlows() {
    glowPool.ForEach(UpdateGlow);
    glowPool.Sweep();
}

// The boss first, then two passes, so every hostile lies over every item and both over the boss.
void DrawBossAndObjects() {
    DrawBoss();
    objectPool.ForEach(DrawItem);
    objectPool.ForEach(DrawHostile);
}

void DrawGlows() {
    glowPool.ForEach(DrawGlow);
    SetBlendState(BLEND_NONE, 0);
}

void DrawPuffsAndDebris() {
    puffPool.ForEach(DrawPuff);
    debrisPool.ForEach(DrawDebris);
}

double SafeAtan2(double y, double x) {
    // A NaN argument compares unequal to everything, so it is tested for on its own.
    if (y == 0.0 || x == 0.0 || std::isnan(y) || std::isnan(x)) return 0.0;
    return std::atan2(y, x);
}

double Distance(double x1, double y1, double x2, double y2) {
    double dx = x1 - x2;
    double dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}
