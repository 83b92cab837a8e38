// The boss on the last stage, update by update: the hopping cycle with its needle stream,
// throws, hop and fan; the transformation and its burst; the bouncing cycle's volleys; the final
// walk to the corner and the boss-death event; the arena bounds; every step of a hit; and the
// needles, the orbiters' needles and the boss's image with its flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "actors/boss.h"
#include "actors/contacts.h"
#include "actors/hostiles.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "object_test_support.h"
#include "player_test_support.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "tests/flow/scene_driver.h"
#include "tests/kit/kit_test_support.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr int BOSS_STAGE = 8;

int CountKind(int kind) {
    int n = 0;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->alive != 0 && o->type == TYPE_HOSTILE && o->kind == kind) ++n;
    }
    return n;
}

int CountObjects() {
    int n = 0;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) n += o->alive != 0;
    return n;
}

// The boss stage as a stage start leaves it, with every sound effect a short tone so that the
// starts can be counted.
class BossTest : public kit_test::KitTest {
   protected:
    void SetUp() override {
        kit_test::KitTest::SetUp();
        ASSERT_TRUE(kit_test::LoadToneIntoEachHandle(PathOf("effect.wav"), soundEffects,
                                                     SOUND_EFFECT_SLOTS));
        StartTestStage(BOSS_STAGE);
        ASSERT_EQ(bossActor.alive, 1);
    }
    void TearDown() override {
        for (int& handle : soundEffects) handle = -1;
        for (EventTimer& timer : eventTimers) timer = EventTimer{};
        ResetActorPools();
        bossActor = Actor{};
        gameState = GameState{};
        kit_test::KitTest::TearDown();
    }

    static int Starts(int effect) { return KitSeamStartCount(soundEffects[effect]); }

    static void Updates(int n) {
        for (int i = 0; i < n; ++i) UpdateBoss();
    }

    // Takes the boss down to hp with hits, as strikes would.
    static void HitDownTo(int hp) {
        while (bossActor.hp > hp) HitBoss();
    }
};

TEST_F(BossTest, SpawnsAboveTheFloorLineFallsAndRestsOnIt) {
    EXPECT_EQ(bossActor.x, 216.0);
    EXPECT_EQ(bossActor.y, 192.0);
    EXPECT_EQ(bossActor.hp, 30);
    EXPECT_EQ(bossActor.aiCounter, BOSS_HOPPING);
    // vy grows by 0.3 an update: after six updates y is 198.3, the seventh passes 200.
    Updates(6);
    EXPECT_NEAR(bossActor.y, 198.3, 1e-9);
    EXPECT_EQ(bossActor.onGround, 0);
    Updates(1);
    EXPECT_EQ(bossActor.y, 200.0);
    EXPECT_EQ(bossActor.vy, 0.0);
    EXPECT_EQ(bossActor.onGround, 1);
    // Resting, gravity pushes it past the line each update, so it reads onGround every time.
    Updates(50);
    EXPECT_EQ(bossActor.y, 200.0);
    EXPECT_EQ(bossActor.onGround, 1);
    EXPECT_EQ(bossActor.actionTimer, 57);
    EXPECT_EQ(bossActor.frame, 0);
}

// What each update of the first hopping cycle adds, by its actionTimer.
TEST_F(BossTest, HoppingCycleFiresThrowsAndHopsOnItsFrames) {
    // The player stands left of the boss and below its centre.
    double aim = std::atan2(playerActor.y - 200.0, playerActor.x - 216.0);
    std::vector<int> needleAt, throwAt, needleSounds;
    int hopAt = 0;
    for (int t = 1; t <= 138; ++t) {
        int needles = CountKind(HOSTILE_NEEDLE);
        int objects = CountObjects();
        int sounds = Starts(SE_NEEDLES);
        UpdateBoss();
        ASSERT_EQ(bossActor.actionTimer, t);
        int newNeedles = CountKind(HOSTILE_NEEDLE) - needles;
        if (newNeedles > 0) needleAt.push_back(t * 10 + newNeedles);
        if (CountObjects() - objects - newNeedles > 0) throwAt.push_back(t);
        if (Starts(SE_NEEDLES) > sounds) needleSounds.push_back(t);
        if (hopAt == 0 && bossActor.vy < 0.0) hopAt = t;
        if (t == 18) {
            EXPECT_DOUBLE_EQ(bossActor.volleyAngle, aim);
        }
    }
    // One needle at 22, 25, 28, 31; the fan of seven at 138.
    EXPECT_EQ(needleAt, (std::vector<int>{221, 251, 281, 311, 1387}));
    EXPECT_EQ(needleSounds, (std::vector<int>{22, 25, 28, 31, 138}));
    EXPECT_EQ(throwAt, (std::vector<int>{70, 100}));
    EXPECT_EQ(hopAt, 130);

    // The stream's needles fly at 6 within 0.1 rad of the aim saved at 18; the fan's at 4,
    // centred on the aim of the update that fires it.
    int stream = 0, fan = 0;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->kind != HOSTILE_NEEDLE) continue;
        double speed = std::hypot(o->vx, o->vy);
        if (std::fabs(speed - 6.0) < 1e-9) {
            ++stream;
            EXPECT_LE(std::fabs(std::remainder(o->angle - aim, 2.0 * pi)), 0.1 + 1e-12);
        } else {
            ++fan;
            EXPECT_NEAR(speed, 4.0, 1e-9);
        }
    }
    EXPECT_EQ(stream, 4);
    EXPECT_EQ(fan, 7);
}

