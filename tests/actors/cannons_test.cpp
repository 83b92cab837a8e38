// Hostiles on clocks: the bombs' fuse ticks and bursts (ring and line, on the ground and in the
// air, into a full pool), the trap cannon's sleep, waking, volley programme and muzzle rule, the
// big cannon's cycle and its breaking-up, and both cannons frozen once the stage is cleared.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <numbers>
#include <vector>

#include "actors/cannons.h"
#include "actors/hostiles.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/sound_effects.h"
#include "stage/stage.h"
#include "tests/stage/world_fixture.h"

namespace {

// Angles are in radians throughout; every expected bullet direction below is built from this value
// and then compared bit for bit.
constexpr double pi = std::numbers::pi;

// Floor row 10 (top face y 160) between walls in columns 0 and 19: a bomb stands at y 153.
constexpr double FLOOR_Y = 153.0;

// A cannon as the map places it in column 16, row 10, so its muzzle is at (214, 144); the
// player below and left of it, so its aim has cosine -0.8 and sine 0.6.
constexpr double CANNON_X = 264.0;
constexpr double CANNON_Y = 112.0;
constexpr double MUZZLE_X = 214.0;
constexpr double MUZZLE_Y = 144.0;
constexpr double PLAYER_X = 134.0;
// From the muzzle to the player is (-80, 60), a distance of 100, so the aim's cosine and sine come
// out exactly. A speed-3 shot along it is (-2.4, 1.8), and a speed-3.4 shot is (-2.72, 2.04).
constexpr double PLAYER_Y = 204.0;

// Each test starts from a world with one floor row and the player at (PLAYER_X, PLAYER_Y).
// TearDown empties the world so records do not carry over into the next test.
class Clocks : public WorldKitTest {
   protected:
    void SetUp() override {
        WorldKitTest::SetUp();
        // Ten empty rows, then row 10 solid across all 20 columns. That row is the only ground,
        // the one FLOOR_Y stands on.
        SetGridForTest({"", "", "", "", "", "", "", "", "", "", "####################"});
        playerActor.x = PLAYER_X;
        playerActor.y = PLAYER_Y;
    }
    void TearDown() override {
        ClearWorldForTest();
        WorldKitTest::TearDown();
    }
};

// A hostile of the given kind at (x, y). onGround is set explicitly: 0, the default, leaves it
// airborne so its update applies the fall.
Actor* Place(int kind, double x, double y, int onGround = 0) {
    Actor* o = SpawnObject(x, y, TYPE_HOSTILE, kind);
    o->onGround = onGround;
    return o;
}

// The live records of objectPool of one type and kind, oldest first.
std::vector<Actor*> Live(int type, int kind) {
    std::vector<Actor*> out;
    for (Actor* a = objectPool.Head(); a != nullptr; a = a->next) {
        if (a->alive != 0 && a->type == type && a->kind == kind) out.insert(out.begin(), a);
    }
    return out;
}

// Hostile bullets only. Sitters used as pool filler and the cannons themselves are other kinds and
// never counted.
std::vector<Actor*> Bullets() {
    return Live(TYPE_HOSTILE, HOSTILE_BULLET);
}

// Leaves exactly `free` records of objectPool unused.
void FillObjectPoolTo(int free) {
    while (objectPool.capacity - objectPool.liveCount > free) {
        SpawnObject(0.0, 0.0, TYPE_HOSTILE, HOSTILE_SITTER);
    }
}

// One update of a cannon; returns copies of the bullets it fired, oldest first, and clears them
// from the pool so that the next volley is counted on its own.
std::vector<Actor> StepCannon(Actor* cannon) {
    UpdateObject(cannon);
    std::vector<Actor> fired;
    for (Actor* b : Bullets()) {
        fired.push_back(*b);
        b->alive = 0;
    }
    objectPool.Sweep();
    return fired;
}

// Comparing the raw bits demands the same rounding exactly. It also tells +0.0 from -0.0, which
// EXPECT_EQ on doubles treats as equal.
uint64_t Bits(double d) {
    return std::bit_cast<uint64_t>(d);
}

// The directions of bullets fired one after another, each turned a step further than the last:
// a running sum, a += step before each bullet. Worked out from the bullet's index instead
// (start + k * step) the angle rounds differently, and a replay would drift.
std::vector<double> RunningAngles(double start, double step, int count) {
    std::vector<double> angles;
    double a = start;
    for (int i = 0; i < count; ++i) {
        a += step;
        angles.push_back(a);
    }
    return angles;
}

// A bullet at the angle with the speed, its velocity compared bit for bit.
void ExpectBullet(const Actor& b, double x, double y, double angle, double speed, const char* what,
                  int index) {
    double vx = std::cos(angle) * speed;
    double vy = std::sin(angle) * speed;
    EXPECT_EQ(b.x, x) << what << " bullet " << index;
    EXPECT_EQ(b.y, y) << what << " bullet " << index;
    EXPECT_EQ(Bits(b.vx), Bits(vx)) << std::setprecision(17) << what << " bullet " << index
                                    << ": vx " << b.vx << ", expected " << vx;
    EXPECT_EQ(Bits(b.vy), Bits(vy)) << std::setprecision(17) << what << " bullet " << index
                                    << ": vy " << b.vy << ", expected " << vy;
    EXPECT_EQ(b.stateTimer, 0);
}

// ---- Bombs ----

using Bombs = Clocks;

// Setting actionTimer to 1 lights the fuse; aiCounter then counts lit updates. Each kind gets a
// fresh pool so the sound counts are taken as differences from their values before the case.
TEST_F(Bombs, LitFuseTicksAtLitFrames0_20_40AndBurstsOnThe60th) {
    for (int kind : {HOSTILE_RING_BOMB, HOSTILE_LINE_BOMB}) {
        ResetActorPools();
        int ticks = SoundStarts(SE_FUSE_TICK);
        int blasts = SoundStarts(SE_BLAST);
        Actor* b = Place(kind, 100.0, FLOOR_Y, 1);
        b->actionTimer = 1;
        for (int n = 1; n <= 60; ++n) {
            UpdateObject(b);
            // Ticks come on updates 1, 21 and 41, so for example after update 30 two ticks have
            // sounded.
            int expectedTicks = (n >= 1) + (n >= 21) + (n >= 41);
            ASSERT_EQ(SoundStarts(SE_FUSE_TICK) - ticks, expectedTicks) << kind << " update " << n;
            ASSERT_EQ(b->aiCounter, n);
            ASSERT_EQ(b->alive, n < 60 ? 1 : 0) << kind << " update " << n;
            ASSERT_EQ(SoundStarts(SE_BLAST) - blasts, n < 60 ? 0 : 1) << kind << " update " << n;
            ASSERT_EQ(Bullets().empty(), n < 60) << kind << " update " << n;
        }
        // A lit bomb resting on the floor never moves while its fuse runs.
        EXPECT_EQ(b->x, 100.0);
        EXPECT_EQ(b->y, FLOOR_Y);
    }
}

// Never lit, so aiCounter stays 0 and no fuse sound or burst happens however long it is updated.
TEST_F(Bombs, UnlitBombNeverBurstsAndStopsSlidingOnceLanded) {
    Actor* b = Place(HOSTILE_RING_BOMB, 100.0, 150.0);
    b->vx = 3.0;
    b->vy = 2.0;
    UpdateObject(b);
    EXPECT_DOUBLE_EQ(b->x, 103.0);
    // 0.7 is added to vy before the move: y goes 150 + (2 + 0.7) = 152.7, while x goes 100 + 3.
    EXPECT_DOUBLE_EQ(b->y, 152.7);
    UpdateObject(b);  // still sliding in the frame it lands
    EXPECT_DOUBLE_EQ(b->x, 106.0);
    // The fall of 3.4 would reach 156.1, but it is stopped at the floor height, and the horizontal
    // move of 3 still happens in that frame.
    EXPECT_DOUBLE_EQ(b->y, FLOOR_Y);
    EXPECT_EQ(b->onGround, 1);
    for (int i = 0; i < 100; ++i) {
        UpdateObject(b);
        // Once landed the slide is cancelled: vx is zeroed and the position holds.
        ASSERT_EQ(b->vx, 0.0);
        ASSERT_DOUBLE_EQ(b->x, 106.0);
        ASSERT_DOUBLE_EQ(b->y, FLOOR_Y);
    }
    EXPECT_EQ(b->alive, 1);
    EXPECT_EQ(b->aiCounter, 0);
    EXPECT_EQ(SoundStarts(SE_FUSE_TICK), 0);
    EXPECT_EQ(objectPool.liveCount, 1);
}

TEST_F(Bombs, RingBombBurstsInto20BulletsIn15DirectionsAndAChestnut) {
    // Starting the shake at 3 shows the burst adds to it rather than setting it: 3 + 46 = 49.
    gameState.shakeAmplitude = 3;
    Actor* b = Place(HOSTILE_RING_BOMB, 100.0, FLOOR_Y, 1);
    b->actionTimer = 1;
    // One lit update short of the burst, so the next update is the 60th.
    b->aiCounter = 59;
    UpdateObject(b);
    EXPECT_EQ(b->alive, 0);
    std::vector<Actor*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 20u);
    // Bullets are grouped by direction rounded to whole degrees. The step of 2pi/15 is 24 degrees.
    std::map<long, int> directions;  // whole degrees -> bullets
    std::vector<double> angles = RunningAngles(0.0, 2.0 * pi / 15.0, 20);
    for (int k = 0; k < 20; ++k) {
        ExpectBullet(*bullets[k], 100.0, FLOOR_Y, angles[k], 3.0, "ring", k);
        double degrees = std::atan2(bullets[k]->vy, bullets[k]->vx) * 180.0 / pi;
        // atan2 gives -180 to 180, so negative readings are shifted by a turn; % 360 folds a
        // rounded 360 back onto 0.
        directions[std::lround(degrees < 0.0 ? degrees + 360.0 : degrees) % 360] += 1;
    }
    EXPECT_EQ(directions.size(), 15u);
    EXPECT_EQ(directions.begin()->first, 0);  // the 15th bullet: a whole turn
    // Bullets 16 to 20 run past the whole turn into 24 to 120 degrees again, so each of these
    // directions carries two bullets.
    for (long d : {24, 48, 72, 96, 120}) EXPECT_EQ(directions[d], 2) << d;
    for (long d : {144, 168, 192, 216, 240, 264, 288, 312, 336, 0}) EXPECT_EQ(directions[d], 1);
    std::vector<Actor*> chestnuts = Live(TYPE_ITEM, ITEM_CHESTNUT);
    ASSERT_EQ(chestnuts.size(), 1u);
    EXPECT_EQ(chestnuts[0]->x, 100.0);
    EXPECT_EQ(chestnuts[0]->y, FLOOR_Y);
    // The chestnut is launched straight up, since a negative vy moves toward smaller y, away from
    // the floor.
    EXPECT_EQ(chestnuts[0]->vy, -5.0);
    EXPECT_EQ(chestnuts[0]->vx, 0.0);
    EXPECT_EQ(gameState.shakeAmplitude, 49);
    EXPECT_EQ(SoundStarts(SE_BLAST), 1);
    EXPECT_EQ(SoundStarts(SE_FUSE_TICK), 0);  // lit frame 59 does not tick
    // 20 bullets and the chestnut make 21; the burst bomb's own record, dead but not yet swept,
    // still counts.
    EXPECT_EQ(objectPool.liveCount, 22);
}