// Each needle of the stream goes off within 0.1 rad either side of the aim saved at 18: the
// saved aim plus 0.2 times a random unit, less 0.1, at speed 6.
TEST_F(BossTest, StreamNeedlesSpreadATenthOfARadianEitherSideOfTheSavedAim) {
    Updates(21);
    double saved = bossActor.volleyAngle;
    ASSERT_EQ(saved, std::atan2(playerActor.y - 200.0, playerActor.x - 216.0));
    SfmtSeed(20260118);
    std::vector<double> expected;  // the four needles' directions, one unit drawn for each
    for (int i = 0; i < 4; ++i) expected.push_back(saved + 0.2 * RandomUnit() - 0.1);
    SfmtSeed(20260118);
    Updates(10);  // 22 to 31
    std::vector<const Actor*> needles;
    for (const Actor* o = objectPool.Head(); o != nullptr; o = o->next) needles.push_back(o);
    std::reverse(needles.begin(), needles.end());  // oldest first
    ASSERT_EQ(needles.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Actor* n = needles[i];
        EXPECT_EQ(n->kind, HOSTILE_NEEDLE);
        EXPECT_EQ(n->vx, 6.0 * std::cos(expected[i])) << "needle " << i;
        EXPECT_EQ(n->vy, 6.0 * std::sin(expected[i])) << "needle " << i;
    }
}

TEST_F(BossTest, HopGoesTowardThePlayerAndTheCycleRestartsOnLanding) {
    Updates(130);
    EXPECT_EQ(bossActor.vx, -2.2);  // the player is on the left
    // A whole number from -12 to -7, drawn at random.
    EXPECT_GE(bossActor.vy, -12.0);
    EXPECT_LE(bossActor.vy, -7.0);
    EXPECT_EQ(bossActor.vy, std::round(bossActor.vy));
    int takeOff = 130, landing = 0;
    for (int i = 0; i < 100 && landing == 0; ++i) {
        UpdateBoss();
        if (bossActor.onGround != 0) landing = bossActor.actionTimer;
    }
    ASSERT_GT(landing, 0);
    EXPECT_GE(landing - takeOff, 47);
    EXPECT_LE(landing - takeOff, 68);
    // The next update begins on the ground past 130: the cycle's count starts again.
    UpdateBoss();
    EXPECT_EQ(bossActor.actionTimer, 0);
    EXPECT_EQ(bossActor.vx, 0.0);
    UpdateBoss();
    EXPECT_EQ(bossActor.actionTimer, 1);
}

// Each throw, over seeds that give both kinds: a thrown creature goes toward the player at 4 to
// 7 (first) or 2 to 4 (second); a bouncer goes straight up at 4; a line bomb like the second.
TEST_F(BossTest, ThrowsKindsAndSpeeds) {
    int seen[HOSTILE_KIND_COUNT] = {};
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        StartTestStage(BOSS_STAGE, seed);
        Updates(70);
        Actor* first = objectPool.Head();
        ASSERT_NE(first, nullptr);
        seen[first->kind] += 1;
        if (first->kind == HOSTILE_THROWN) {
            EXPECT_EQ(first->vy, -7.0);
            EXPECT_GE(-first->vx, 4.0);
            EXPECT_LE(-first->vx, 7.0);
        } else {
            ASSERT_EQ(first->kind, HOSTILE_BOUNCER_VERTICAL);
            EXPECT_EQ(first->vx, 0.0);
            EXPECT_EQ(first->vy, -4.0);
        }
        Updates(30);
        Actor* second = objectPool.Head();
        ASSERT_NE(second, first);
        seen[second->kind] += 1;
        ASSERT_TRUE(second->kind == HOSTILE_THROWN || second->kind == HOSTILE_LINE_BOMB);
        EXPECT_EQ(second->vy, -10.0);
        EXPECT_GE(-second->vx, 2.0);
        EXPECT_LE(-second->vx, 4.0);
        EXPECT_EQ(second->actionTimer, 0);  // thrown unlit
    }
    EXPECT_GT(seen[HOSTILE_THROWN], 0);
    EXPECT_GT(seen[HOSTILE_BOUNCER_VERTICAL], 0);
    EXPECT_GT(seen[HOSTILE_LINE_BOMB], 0);
}

TEST_F(BossTest, TransformationHangsFiftyUpdatesThenBursts) {
    Updates(100);  // mid-cycle, on the ground, with two objects thrown
    HitDownTo(21);
    int objects = CountObjects();
    HitBoss();
    EXPECT_EQ(bossActor.hp, 20);
    EXPECT_EQ(bossActor.aiCounter, BOSS_TRANSFORMING);
    EXPECT_EQ(bossActor.actionTimer, 0);
    EXPECT_EQ(CountObjects(), objects);  // nothing spawned or removed by the hit itself
    ResetActorPools();
    double x = bossActor.x, y = bossActor.y;
    int rumbles = Starts(SE_RUMBLE);
    for (int t = 1; t <= 50; ++t) {
        gameState.shakeAmplitude = 0;
        UpdateBoss();
        ASSERT_EQ(bossActor.shielded, 1);
        ASSERT_EQ(gameState.shakeAmplitude, 9);
        ASSERT_EQ(bossActor.x, x);
        ASSERT_EQ(bossActor.y, y);
        ASSERT_EQ(CountObjects(), 0);
    }
    EXPECT_EQ(Starts(SE_RUMBLE) - rumbles, 5);  // 9, 18, 27, 36, 45
    EXPECT_EQ(glowPool.liveCount, 200);         // four a frame

    double aim = SafeAtan2(playerActor.y - y, playerActor.x - x);
    int blasts = Starts(SE_BLAST);
    gameState.shakeAmplitude = 0;
    UpdateBoss();
    EXPECT_EQ(CountKind(HOSTILE_NEEDLE), 12);
    EXPECT_EQ(CountKind(HOSTILE_BULLET), 13);
    EXPECT_EQ(CountKind(HOSTILE_ORBITER), 2);
    EXPECT_EQ(Starts(SE_BLAST) - blasts, 1);
    EXPECT_EQ(gameState.shakeAmplitude, 39);  // floor 9, then 30 more
    // The first needle made is aimed at the player (the list is newest first: it is the 12th
    // needle met from the head).
    std::vector<Actor*> needles, bullets, orbiters;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->kind == HOSTILE_NEEDLE) needles.insert(needles.begin(), o);
        if (o->kind == HOSTILE_BULLET) bullets.insert(bullets.begin(), o);
        if (o->kind == HOSTILE_ORBITER) orbiters.insert(orbiters.begin(), o);
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(needles[i]->vx, 4.0 * std::cos(aim + i * pi / 6.0), 1e-12) << i;
        EXPECT_NEAR(needles[i]->vy, 4.0 * std::sin(aim + i * pi / 6.0), 1e-12) << i;
    }
    for (int j = 0; j < 13; ++j) {
        EXPECT_EQ(bullets[j]->vx, 3.0 * std::cos(j * 2.0 * pi / 13.0)) << j;
        EXPECT_EQ(bullets[j]->vy, 3.0 * std::sin(j * 2.0 * pi / 13.0)) << j;
    }
    EXPECT_EQ(orbiters[0]->angle, 0.0);
    EXPECT_EQ(orbiters[1]->angle, pi);
    // The same update runs the first bouncing update: up and left at 2 on each axis.
    EXPECT_EQ(bossActor.aiCounter, BOSS_BOUNCING);
    EXPECT_EQ(bossActor.actionTimer, 1);
    EXPECT_EQ(bossActor.shielded, 0);
    EXPECT_EQ(bossActor.frame, 2);
    EXPECT_EQ(bossActor.x, x - 2.0);
    EXPECT_EQ(bossActor.y, y - 2.0);
}