TEST_F(Bombs, LineBombBurstsIntoTwoBulletsEachWay) {
    Actor* b = Place(HOSTILE_LINE_BOMB, 100.0, FLOOR_Y, 1);
    b->actionTimer = 1;
    b->aiCounter = 59;
    UpdateObject(b);
    std::vector<Actor*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 4u);
    // Two speeds to the right, then the same two to the left, in the order they are spawned.
    const double speeds[] = {7.0, 14.0, -7.0, -14.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bullets[i]->vx, speeds[i]) << i;
        // Only near zero: the leftward pair's vertical speed may carry a rounding residue from the
        // direction.
        EXPECT_NEAR(bullets[i]->vy, 0.0, 1e-14) << i;
        EXPECT_EQ(bullets[i]->x, 100.0);
        EXPECT_EQ(bullets[i]->y, FLOOR_Y);
    }
    std::vector<Actor*> chestnuts = Live(TYPE_ITEM, ITEM_CHESTNUT);
    ASSERT_EQ(chestnuts.size(), 1u);
    EXPECT_EQ(chestnuts[0]->vy, -5.0);
    EXPECT_EQ(gameState.shakeAmplitude, 46);
    EXPECT_EQ(SoundStarts(SE_BLAST), 1);
    EXPECT_EQ(b->alive, 0);
}