// The build-up rumbles at every ninth update of the phase, and only there: 9, 18, 27, 36 and 45;
// neither the 50th nor the burst's update rumbles.
TEST_F(BossTest, TransformationRumblesOnUpdates9_18_27_36And45) {
    HitDownTo(20);
    ASSERT_EQ(bossActor.aiCounter, BOSS_TRANSFORMING);
    std::vector<int> rumbleStarts;  // the phase's update of each start of the rumble
    for (int t = 1; t <= 51; ++t) {
        int before = Starts(SE_RUMBLE);
        UpdateBoss();
        for (int n = Starts(SE_RUMBLE) - before; n > 0; --n) rumbleStarts.push_back(t);
    }
    EXPECT_EQ(bossActor.aiCounter, BOSS_BOUNCING);  // the 51st update burst
    EXPECT_EQ(rumbleStarts, (std::vector<int>{9, 18, 27, 36, 45}));
}

struct SlowBulletCase {
    uint32_t seed;
    int vxSign, vySign;  // where the seed's draw points the bullet
};

// The volley's slow bullet goes any way round: its direction is 2 pi times a random real, drawn
// first in the volley's update, and its speed 0.1.
TEST_F(BossTest, TheBouncingVolleysSlowBulletGoesAnyWayRound) {
    const SlowBulletCase cases[] = {{3, 1, 1}, {1, -1, 1}, {4, -1, -1}, {8, 1, -1}};
    for (const SlowBulletCase& c : cases) {
        SCOPED_TRACE(c.seed);
        ResetActorPools();
        bossActor.aiCounter = BOSS_BOUNCING;
        bossActor.actionTimer = 39;  // the next update fires the first volley
        bossActor.x = 150.0;
        bossActor.y = 100.0;
        bossActor.vx = -2.0;
        bossActor.vy = -2.0;
        SfmtSeed(c.seed);
        double a = 2.0 * pi * RandomUnit();
        SfmtSeed(c.seed);
        UpdateBoss();
        ASSERT_EQ(CountKind(HOSTILE_BULLET), 1);
        const Actor* bullet = nullptr;
        for (const Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
            if (o->kind == HOSTILE_BULLET) bullet = o;
        }
        EXPECT_EQ(bullet->x, 150.0);
        EXPECT_EQ(bullet->y, 100.0);
        EXPECT_EQ(std::bit_cast<uint64_t>(bullet->vx), std::bit_cast<uint64_t>(0.1 * std::cos(a)))
            << bullet->vx;
        EXPECT_EQ(std::bit_cast<uint64_t>(bullet->vy), std::bit_cast<uint64_t>(0.1 * std::sin(a)))
            << bullet->vy;
        EXPECT_EQ(bullet->vx > 0.0 ? 1 : -1, c.vxSign);
        EXPECT_EQ(bullet->vy > 0.0 ? 1 : -1, c.vySign);
    }
}

TEST_F(BossTest, BouncingCycleVolleysBombAndOrbiterNeedles) {
    bossActor.aiCounter = BOSS_BOUNCING;
    bossActor.x = 150.0;
    bossActor.y = 100.0;
    bossActor.vx = -2.0;
    bossActor.vy = -2.0;
    for (double angle : {0.0, pi}) {
        Actor* o = SpawnObject(150.0, 100.0, TYPE_HOSTILE, HOSTILE_ORBITER);
        o->angle = angle;
    }
    std::vector<int> volleys, litBombs, orbiterNeedles;
    for (int t = 1; t <= 301; ++t) {
        int bullets = CountKind(HOSTILE_BULLET), drops = CountKind(HOSTILE_DROP_BOMB);
        int rings = CountKind(HOSTILE_RING_BOMB), needles = CountKind(HOSTILE_NEEDLE);
        int volleySounds = Starts(SE_VOLLEY);
        UpdateBoss();
        if (CountKind(HOSTILE_BULLET) - bullets == 1 && CountKind(HOSTILE_DROP_BOMB) - drops == 1 &&
            Starts(SE_VOLLEY) - volleySounds == 1) {
            volleys.push_back(t);
        }
        if (CountKind(HOSTILE_RING_BOMB) > rings) litBombs.push_back(t);
        if (CountKind(HOSTILE_NEEDLE) - needles == 2) orbiterNeedles.push_back(t);
        ASSERT_EQ(std::fabs(bossActor.vx), 2.0);
        ASSERT_EQ(std::fabs(bossActor.vy), 2.0);
    }
    EXPECT_EQ(volleys, (std::vector<int>{40, 80, 120, 160, 200, 240}));
    EXPECT_EQ(litBombs, (std::vector<int>{266}));
    EXPECT_EQ(orbiterNeedles, (std::vector<int>{271, 273, 275, 277, 279}));
    EXPECT_EQ(bossActor.actionTimer, 0);  // 301 updates make one cycle
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->kind == HOSTILE_DROP_BOMB) {
            EXPECT_EQ(o->vx, 0.0);
            EXPECT_EQ(o->vy, -6.0);
        } else if (o->kind == HOSTILE_BULLET) {
            EXPECT_NEAR(std::hypot(o->vx, o->vy), 0.1, 1e-12);
        } else if (o->kind == HOSTILE_RING_BOMB) {
            EXPECT_EQ(o->actionTimer, 1);
            EXPECT_EQ(o->aiCounter, 0);
        }
    }
    UpdateBoss();
    EXPECT_EQ(bossActor.actionTimer, 1);
}