TEST_F(Bombs, LitBombBurstsInTheAirAndStillFallsThatFrame) {
    Actor* b = Place(HOSTILE_LINE_BOMB, 100.0, 60.0);
    b->vx = 1.0;
    b->vy = 2.0;
    b->actionTimer = 1;
    b->aiCounter = 59;
    UpdateObject(b);
    EXPECT_EQ(b->alive, 0);
    std::vector<Actor*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 4u);
    for (const Actor* bullet : bullets) {
        // Bullets spawn at the position the bomb holds before its last move. The bomb itself still
        // moves and falls: vy goes 2 + 0.7 = 2.7, and y goes 60 + 2.7.
        EXPECT_EQ(bullet->x, 100.0);  // where it burst, before its last move
        EXPECT_EQ(bullet->y, 60.0);
    }
    EXPECT_EQ(Live(TYPE_ITEM, ITEM_CHESTNUT).size(), 1u);
    EXPECT_DOUBLE_EQ(b->x, 101.0);
    EXPECT_DOUBLE_EQ(b->y, 62.7);
    EXPECT_DOUBLE_EQ(b->vy, 2.7);
}

// Re-lighting leaves aiCounter alone, so 30 + 29 updates keep the bomb alive and the 60th in all
// bursts it. There are only three ticks, at lit frames 0, 20 and 40, so the second strike does not
// sound frame 0 again.
TEST_F(Bombs, StruckAgainKeepsItsFuseCount) {
    Actor* b = Place(HOSTILE_RING_BOMB, 100.0, FLOOR_Y, 1);
    b->actionTimer = 1;
    for (int i = 0; i < 30; ++i) UpdateObject(b);
    b->actionTimer = 1;  // what a second strike does
    for (int i = 0; i < 29; ++i) UpdateObject(b);
    EXPECT_EQ(b->alive, 1);
    UpdateObject(b);
    EXPECT_EQ(b->alive, 0);
    EXPECT_EQ(SoundStarts(SE_FUSE_TICK), 3);
}

// One full-pool burst: which kind, how many records are free, and how many bullets and whether a
// chestnut should come out.
struct FullPoolBombCase {
    int kind;
    int free;  // records left when it bursts
    int bullets;
    bool chestnut;
};

TEST_F(Bombs, FullPoolLosesTheLastBulletsAndTheChestnutOnly) {
    // Bullets are spawned before the chestnut, so the chestnut is the first thing lost. A ring
    // needs 21 free records for everything, a line bomb 5, and with 20 or 4 free the chestnut
    // alone is dropped.
    const FullPoolBombCase cases[] = {
        {HOSTILE_RING_BOMB, 0, 0, false},   {HOSTILE_RING_BOMB, 5, 5, false},
        {HOSTILE_RING_BOMB, 20, 20, false}, {HOSTILE_RING_BOMB, 21, 20, true},
        {HOSTILE_LINE_BOMB, 3, 3, false},   {HOSTILE_LINE_BOMB, 5, 4, true},
    };
    for (const FullPoolBombCase& c : cases) {
        ResetActorPools();
        gameState.shakeAmplitude = 0;
        int blasts = SoundStarts(SE_BLAST);
        Actor* b = Place(c.kind, 100.0, FLOOR_Y, 1);
        b->actionTimer = 1;
        b->aiCounter = 59;
        // The pool is filled after the bomb is placed, so the bomb's own record is already among
        // the used ones.
        FillObjectPoolTo(c.free);
        UpdateObject(b);
        std::vector<Actor*> bullets = Bullets();
        ASSERT_EQ(static_cast<int>(bullets.size()), c.bullets) << c.kind << " free " << c.free;
        const double lineSpeeds[] = {7.0, 14.0, -7.0, -14.0};
        std::vector<double> ring = RunningAngles(0.0, 2.0 * pi / 15.0, 20);
        // Whatever does fit comes out in order, with the same directions a burst into an empty
        // pool would give.
        for (int k = 0; k < c.bullets; ++k) {
            if (c.kind == HOSTILE_RING_BOMB) {
                ExpectBullet(*bullets[k], 100.0, FLOOR_Y, ring[k], 3.0, "ring", k);
            } else {
                EXPECT_EQ(bullets[k]->vx, lineSpeeds[k]);
            }
        }
        EXPECT_EQ(Live(TYPE_ITEM, ITEM_CHESTNUT).size(), c.chestnut ? 1u : 0u);
        EXPECT_EQ(b->alive, 0);
        // The shake and the blast sound come regardless of how many bullets fit.
        EXPECT_EQ(gameState.shakeAmplitude, 46);
        EXPECT_EQ(SoundStarts(SE_BLAST), blasts + 1);
    }
}

// ---- Trap cannon ----