TEST_F(BossTest, OrbiterNeedlesGoFromEachOrbiterTowardThePlayer) {
    ResetActorPools();
    playerActor.x = 100.0;
    playerActor.y = 200.0;
    SpawnObject(140.0, 100.0, TYPE_HOSTILE, HOSTILE_ORBITER);
    SpawnObject(60.0, 200.0, TYPE_HOSTILE, HOSTILE_ORBITER);
    Actor* gone = SpawnObject(10.0, 10.0, TYPE_HOSTILE, HOSTILE_ORBITER);
    gone->alive = 0;
    FireOrbiterNeedles();
    ASSERT_EQ(CountKind(HOSTILE_NEEDLE), 2);
    // The walk meets the newer orbiter first, so the older one's needle is the newest record.
    Actor* fromOlder = objectPool.Head();
    Actor* fromNewer = fromOlder->next;
    EXPECT_EQ(fromOlder->x, 140.0);
    EXPECT_EQ(fromOlder->y, 100.0);
    double a = std::atan2(100.0, -40.0);
    EXPECT_EQ(fromOlder->vx, 4.0 * std::cos(a));
    EXPECT_EQ(fromOlder->vy, 4.0 * std::sin(a));
    EXPECT_EQ(fromOlder->angle, SafeAtan2(fromOlder->vy, fromOlder->vx));
    // Level with the player: the aim along the axis reads 0, straight right, though the player
    // is to the right here anyway.
    EXPECT_EQ(fromNewer->x, 60.0);
    EXPECT_EQ(fromNewer->vx, 4.0);
    EXPECT_EQ(fromNewer->vy, 0.0);
}

struct NeedleCase {
    double angle;
    double vx, vy;
    double expectAngle;
};

TEST_F(BossTest, NeedleAtAngleFliesAlongIt) {
    const NeedleCase cases[] = {
        {0.0, 4.0, 0.0, 0.0},
        {pi, -4.0, 4.0 * std::sin(pi), pi},
        {pi / 2.0, 4.0 * std::cos(pi / 2.0), 4.0, pi / 2.0},
    };
    for (const NeedleCase& c : cases) {
        ResetActorPools();
        SpawnNeedleAtAngle(30.0, 40.0, c.angle, 4.0);
        Actor* n = objectPool.Head();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->kind, HOSTILE_NEEDLE);
        EXPECT_EQ(n->x, 30.0);
        EXPECT_EQ(n->vx, c.vx) << c.angle;
        EXPECT_EQ(n->vy, c.vy) << c.angle;
        EXPECT_NEAR(n->angle, c.expectAngle, 1e-12) << c.angle;
        EXPECT_EQ(n->hitBox.w, 8);
    }
    // A full pool makes nothing and nothing breaks.
    while (objectPool.Spawn() != nullptr) {
    }
    SpawnNeedle(1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(objectPool.liveCount, ACTOR_POOL_CAPACITY);
}

TEST_F(BossTest, FinalPhaseWalksToTheCornerAndStartsTheDeathEventAtItsSixtiethUpdate) {
    bossActor.x = 24.0;
    bossActor.y = 24.0;  // the far corner of the arena
    bossActor.aiCounter = BOSS_BOUNCING;
    HitDownTo(1);
    ASSERT_EQ(bossActor.aiCounter, BOSS_FINAL);
    ASSERT_TRUE(IsBossInFinalPhase());
    for (int t = 1; t <= 37; ++t) UpdateBoss();
    EXPECT_EQ(bossActor.x, 280.0);
    EXPECT_EQ(bossActor.y, 200.0);
    int glows = glowPool.liveCount;
    for (int t = 38; t <= 59; ++t) UpdateBoss();
    EXPECT_EQ(glowPool.liveCount - glows, 11);  // every odd update
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 0);
    UpdateBoss();
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 1);
    EXPECT_EQ(bossActor.x, 280.0);
    EXPECT_EQ(bossActor.y, 200.0);
    EXPECT_EQ(bossActor.shielded, 1);
    EXPECT_EQ(bossActor.frame, 2);
}