using TrapCannon = Clocks;

// A trap cannon at CANNON_X, CANNON_Y, so its muzzle is at MUZZLE_X, MUZZLE_Y. It is placed
// airborne, with onGround 0.
Actor* PlaceTrapCannon() {
    return Place(HOSTILE_TRAP_CANNON, CANNON_X, CANNON_Y);
}

// While asleep only stateTimer counts updates; actionTimer, frame and aiCounter stay 0. Waking
// sets all three in the same update that sees the player's action.
TEST_F(TrapCannon, SleepsUntilThePlayerActsAndWakesInThatFrame) {
    Actor* c = PlaceTrapCannon();
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(StepCannon(c).empty());
        ASSERT_EQ(c->stateTimer, i);
        ASSERT_EQ(c->frame, 0);
        ASSERT_EQ(c->actionTimer, 0);
        ASSERT_EQ(c->aiCounter, 0);
    }
    stageState.playerActed = 1;
    StepCannon(c);
    EXPECT_EQ(c->actionTimer, 1);
    EXPECT_EQ(c->frame, 1);
    EXPECT_EQ(c->aiCounter, 1);
    // Clearing the flag afterwards does not put it back to sleep; aiCounter keeps counting.
    stageState.playerActed = 0;  // awake for good
    StepCannon(c);
    EXPECT_EQ(c->aiCounter, 2);
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 0);
}

TEST_F(TrapCannon, WakesItselfOnIts121stFrameAndWakesTheOthers) {
    // Walk order is newest first: `before` is updated ahead of `self`, `after` behind it.
    Actor* after = PlaceTrapCannon();
    Actor* self = PlaceTrapCannon();
    Actor* before = PlaceTrapCannon();
    for (int i = 1; i <= 120; ++i) {
        objectPool.ForEach(UpdateObject);
        ASSERT_EQ(stageState.playerActed, 0) << "frame " << i;
        ASSERT_EQ(self->actionTimer, 0);
    }
    // Only `self` has lived 120 frames.
    before->stateTimer = 0;
    after->stateTimer = 0;
    // On this frame `self` raises playerActed. `after` is updated later in the same walk, so it
    // wakes in this frame; `before` has already been updated and only wakes on the next frame.
    objectPool.ForEach(UpdateObject);
    EXPECT_EQ(stageState.playerActed, 1);
    EXPECT_EQ(self->aiCounter, 1);
    EXPECT_EQ(after->aiCounter, 1);
    EXPECT_EQ(after->stateTimer, 1);
    EXPECT_EQ(before->actionTimer, 0);
    EXPECT_EQ(before->frame, 0);
    objectPool.ForEach(UpdateObject);
    EXPECT_EQ(before->aiCounter, 1);
    EXPECT_EQ(before->frame, 1);
    EXPECT_EQ(self->aiCounter, 2);
}

// The trap cannon's programme by aiCounter. Aimed singles at 30, 60 and 90. Singles every 15 from
// 105 to 195 (7 volleys). Sevens every 10 from 240 to 290 (6 volleys). Rings of 45 every 25 from
// 400 onward, with no upper bound.
int TrapVolleySize(int t) {
    if (t == 30 || t == 60 || t == 90) return 1;
    if (t >= 105 && t <= 195 && t % 15 == 0) return 1;
    if (t >= 240 && t <= 290 && t % 10 == 0) return 7;
    if (t >= 400 && (t - 400) % 25 == 0) return 45;
    return 0;
}

TEST_F(TrapCannon, FiresItsProgrammeWhileTheMuzzleIsRightOfThePlayer) {
    // Set before placing, so the cannon wakes on its first update and aiCounter equals t.
    stageState.playerActed = 1;
    Actor* c = PlaceTrapCannon();
    int volleys = 0;
    double base = 0.0;  // the rotating base, a running sum of its steps too
    for (int t = 1; t <= 560; ++t) {
        std::vector<Actor> fired = StepCannon(c);
        ASSERT_EQ(c->aiCounter, t);
        ASSERT_EQ(static_cast<int>(fired.size()), TrapVolleySize(t)) << "t " << t;
        if (TrapVolleySize(t) > 0) ++volleys;
        ASSERT_EQ(SoundStarts(SE_VOLLEY), volleys) << "t " << t;
        // The first three singles fly at speed 3 along the aim, which gives (-2.4, 1.8).
        if (t == 30 || t == 60 || t == 90) {
            EXPECT_EQ(fired[0].x, MUZZLE_X);
            EXPECT_EQ(fired[0].y, MUZZLE_Y);
            EXPECT_NEAR(fired[0].vx, -2.4, 1e-12);
            EXPECT_NEAR(fired[0].vy, 1.8, 1e-12);
        } else if (TrapVolleySize(t) == 1) {
            // Later singles fly at speed 3.4 along the same aim, which gives (-2.72, 2.04).
            EXPECT_NEAR(fired[0].vx, -2.72, 1e-12) << "t " << t;
            EXPECT_NEAR(fired[0].vy, 2.04, 1e-12) << "t " << t;
            EXPECT_EQ(fired[0].x, MUZZLE_X);
        } else if (TrapVolleySize(t) == 7) {
            // Each seven first turns the base by pi/15. Its bullets then start a seventh of a turn
            // past the new base.
            base += pi / 15.0;
            EXPECT_EQ(Bits(c->volleyAngle), Bits(base)) << "t " << t;
            std::vector<double> seven = RunningAngles(base, 2.0 * pi / 7.0, 7);
            for (int k = 0; k < 7; ++k) {
                ExpectBullet(fired[k], MUZZLE_X, MUZZLE_Y, seven[k], 5.0, "seven", k);
            }
        } else if (TrapVolleySize(t) == 45) {
            base += pi / 15.0;  // the base turns at each ring as at each seven
            EXPECT_EQ(Bits(c->volleyAngle), Bits(base)) << "t " << t;
            // The slow bullets run on from where the fast ones ended.
            std::vector<double> fast = RunningAngles(base, 2.0 * pi / 32.0, 32);
            // After the 32 fast bullets, 12 slow ones follow, a twelfth of a turn apart.
            std::vector<double> slow = RunningAngles(fast.back(), pi / 6.0, 12);
            for (int k = 0; k < 32; ++k) {
                ExpectBullet(fired[k], MUZZLE_X, MUZZLE_Y, fast[k], 5.0, "ring fast", k);
            }
            for (int k = 0; k < 12; ++k) {
                ExpectBullet(fired[32 + k], MUZZLE_X, MUZZLE_Y, slow[k], 3.0, "ring slow", k);
            }
            // The 45th bullet is not on the ring: it starts 16 below the muzzle and flies left at
            // speed 10.
            EXPECT_EQ(fired[44].x, MUZZLE_X);
            EXPECT_EQ(fired[44].y, MUZZLE_Y + 16.0);
            EXPECT_EQ(fired[44].vx, -10.0);
            EXPECT_EQ(fired[44].vy, 0.0);
        }
    }
    // Up to 560 there are 3 aimed singles, 7 later singles, 6 sevens and rings at 400, 425 and so
    // on up to 550, which makes 7 rings.
    EXPECT_EQ(volleys, 3 + 7 + 6 + 7);
}

TEST_F(TrapCannon, AimAlongAnAxisReadsAsPointingRight) {
    stageState.playerActed = 1;
    Actor* c = PlaceTrapCannon();
    playerActor.x = 100.0;
    // The player is exactly level with the muzzle, so the aim has no vertical part.
    playerActor.y = MUZZLE_Y;  // straight left of the muzzle
    // The next update is t 30, the first aimed single.
    c->aiCounter = 29;
    std::vector<Actor> fired = StepCannon(c);
    ASSERT_EQ(fired.size(), 1u);
    // The shot goes right at the full speed of 3, away from the player.
    EXPECT_EQ(fired[0].vx, 3.0);
    EXPECT_EQ(fired[0].vy, 0.0);
}

TEST_F(TrapCannon, PlayerAtOrRightOfTheMuzzleLosesTheVolleyButTheClockRuns) {
    stageState.playerActed = 1;
    Actor* c = PlaceTrapCannon();
    // An x equal to the muzzle's counts as right of it, so no volley fires, although aiCounter
    // keeps advancing.
    playerActor.x = MUZZLE_X;
    for (int t = 1; t <= 400; ++t) {
        ASSERT_TRUE(StepCannon(c).empty()) << "t " << t;
        ASSERT_EQ(c->aiCounter, t);
    }
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 0);
    EXPECT_EQ(c->volleyAngle, 0.0);
    // Half a unit left of the muzzle is enough to fire again. The sevens at 240 to 290 were lost,
    // so the ring at 425 is the first volley.
    playerActor.x = MUZZLE_X - 0.5;
    for (int t = 401; t < 425; ++t) ASSERT_TRUE(StepCannon(c).empty()) << "t " << t;
    std::vector<Actor> fired = StepCannon(c);
    EXPECT_EQ(fired.size(), 45u);
    EXPECT_DOUBLE_EQ(c->volleyAngle, pi / 15.0);  // the lost volleys never turned it
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 1);
    playerActor.x = 300.0;
    // With the player right of the muzzle, the ring due at 450 is lost as well.
    for (int t = 426; t <= 450; ++t) ASSERT_TRUE(StepCannon(c).empty()) << "t " << t;
}

TEST_F(TrapCannon, StandsFrozenWhileThePlayerHasCleared) {
    // The cleared flag is set before either cannon is placed, so both are frozen from their first
    // update.
    playerActor.cleared = 1;
    Actor* asleep = PlaceTrapCannon();
    // 120 sleeping frames: one more unfrozen update would make it wake itself.
    asleep->stateTimer = 120;
    Actor* awake = PlaceTrapCannon();
    awake->actionTimer = 1;
    awake->frame = 1;
    // aiCounter 29: its next unfrozen update is t 30.
    awake->aiCounter = 29;
    awake->stateTimer = 40;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(StepCannon(asleep).empty());
        ASSERT_TRUE(StepCannon(awake).empty());
    }
    EXPECT_EQ(asleep->stateTimer, 120);
    EXPECT_EQ(stageState.playerActed, 0);
    // Neither counter moved in ten frozen updates.
    EXPECT_EQ(awake->aiCounter, 29);
    EXPECT_EQ(awake->stateTimer, 40);
    stageState.playerActed = 1;  // not even the player's action wakes it
    StepCannon(asleep);
    EXPECT_EQ(asleep->actionTimer, 0);
    EXPECT_EQ(asleep->frame, 0);
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 0);
    playerActor.cleared = 0;
    // Clearing the flag lets the held counter reach t 30 at once.
    EXPECT_EQ(StepCannon(awake).size(), 1u);  // t 30 at last
}

TEST_F(TrapCannon, FullPoolCutsTheRingShortAndStillSounds) {
    stageState.playerActed = 1;
    Actor* c = PlaceTrapCannon();
    // The next update is t 400, the first ring. With the base starting at 0, this ring's base
    // turns to pi/15.
    c->aiCounter = 399;
    // 33 free records take the 32 fast bullets and only the first slow one; the other slow bullets
    // and the extra bullet are lost.
    FillObjectPoolTo(33);
    UpdateObject(c);
    std::vector<Actor*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 33u);
    std::vector<double> fast = RunningAngles(pi / 15.0, 2.0 * pi / 32.0, 32);
    ExpectBullet(*bullets[31], MUZZLE_X, MUZZLE_Y, fast[31], 5.0, "fast", 31);
    ExpectBullet(*bullets[32], MUZZLE_X, MUZZLE_Y, fast[31] + pi / 6.0, 3.0, "slow", 0);
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 1);
    ResetActorPools();
    c = PlaceTrapCannon();
    c->actionTimer = 1;
    // The next update is t 240, the first seven. With no free record at all, its only visible
    // effects are the turned base and the sound.
    c->aiCounter = 239;
    FillObjectPoolTo(0);
    UpdateObject(c);
    EXPECT_DOUBLE_EQ(c->volleyAngle, pi / 15.0);  // the base turns even with no bullet
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 2);
}