// Every odd update of the last phase makes one glow at the boss; its size (54 plus a word mod
// 30), then its angle (a full turn times a unit), then its speed (11 times a unit) are drawn in
// that order.
TEST_F(BossTest, FinalPhaseGlowDrawsItsSizeThenItsAngleThenItsSpeed) {
    bossActor.aiCounter = BOSS_BOUNCING;
    HitDownTo(1);
    ASSERT_EQ(bossActor.aiCounter, BOSS_FINAL);
    bossActor.x = 280.0;
    bossActor.y = 200.0;  // in its corner already: it stays there
    ResetActorPools();
    struct Glow {
        double size, angle, speed;
    };
    SfmtSeed(7);
    std::vector<Glow> expected;
    for (int i = 0; i < 3; ++i) {
        double size = 54.0 + static_cast<double>(SfmtNextUint32() % 30);
        double angle = 2.0 * pi * RandomUnit();
        double speed = 11.0 * RandomUnit();
        expected.push_back({size, angle, speed});
    }
    SfmtSeed(7);
    Updates(6);
    std::vector<const Actor*> glows = Glows();
    ASSERT_EQ(glows.size(), 3u);  // at updates 1, 3 and 5
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(glows[i]->x, 280.0);
        EXPECT_EQ(glows[i]->y, 200.0);
        EXPECT_EQ(glows[i]->glowSize, expected[i].size) << "glow " << i;
        EXPECT_EQ(glows[i]->angle, expected[i].angle) << "glow " << i;
        EXPECT_EQ(glows[i]->speed, expected[i].speed) << "glow " << i;
    }
}

TEST_F(BossTest, FinalPhaseWithThePlayerDownAtItsSixtiethUpdateNeverStartsTheEvent) {
    bossActor.aiCounter = BOSS_BOUNCING;
    HitDownTo(1);
    Updates(59);
    playerActor.state = PLAYER_HIT;
    UpdateBoss();
    playerActor.state = PLAYER_NORMAL;
    Updates(200);
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 0);
}

struct BoundsCase {
    int phase;
    double x, y, vx, vy;
    double expectX, expectY, expectVx, expectVy;
    int expectOnGround;
};

// One update of the move and its bounds rule; the hopping boss's vy has had its 0.3 of gravity
// and the bouncing boss's clock is far from its volleys.
TEST_F(BossTest, ArenaBoundsStopWhileHoppingAndReflectOtherwise) {
    const BoundsCase cases[] = {
        // hopping: stop at the top and the floor, reflect at the sides
        {BOSS_HOPPING, 100.0, 30.0, 0.0, -10.3, 100.0, 24.0, 0.0, 0.0, 0},
        {BOSS_HOPPING, 100.0, 199.0, 0.0, 1.7, 100.0, 200.0, 0.0, 0.0, 1},
        {BOSS_HOPPING, 26.0, 100.0, -3.0, -0.3, 24.0, 100.0, 3.0, 0.0, 0},
        {BOSS_HOPPING, 279.0, 100.0, 3.0, -0.3, 280.0, 100.0, -3.0, 0.0, 0},
        // exactly on the floor line is not below it
        {BOSS_HOPPING, 100.0, 201.0, 0.0, -1.3, 100.0, 200.0, 0.0, -1.0, 0},
        // bouncing: reflect everywhere
        {BOSS_BOUNCING, 100.0, 25.0, 2.0, -2.0, 102.0, 24.0, 2.0, 2.0, 0},
        {BOSS_BOUNCING, 100.0, 199.0, -2.0, 2.0, 98.0, 200.0, -2.0, -2.0, 1},
        {BOSS_BOUNCING, 25.0, 100.0, -2.0, 2.0, 24.0, 102.0, 2.0, 2.0, 0},
        {BOSS_BOUNCING, 279.0, 100.0, 2.0, -2.0, 280.0, 98.0, -2.0, -2.0, 0},
    };
    for (const BoundsCase& c : cases) {
        bossActor.aiCounter = c.phase;
        bossActor.actionTimer = 1;  // hopping: still; bouncing: no volley
        bossActor.x = c.x;
        bossActor.y = c.y;
        bossActor.vx = c.vx;
        bossActor.vy = c.vy;
        bossActor.onGround = 0;
        UpdateBoss();
        EXPECT_NEAR(bossActor.x, c.expectX, 1e-9) << c.phase << " " << c.x << "," << c.y;
        EXPECT_NEAR(bossActor.y, c.expectY, 1e-9) << c.phase << " " << c.x << "," << c.y;
        EXPECT_NEAR(bossActor.vx, c.expectVx, 1e-9) << c.phase << " " << c.x << "," << c.y;
        EXPECT_NEAR(bossActor.vy, c.expectVy, 1e-9) << c.phase << " " << c.x << "," << c.y;
        EXPECT_EQ(bossActor.onGround, c.expectOnGround) << c.phase << " " << c.x << "," << c.y;
    }
}

struct HitCase {
    int awakened;
    int shakeBefore;
    int expectShake;
    int expectPlayerHp;
};

TEST_F(BossTest, HitTakesOneHpFlashesShakesGlowsAndFeedsTheAwakenedSword) {
    const HitCase cases[] = {
        {0, 0, 10, 10},
        {0, 50, 55, 10},
        {100, 47, 55, 11},
        {100, 60, 55, 11},  // above the cap it is brought down to it
    };
    for (const HitCase& c : cases) {
        StartTestStage(BOSS_STAGE);
        playerActor.awakened = c.awakened;
        gameState.shakeAmplitude = c.shakeBefore;
        int hits = Starts(SE_HIT);
        HitBoss();
        EXPECT_EQ(bossActor.hp, 29);
        EXPECT_EQ(bossActor.hurtTimer, 4);
        EXPECT_EQ(gameState.shakeAmplitude, c.expectShake) << c.shakeBefore;
        EXPECT_EQ(glowPool.liveCount, 9);
        EXPECT_EQ(Starts(SE_HIT) - hits, 1);
        EXPECT_EQ(playerActor.hp, c.expectPlayerHp);
        EXPECT_EQ(bossActor.aiCounter, BOSS_HOPPING);
    }
    // Healing has no upper bound.
    playerActor.awakened = 100;
    playerActor.hp = 40;
    HitBoss();
    EXPECT_EQ(playerActor.hp, 41);
}

TEST_F(BossTest, LastPhaseChangeWipesEveryObjectWithGlows) {
    bossActor.aiCounter = BOSS_BOUNCING;
    HitDownTo(2);
    ResetActorPools();
    SpawnObject(50.0, 60.0, TYPE_ITEM, ITEM_CHESTNUT);
    SpawnObject(70.0, 80.0, TYPE_HOSTILE, HOSTILE_ORBITER);
    Actor* marked = SpawnObject(90.0, 100.0, TYPE_HOSTILE, HOSTILE_BULLET);
    marked->alive = 0;  // already marked this frame: it still gets its glows
    HitBoss();
    EXPECT_EQ(bossActor.hp, 1);
    EXPECT_EQ(bossActor.aiCounter, BOSS_FINAL);
    EXPECT_EQ(bossActor.shielded, 1);
    EXPECT_EQ(bossActor.actionTimer, 0);
    EXPECT_EQ(CountObjects(), 0);
    // Per object a still glow of 17 and a random one, then the hit's nine.
    EXPECT_EQ(glowPool.liveCount, 3 * 2 + 9);
    int still = 0;
    for (Actor* g = glowPool.Head(); g != nullptr; g = g->next) {
        if (g->glowSize == 17.0 && g->speed == 0.0) ++still;
    }
    EXPECT_EQ(still, 3);
}

TEST_F(BossTest, ShieldedPhasesTakeNothingFromTheSword) {
    for (int phase : {BOSS_TRANSFORMING, BOSS_FINAL}) {
        StartTestStage(BOSS_STAGE);
        bossActor.aiCounter = phase;
        bossActor.hp = phase == BOSS_FINAL ? 1 : 20;
        UpdateBoss();
        ASSERT_EQ(bossActor.shielded, 1);
        // The player right under the boss, on the strike frame, out of the body's reach by its
        // grace.
        playerActor.x = bossActor.x;
        playerActor.y = bossActor.y + 40.0;
        playerActor.hurtTimer = 10;
        playerActor.actionTimer = STRIKE_FRAME;
        swordActor.x = bossActor.x;
        swordActor.y = bossActor.y;
        int hp = bossActor.hp, hits = Starts(SE_HIT), glows = glowPool.liveCount;
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(bossActor.hp, hp) << phase;
        EXPECT_EQ(bossActor.hurtTimer, 0) << phase;
        EXPECT_EQ(Starts(SE_HIT), hits) << phase;
        EXPECT_EQ(glowPool.liveCount, glows) << phase;
    }
    // Bouncing, the same strike hits.
    StartTestStage(BOSS_STAGE);
    bossActor.aiCounter = BOSS_BOUNCING;
    bossActor.hp = 20;
    bossActor.x = 150.0;
    bossActor.y = 100.0;
    playerActor.x = 150.0;
    playerActor.y = 140.0;
    playerActor.hurtTimer = 10;
    playerActor.actionTimer = STRIKE_FRAME;
    swordActor.x = 150.0;
    swordActor.y = 100.0;
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(bossActor.hp, 19);
}