// ---- Big cannon ----

using BigCannon = Clocks;

// A big cannon at the same place as the trap cannon, and so with the same muzzle.
Actor* PlaceBigCannon() {
    return Place(HOSTILE_BIG_CANNON, CANNON_X, CANNON_Y);
}

// Unlike the trap cannon it needs no player action: actionTimer is 1 from its first update. Its
// fan comes at the 9th update even when the player stands right of the muzzle.
TEST_F(BigCannon, FirstFanComesAtItsNinthFrameWhereverThePlayerStands) {
    struct Case {
        double px, py;
        double aim;
    };
    const Case cases[] = {
        {PLAYER_X, PLAYER_Y, std::atan2(PLAYER_Y - MUZZLE_Y, PLAYER_X - MUZZLE_X)},
        {300.0, MUZZLE_Y, 0.0},  // right of the muzzle, level with it
        {100.0, 20.0, std::atan2(-124.0, -114.0)}};
    int volleys = 0;
    for (const Case& c : cases) {
        ResetActorPools();
        playerActor.x = c.px;
        playerActor.y = c.py;
        Actor* cannon = PlaceBigCannon();
        for (int t = 1; t <= 8; ++t) {
            ASSERT_TRUE(StepCannon(cannon).empty()) << "t " << t;
            ASSERT_EQ(cannon->actionTimer, 1);
            ASSERT_EQ(cannon->frame, 0);
        }
        ASSERT_EQ(SoundStarts(SE_VOLLEY), volleys);
        std::vector<Actor> fired = StepCannon(cannon);
        ASSERT_EQ(fired.size(), 3u);
        ExpectBullet(fired[0], MUZZLE_X, MUZZLE_Y, c.aim - pi / 6.0, 3.4, "fan", 0);
        ExpectBullet(fired[1], MUZZLE_X, MUZZLE_Y, c.aim, 3.4, "fan", 1);
        ExpectBullet(fired[2], MUZZLE_X, MUZZLE_Y, c.aim + pi / 6.0, 3.4, "fan", 2);
        EXPECT_EQ(SoundStarts(SE_VOLLEY), ++volleys);
    }
}

// The big cannon's cycle by aiCounter: a fan at 9, fans every 15 from 30 to 105, sevens every 10
// from 160 to 220, and rings of 44 every 25 from 275 to 350. That is 7 fans, 7 sevens and 4 rings
// per cycle.
int BigVolleySize(int t) {
    if (t == 9) return 3;
    if (t >= 30 && t <= 105 && t % 15 == 0) return 3;
    if (t >= 160 && t <= 220 && t % 10 == 0) return 7;
    if (t >= 275 && t <= 350 && t % 25 == 0) return 44;
    return 0;
}

TEST_F(BigCannon, RunsA441FrameCycleOfFansRotatingSevensAndRings) {
    Actor* c = PlaceBigCannon();
    int volleys = 0;
    // Never reset between cycles: the sevens of the second cycle keep turning the base from where
    // the first cycle left it.
    double base = 0.0;  // the rotating base, a running sum of its steps
    for (int n = 1; n <= 2 * 441 + 20; ++n) {
        // t runs from 1 to 441 and then repeats. aiCounter reads 0 at t 441, so the following
        // update counts 1 again.
        int t = (n - 1) % 441 + 1;
        std::vector<Actor> fired = StepCannon(c);
        ASSERT_EQ(c->aiCounter, t == 441 ? 0 : t) << "update " << n;
        ASSERT_EQ(static_cast<int>(fired.size()), BigVolleySize(t)) << "update " << n;
        if (BigVolleySize(t) > 0) ++volleys;
        ASSERT_EQ(SoundStarts(SE_VOLLEY), volleys) << "update " << n;
        if (BigVolleySize(t) == 3) {
            // The fan takes its directions from the index: the aim, and a twelfth of a turn
            // either side of it.
            double aim = std::atan2(PLAYER_Y - MUZZLE_Y, PLAYER_X - MUZZLE_X);
            const double fan[] = {aim - pi / 6.0, aim, aim + pi / 6.0};
            for (int k = 0; k < 3; ++k) {
                ExpectBullet(fired[k], MUZZLE_X, MUZZLE_Y, fan[k], 3.4, "fan", k);
            }
        } else if (BigVolleySize(t) == 7) {
            base += pi / 15.0;
            EXPECT_EQ(Bits(c->volleyAngle), Bits(base)) << "update " << n;
            std::vector<double> seven = RunningAngles(base, 2.0 * pi / 7.0, 7);
            for (int k = 0; k < 7; ++k) {
                ExpectBullet(fired[k], MUZZLE_X, MUZZLE_Y, seven[k], 5.0, "seven", k);
            }
        } else if (BigVolleySize(t) == 44) {
            // From angle 0 every time, the rotating base left alone, no extra bullet.
            std::vector<double> fast = RunningAngles(0.0, 2.0 * pi / 32.0, 32);
            std::vector<double> slow = RunningAngles(fast.back(), pi / 6.0, 12);
            for (int k = 0; k < 32; ++k) {
                ExpectBullet(fired[k], MUZZLE_X, MUZZLE_Y, fast[k], 5.0, "ring fast", k);
            }
            for (int k = 0; k < 12; ++k) {
                ExpectBullet(fired[32 + k], MUZZLE_X, MUZZLE_Y, slow[k], 3.0, "ring slow", k);
            }
            EXPECT_EQ(Bits(c->volleyAngle), Bits(base));
        }
    }
    // Two full cycles of 18 volleys each, plus the fan at t 9 of the third cycle, which falls
    // within the 20 extra updates.
    EXPECT_EQ(volleys, 2 * (7 + 7 + 4) + 1);
    EXPECT_EQ(c->alive, 1);
}

TEST_F(BigCannon, FullPoolCutsTheRingShort) {
    Actor* c = PlaceBigCannon();
    // The next update is t 275, the first ring. 34 free records take the 32 fast bullets and the
    // first two slow ones.
    c->aiCounter = 274;
    FillObjectPoolTo(34);
    UpdateObject(c);
    std::vector<Actor*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 34u);
    std::vector<double> fast = RunningAngles(0.0, 2.0 * pi / 32.0, 32);
    std::vector<double> slow = RunningAngles(fast.back(), pi / 6.0, 2);
    ExpectBullet(*bullets[32], MUZZLE_X, MUZZLE_Y, slow[0], 3.0, "slow", 0);
    ExpectBullet(*bullets[33], MUZZLE_X, MUZZLE_Y, slow[1], 3.0, "slow", 1);
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 1);
}

TEST_F(BigCannon, BreaksUpOver49UpdatesOnceStruckEvenAfterTheClear) {
    // The same breaking-up runs with and without the cleared flag, each on a fresh pool and shake.
    for (int cleared : {0, 1}) {
        ResetActorPools();
        gameState.shakeAmplitude = 0;
        playerActor.cleared = cleared;
        int rumbles = SoundStarts(SE_RUMBLE);
        int blasts = SoundStarts(SE_BLAST);
        int volleys = SoundStarts(SE_VOLLEY);
        Actor* c = PlaceBigCannon();
        // A fan would come on the next update, but breaking up stops the volleys and holds
        // aiCounter at 8.
        c->aiCounter = 8;  // a fan would be due next
        c->dyingTimer = 1;
        for (int i = 1; i <= 49; ++i) {
            ASSERT_TRUE(StepCannon(c).empty()) << "update " << i;
            ASSERT_EQ(c->frame, 1);
            ASSERT_EQ(c->dyingTimer, i + 1);
            ASSERT_EQ(c->aiCounter, 8);
            // The shake is 20 on the first breaking-up update and rises by 1 each update after,
            // reaching 20 + 48 = 68.
            ASSERT_EQ(gameState.shakeAmplitude, 20 + (i - 1)) << "update " << i;
            ASSERT_EQ(c->alive, i < 49 ? 1 : 0) << "update " << i;
            if (i < 49) {
                // One glow of size 44 per update, at a random point in a box from 60 left to 60
                // right of the cannon and 64 down from its y, with speed from 0 to 0.2.
                ASSERT_EQ(glowPool.liveCount, i);
                const Actor* g = glowPool.Head();
                ASSERT_EQ(g->glowSize, 44.0);
                ASSERT_GE(g->speed, 0.0);
                ASSERT_LE(g->speed, 0.2);
                ASSERT_GE(g->x, CANNON_X - 60.0);
                ASSERT_LE(g->x, CANNON_X + 60.0);
                ASSERT_GE(g->y, CANNON_Y);
                ASSERT_LE(g->y, CANNON_Y + 64.0);
                // A rumble on every 4th update, at i = 3, 7, 11 and so on: 12 in all over the
                // first 48 updates.
                ASSERT_EQ(SoundStarts(SE_RUMBLE) - rumbles, (i + 1) / 4) << "update " << i;
                ASSERT_EQ(SoundStarts(SE_BLAST), blasts);
            }
        }
        EXPECT_EQ(SoundStarts(SE_RUMBLE) - rumbles, 12);
        EXPECT_EQ(SoundStarts(SE_BLAST) - blasts, 1);
        EXPECT_EQ(SoundStarts(SE_VOLLEY), volleys);
        EXPECT_EQ(gameState.shakeAmplitude, 68);
        // The last update: 10 bursts of 3 over the hitBox and one big glow on the cannon.
        EXPECT_EQ(glowPool.liveCount, 48 + 30 + 1);
        const Actor* big = glowPool.Head();
        EXPECT_EQ(big->glowSize, 120.0);
        EXPECT_EQ(big->x, CANNON_X);
        EXPECT_EQ(big->y, CANNON_Y);
        EXPECT_EQ(big->speed, 0.0);
        int small = 0;
        // Walking from the newest glow, the burst glows come before the size-44 glows of earlier
        // updates, so the walk stops at the first of those.
        for (const Actor* g = big->next; g != nullptr && g->glowSize != 44.0; g = g->next) {
            EXPECT_GE(g->x, CANNON_X - 60.0);
            EXPECT_LE(g->x, CANNON_X + 60.0);
            EXPECT_GE(g->y, CANNON_Y);
            EXPECT_LE(g->y, CANNON_Y + 64.0);
            ++small;
        }
        EXPECT_EQ(small, 30);
        // Breaking up leaves no chestnut.
        EXPECT_TRUE(Live(TYPE_ITEM, ITEM_CHESTNUT).empty());
        objectPool.Sweep();
        EXPECT_EQ(objectPool.liveCount, 0);
        // Empties the glows so the second case counts its glows from zero.
        glowPool.Reset();
    }
}

TEST_F(BigCannon, BreakingUpDrawsItsRandomNumbersPointFirstThenAngleThenSpeed) {
    // A replay depends on the order of the draws: x, y of the point, then angle, then speed.
    Actor* c = PlaceBigCannon();
    c->dyingTimer = 1;
    // The expected values are drawn after seeding, then the seed is set again so the cannon's
    // update draws the very same numbers.
    SfmtSeed(777);
    double gx = CANNON_X - 60.0 + RandomUnit() * 120.0;
    double gy = CANNON_Y + RandomUnit() * 64.0;
    double angle = RandomUnit() * 2.0 * pi;
    double speed = RandomUnit() * 0.2;
    SfmtSeed(777);
    UpdateObject(c);
    ASSERT_EQ(glowPool.liveCount, 1);
    const Actor* g = glowPool.Head();
    EXPECT_EQ(g->x, gx);
    EXPECT_EQ(g->y, gy);
    EXPECT_EQ(g->angle, angle);
    EXPECT_EQ(g->speed, speed);
}