TEST_F(BossTest, FlashLastsTheHitFrameAndThreeMore) {
    Updates(10);
    HitBoss();
    std::vector<int> flash;
    for (int i = 0; i < 6; ++i) {
        flash.push_back(bossActor.hurtTimer);
        UpdateBoss();
    }
    // As drawn after each frame's contact pass: the hit's frame, then three more.
    EXPECT_EQ(flash, (std::vector<int>{4, 3, 2, 1, 0, 0}));
}

// The last phase counts only while the boss is alive: the boss-death event clears `alive` and
// leaves the phase as it was.
TEST_F(BossTest, FinalPhaseNeedsALiveBoss) {
    struct Case {
        int alive;
        int phase;
        bool final;
    };
    const Case cases[] = {
        {1, BOSS_FINAL, true},         {0, BOSS_FINAL, false},    {1, BOSS_HOPPING, false},
        {1, BOSS_TRANSFORMING, false}, {1, BOSS_BOUNCING, false},
    };
    for (const Case& c : cases) {
        bossActor.alive = c.alive;
        bossActor.aiCounter = c.phase;
        EXPECT_EQ(IsBossInFinalPhase(), c.final) << "alive " << c.alive << " phase " << c.phase;
    }
}

TEST_F(BossTest, NoBossDoesNothing) {
    StartTestStage(0);
    ASSERT_EQ(bossActor.alive, 0);
    Actor before = bossActor;
    int objects = objectPool.liveCount;
    Updates(200);
    EXPECT_EQ(std::memcmp(&before, &bossActor, sizeof before), 0);
    EXPECT_FALSE(IsBossInFinalPhase());
    EXPECT_EQ(objectPool.liveCount, objects);
    EXPECT_EQ(glowPool.liveCount, 0);
}

}  // namespace

namespace {

// The boss's image on the shipped data set: its phase image, plus one while it flashes, drawn
// from its drawBox corner, truncated toward zero and shifted by the shake.
class BossDrawTest : public SceneTest {
   protected:
    static std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }
    static std::vector<uint32_t> Reference(int x, int y, int index) {
        ClearDrawTarget();
        PutGraph(x, y, spriteHandles[SPRITES_BOSS][index], 1);
        return Picture();
    }
};

struct BossImageCase {
    int frame, hurtTimer, alive;
    double x, y;
    int shakeX;
    int expectIndex;  // -1: nothing drawn
    int expectLeft, expectTop;
};

TEST_F(BossDrawTest, PhaseImageFlashAndPlacement) {
    const BossImageCase cases[] = {
        {0, 0, 1, 100.0, 150.0, 0, 0, 68, 118}, {0, 4, 1, 100.0, 150.0, 0, 1, 68, 118},
        {2, 0, 1, 100.7, 150.9, 0, 2, 68, 118}, {2, 1, 1, 100.0, 150.0, 0, 3, 68, 118},
        {2, 0, 1, 20.5, 150.0, 0, 2, -11, 118},  // -11.5 truncates to -11
        {0, 0, 1, 100.0, 150.0, 3, 0, 65, 118}, {0, 0, 0, 100.0, 150.0, 0, -1, 0, 0},
        {7, 0, 1, 100.0, 150.0, 0, -1, 0, 0},  // no such image
    };
    for (const BossImageCase& c : cases) {
        bossActor = Actor{};
        bossActor.alive = c.alive;
        bossActor.frame = c.frame;
        bossActor.hurtTimer = c.hurtTimer;
        bossActor.x = c.x;
        bossActor.y = c.y;
        bossActor.drawBox = bossDrawBox;
        gameState.shakeX = c.shakeX;
        std::vector<uint32_t> expected(320 * 240, 0);
        if (c.expectIndex >= 0) expected = Reference(c.expectLeft, c.expectTop, c.expectIndex);
        ClearDrawTarget();
        DrawBoss();
        EXPECT_TRUE(Picture() == expected)
            << "frame " << c.frame << " hurt " << c.hurtTimer << " at " << c.x;
    }
    gameState.shakeX = 0;
    bossActor = Actor{};
}

}  // namespace