// The last update of the breaking-up: ten random points of the hitBox, each with its burst of
// three random glows, and only then the angle of the big glow on the cannon.
TEST_F(BigCannon, LastBreakingUpUpdateDrawsTheTenBurstsThenTheBigGlowsAngle) {
    struct RandomGlow {
        double x, y, speed, angle, size;
    };
    for (uint32_t seed : {777u, 4242u}) {
        SCOPED_TRACE(seed);
        ResetActorPools();
        glowPool.Reset();
        Actor* c = PlaceBigCannon();
        // One short of BIG_CANNON_BREAK_END, so the next update is the last.
        c->dyingTimer = BIG_CANNON_BREAK_END - 1;
        SfmtSeed(seed);
        std::vector<RandomGlow> bursts;
        for (int point = 0; point < 10; ++point) {
            double gx = CANNON_X - 60.0 + RandomUnit() * 120.0;
            double gy = CANNON_Y + RandomUnit() * 64.0;
            for (int i = 0; i < 3; ++i) {
                double r1 = RandomUnit();
                double r2 = RandomUnit();
                double r3 = RandomUnit();
                // For each of the three glows of a burst: speed from 1 to 8, any angle, and size
                // from 10 to 13, drawn in that order.
                bursts.push_back({gx, gy, r1 * 7.0 + 1.0, r2 * 2.0 * pi, r3 * 3.0 + 10.0});
            }
        }
        // The big glow's angle is drawn after all 30 burst glows, so it comes from the 101st
        // number drawn.
        double bigAngle = RandomUnit() * 2.0 * pi;
        SfmtSeed(seed);
        UpdateObject(c);
        ASSERT_EQ(c->alive, 0);
        std::vector<const Actor*> glows;
        for (const Actor* g = glowPool.Head(); g != nullptr; g = g->next) {
            // The glow pool is also newest first; reversed, index 0 is the first burst glow and
            // index 30 the big one.
            glows.insert(glows.begin(), g);
        }
        ASSERT_EQ(glows.size(), 31u);
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Bits(glows[i]->x), Bits(bursts[i].x));
            EXPECT_EQ(Bits(glows[i]->y), Bits(bursts[i].y));
            EXPECT_EQ(Bits(glows[i]->speed), Bits(bursts[i].speed));
            EXPECT_EQ(Bits(glows[i]->angle), Bits(bursts[i].angle));
            EXPECT_EQ(Bits(glows[i]->glowSize), Bits(bursts[i].size));
        }
        const Actor* big = glows[30];
        EXPECT_EQ(big->x, CANNON_X);
        EXPECT_EQ(big->y, CANNON_Y);
        EXPECT_EQ(big->speed, 0.0);
        EXPECT_EQ(big->glowSize, 120.0);
        EXPECT_EQ(Bits(big->angle), Bits(bigAngle)) << std::setprecision(17) << big->angle;
    }
}

// Along an axis from the muzzle the aim reads 0, pointing right, exactly: a player level with
// the muzzle and left of it gets the fan at -30, 0 and 30 degrees, not round pi; so does a
// player straight above or below the muzzle.
TEST_F(BigCannon, AimAlongAnAxisReadsAsPointingRight) {
    struct Case {
        const char* where;
        double px, py;
    };
    const Case cases[] = {
        {"level, left of the muzzle", 100.0, MUZZLE_Y},
        {"level, right of the muzzle", 300.0, MUZZLE_Y},
        {"straight below the muzzle", MUZZLE_X, 220.0},
        {"straight above the muzzle", MUZZLE_X, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ResetActorPools();
        playerActor.x = c.px;
        playerActor.y = c.py;
        Actor* cannon = PlaceBigCannon();
        // The next update is t 9, the first fan.
        cannon->aiCounter = 8;
        std::vector<Actor> fired = StepCannon(cannon);
        ASSERT_EQ(fired.size(), 3u);
        // In all four cases the middle bullet flies at angle 0 and the other two a twelfth of a
        // turn either side of it.
        ExpectBullet(fired[0], MUZZLE_X, MUZZLE_Y, -pi / 6.0, 3.4, "fan", 0);
        ExpectBullet(fired[1], MUZZLE_X, MUZZLE_Y, 0.0, 3.4, "fan", 1);
        ExpectBullet(fired[2], MUZZLE_X, MUZZLE_Y, pi / 6.0, 3.4, "fan", 2);
        EXPECT_EQ(fired[1].vx, 3.4);
        // Its vertical speed must be +0.0 exactly, which only a bit comparison can tell apart from
        // -0.0.
        EXPECT_EQ(Bits(fired[1].vy), Bits(0.0));
    }
}

TEST_F(BigCannon, StandsFrozenWhileThePlayerHasCleared) {
    playerActor.cleared = 1;
    Actor* c = PlaceBigCannon();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(StepCannon(c).empty());
    // Frozen from its first update, so it never even starts its cycle: actionTimer stays 0 as well
    // as aiCounter.
    EXPECT_EQ(c->aiCounter, 0);
    EXPECT_EQ(c->actionTimer, 0);
    EXPECT_EQ(SoundStarts(SE_VOLLEY), 0);
    playerActor.cleared = 0;
    // Once the flag is cleared the cycle begins from the start: eight empty updates and then the
    // fan at the 9th.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(StepCannon(c).empty());
    EXPECT_EQ(StepCannon(c).size(), 3u);
}

}  // namespace
