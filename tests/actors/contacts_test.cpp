// The contact pass: the overlap rule, the player hurt by hostiles and the boss's body (one hurt a
// frame), items taken newest first once old enough, the strike frame of each swing with its copy
// of the sword, the cells it breaks up to the grid's edges, every hostile kind's result with the
// shake and sound of each hit, the strike's order (cells row by row, then the hostiles still
// alive, then a live boss), and the pass inside the play frame on a real stage.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "actors/boss.h"
#include "actors/contacts.h"
#include "actors/items.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "object_test_support.h"
#include "tests/flow/scene_driver.h"
#include "tests/stage/world_fixture.h"

namespace {

constexpr const char* KILL_MESSAGE = "――ッ！　これは痛い！";
constexpr double PLAYER_X = 100.0, PLAYER_Y = 100.0;
constexpr double SWORD_X = 200.0, SWORD_Y = 60.0;  // well clear of the player

// The player standing at (100, 100) with full hit points, the sword at rest over (200, 60),
// nothing else in the world; everything is put back after the test.
void SetUpContactWorld() {
    ClearWorldForTest();
    for (EventTimer& timer : eventTimers) timer = EventTimer{};
    playerActor.x = PLAYER_X;
    playerActor.y = PLAYER_Y;
    playerActor.hp = PLAYER_START_HP;
    swordActor.x = SWORD_X;
    swordActor.y = SWORD_Y;
}

class Contacts : public ::testing::Test {
   protected:
    void SetUp() override { SetUpContactWorld(); }
    SharedStateGuard guard_;
};

// The same world on the real kit, each sound effect with a handle of its own to count starts.
class ContactSounds : public WorldKitTest {
   protected:
    void SetUp() override {
        WorldKitTest::SetUp();
        SetUpContactWorld();
    }
    SharedStateGuard guard_;
};

int CountLogText(const char* text) {
    int n = 0;
    for (const LogLine& line : LogLines()) n += line.text == text ? 1 : 0;
    return n;
}

void SwingAtStrikeFrame(int awakened) {
    playerActor.awakened = awakened;
    playerActor.actionTimer = awakened > 0 ? AWAKENED_STRIKE_FRAME : STRIKE_FRAME;
}

Actor* OldItem(int kind, double x, double y) {
    Actor* item = Place(TYPE_ITEM, kind, x, y);
    item->stateTimer = ITEM_TAKE_AGE + 1;
    return item;
}

// ---- HitboxesOverlap ----

struct OverlapCase {
    double ax, ay;
    Box a;
    double bx, by;
    Box b;
    bool overlap;
};

TEST(HitboxesOverlap, StrictOnEveryEdgeAndTheSameBothWays) {
    const Box ten = {0, 0, 10, 10};
    const OverlapCase cases[] = {
        {0, 0, ten, 10, 0, ten, false},                          // right edge on left edge
        {0, 0, ten, 0, 10, ten, false},                          // bottom edge on top edge
        {0, 0, ten, 10, 10, ten, false},                         // corners only
        {0, 0, ten, -10, 5, ten, false},                         // left edge on right edge
        {0, 0, ten, 3, -10, ten, false},                         // top edge on bottom edge
        {0, 0, ten, 9.999, 0, ten, true},                        // a sliver across the edge
        {0, 0, ten, 0, 9.5, ten, true},                          //
        {0, 0, ten, -9.5, -9.5, ten, true},                      // corner over corner
        {0, 0, ten, 20, 0, ten, false},                          // apart
        {0, 0, {-16, -16, 32, 32}, 3, 3, {-1, -1, 2, 2}, true},  // one inside the other
        {0.25, 0, {0, 0, 1, 1}, 1.25, 0, {0, 0, 1, 1}, false},   // fractional edges that touch
        {-3.5, -3.5, {0, 0, 4, 4}, 0, 0, {0, 0, 4, 4}, true},    // half a pixel over the origin
        // The player's box (x 96-104, y 96-108) against an object's (x +-5, y +-7).
        {100, 100, playerHitBox, 109, 100, objectHitBox, false},
        {100, 100, playerHitBox, 108.5, 100, objectHitBox, true},
        {100, 100, playerHitBox, 91, 100, objectHitBox, false},
        {100, 100, playerHitBox, 100, 115, objectHitBox, false},
        {100, 100, playerHitBox, 100, 114.5, objectHitBox, true},
        {100, 100, playerHitBox, 100, 89, objectHitBox, false},
        {100, 100, playerHitBox, 100, 89.5, objectHitBox, true},
    };
    int i = 0;
    for (const OverlapCase& c : cases) {
        Actor a{}, b{};
        a.x = c.ax;
        a.y = c.ay;
        a.hitBox = c.a;
        b.x = c.bx;
        b.y = c.by;
        b.hitBox = c.b;
        EXPECT_EQ(HitboxesOverlap(&a, &b), c.overlap) << "case " << i;
        EXPECT_EQ(HitboxesOverlap(&b, &a), c.overlap) << "case " << i << " reversed";
        ++i;
    }
}

// ---- The player against the stage objects ----

struct TouchCase {
    int kind;
    int actionTimer;
    int dyingTimer;
    int hurtTimer;
    bool hurts;
};

TEST_F(Contacts, WhatHurtsToTheTouchAndKillsOffTheBossStage) {
    const TouchCase cases[] = {
        {HOSTILE_SITTER, 0, 0, 0, true},
        {HOSTILE_SITTER, 0, 0, -3, true},
        {HOSTILE_SITTER, 0, 0, 1, false},       // in the grace frames of a hurt
        {HOSTILE_SITTER, 0, 1, 0, false},       // being destroyed
        {HOSTILE_TRAP_CANNON, 0, 0, 0, false},  // asleep
        {HOSTILE_TRAP_CANNON, 1, 0, 0, true},   // awake
        {HOSTILE_TRAP_CANNON, 7, 0, 1, false},
        {HOSTILE_BIG_CANNON, 0, 0, 0, true},  // awake or not
        {HOSTILE_BIG_CANNON, 3, 0, 0, true},
        {HOSTILE_BIG_CANNON, 0, 1, 0, false},  // breaking up
        {HOSTILE_BIG_CANNON, 0, 20, 0, false},
        {HOSTILE_BULLET, 0, 0, 0, true},
        {HOSTILE_RING_BOMB, 1, 0, 0, true},
        {HOSTILE_NEEDLE, 0, 0, 0, true},
        {HOSTILE_ORBITER, 0, 0, 0, true},
        {HOSTILE_DROP_BOMB, 0, 0, 0, true},
        {42, 0, 0, 0, true},
    };
    for (const TouchCase& c : cases) {
        SetUpContactWorld();
        Actor* o = Place(TYPE_HOSTILE, c.kind, PLAYER_X, PLAYER_Y);
        o->actionTimer = c.actionTimer;
        o->dyingTimer = c.dyingTimer;
        playerActor.hurtTimer = c.hurtTimer;
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(playerActor.state, c.hurts ? PLAYER_HIT : PLAYER_NORMAL) << "kind " << c.kind;
        EXPECT_EQ(playerActor.hp, c.hurts ? 0 : PLAYER_START_HP) << "kind " << c.kind;
        EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, c.hurts ? 1 : 0) << "kind " << c.kind;
        EXPECT_EQ(CountLogText(KILL_MESSAGE), c.hurts ? 1 : 0) << "kind " << c.kind;
        EXPECT_EQ(playerActor.hurtTimer, c.hurtTimer);  // the pass itself gives no grace
        EXPECT_EQ(o->alive, 1);
    }
}

TEST_F(Contacts, OnTheBossStageATouchTakesOneHitPoint) {
    stageState.bossStage = 1;
    Place(TYPE_HOSTILE, HOSTILE_ORBITER, PLAYER_X + 4.0, PLAYER_Y);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP - 1);
    EXPECT_EQ(playerActor.hurtTimer, HURT_GRACE_FRAMES);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    // The grace frames keep the next frame's touch harmless.
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP - 1);
}

TEST_F(Contacts, AtMostOneHurtAFrameAndNoStrikeInIt) {
    Place(TYPE_HOSTILE, HOSTILE_SITTER, PLAYER_X, PLAYER_Y);
    Place(TYPE_HOSTILE, HOSTILE_HOPPER, PLAYER_X + 2.0, PLAYER_Y);
    bossActor.alive = 1;
    bossActor.hitBox = bossHitBox;
    bossActor.x = PLAYER_X;
    bossActor.y = PLAYER_Y;
    Actor* underSword = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(CountLogText(KILL_MESSAGE), 1);
    EXPECT_EQ(puffPool.liveCount, 43);  // one kill's puffs
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(underSword->alive, 1);
    EXPECT_EQ(glowPool.liveCount, 0);
    EXPECT_EQ(playerActor.actionTimer, 0);  // the swing is over
}

TEST_F(Contacts, ItemsNewerThanTheHurtingHostileAreTakenOlderOnesNot) {
    stageState.bossStage = 1;
    Actor* older = OldItem(ITEM_PLAIN, PLAYER_X, PLAYER_Y);
    Place(TYPE_HOSTILE, HOSTILE_SITTER, PLAYER_X, PLAYER_Y);
    Actor* newer = OldItem(ITEM_PLAIN, PLAYER_X + 3.0, PLAYER_Y);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(newer->alive, 0);
    EXPECT_EQ(older->alive, 1);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP - 1);
    EXPECT_EQ(LogTexts(), std::vector<std::string>{"アイテムゲットだ！"});
}

struct AgeCase {
    int type, kind, age, alive;
    bool taken;
};

TEST_F(Contacts, ItemsAreTakenOnlyOnceOlderThanTenFrames) {
    const AgeCase cases[] = {
        {TYPE_ITEM, ITEM_PLAIN, 0, 1, false},
        {TYPE_ITEM, ITEM_PLAIN, 10, 1, false},
        {TYPE_ITEM, ITEM_PLAIN, 11, 1, true},
        {TYPE_ITEM, ITEM_CHESTNUT, 11, 1, true},
        {TYPE_ITEM, ITEM_PLAIN, 10000, 1, true},
        {TYPE_ITEM, ITEM_EXHIBIT_COW, 0, 1, false},  // exhibits never age
        {TYPE_ITEM, ITEM_PLAIN, 50, 0, false},       // removed, waiting for the sweep
        {TYPE_EFFECT, ITEM_PLAIN, 50, 1, false},     // neither hostile nor item
        {TYPE_PLAYER, HOSTILE_SITTER, 50, 1, false},
    };
    for (const AgeCase& c : cases) {
        SetUpContactWorld();
        Actor* o = Place(c.type, c.kind, PLAYER_X, PLAYER_Y + 5.0);
        o->stateTimer = c.age;
        o->alive = c.alive;
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(LogLines().size(), c.taken ? 1u : 0u) << c.type << "/" << c.kind << "/" << c.age;
        EXPECT_EQ(o->alive, c.taken ? 0 : c.alive) << c.type << "/" << c.kind << "/" << c.age;
        EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    }
}

TEST_F(Contacts, APlayerDownTouchesNothing) {
    for (int state : {PLAYER_HIT, PLAYER_DEAD}) {
        SetUpContactWorld();
        stageState.bossStage = 1;
        playerActor.state = state;
        Actor* item = OldItem(ITEM_PLAIN, PLAYER_X, PLAYER_Y);
        Place(TYPE_HOSTILE, HOSTILE_SITTER, PLAYER_X, PLAYER_Y);
        Actor* underSword = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(item->alive, 1);
        EXPECT_EQ(underSword->alive, 1);
        EXPECT_EQ(playerActor.hp, PLAYER_START_HP);
    }
}

TEST_F(Contacts, InTheGraceFramesItemsAreStillTakenAndTheSwordStillStrikes) {
    stageState.bossStage = 1;
    playerActor.hurtTimer = 5;
    Actor* item = OldItem(ITEM_PLAIN, PLAYER_X, PLAYER_Y);
    Place(TYPE_HOSTILE, HOSTILE_SITTER, PLAYER_X, PLAYER_Y);
    bossActor.alive = 1;
    bossActor.hitBox = bossHitBox;
    bossActor.x = PLAYER_X;
    bossActor.y = PLAYER_Y;
    Actor* underSword = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP);
    EXPECT_EQ(playerActor.hurtTimer, 5);
    EXPECT_EQ(item->alive, 0);
    EXPECT_EQ(underSword->alive, 0);
}

// ---- The player against the boss's body ----

struct BossTouchCase {
    int alive, shielded, hurtTimer;
    double x;
    int hpAfter;
};

TEST_F(Contacts, TheBossBodyHurtsWhateverItsShield) {
    const BossTouchCase cases[] = {
        {1, 0, 0, PLAYER_X, PLAYER_START_HP - 1},
        {1, 1, 0, PLAYER_X, PLAYER_START_HP - 1},
        {1, 0, 0, PLAYER_X + 28.0, PLAYER_START_HP},  // box edges touch: 104 and 104
        {1, 0, 0, PLAYER_X + 27.5, PLAYER_START_HP - 1},
        {1, 0, 1, PLAYER_X, PLAYER_START_HP},
        {0, 0, 0, PLAYER_X, PLAYER_START_HP},
    };
    for (const BossTouchCase& c : cases) {
        SetUpContactWorld();
        stageState.bossStage = 1;
        bossActor.alive = c.alive;
        bossActor.shielded = c.shielded;
        bossActor.hitBox = bossHitBox;
        bossActor.x = c.x;
        bossActor.y = PLAYER_Y;
        playerActor.hurtTimer = c.hurtTimer;
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(playerActor.hp, c.hpAfter) << c.alive << c.shielded << c.hurtTimer << " " << c.x;
    }
}

TEST_F(Contacts, ItemsAreTakenBeforeTheBossHurts) {
    bossActor.alive = 1;
    bossActor.hitBox = bossHitBox;
    bossActor.x = PLAYER_X;
    bossActor.y = PLAYER_Y;
    Actor* item = OldItem(ITEM_PLAIN, PLAYER_X, PLAYER_Y);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(item->alive, 0);
    EXPECT_EQ(playerActor.state, PLAYER_HIT);  // off the boss stage the body kills
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"アイテムゲットだ！", KILL_MESSAGE}));
}

// ---- The strike ----

struct StrikeFrameCase {
    int awakened, actionTimer;
    bool strikes;
};

TEST_F(Contacts, OnlyTheStrikeFrameOfTheSwingStrikes) {
    const StrikeFrameCase cases[] = {
        {0, 0, false},   {0, 4, false},   {0, 5, false},  {0, 6, true},
        {0, 7, false},   {100, 3, false}, {100, 4, true}, {100, 5, false},
        {100, 6, false}, {1, 4, true},    {-1, 4, false}, {-1, 6, false},
    };
    for (const StrikeFrameCase& c : cases) {
        SetUpContactWorld();
        Actor* o = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
        playerActor.awakened = c.awakened;
        playerActor.actionTimer = c.actionTimer;
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(o->alive, c.strikes ? 0 : 1) << c.awakened << " at " << c.actionTimer;
    }
}

struct ReachCase {
    int awakened;
    double dx, dy;
    bool struck;
};

TEST_F(Contacts, TheAwakenedCopyStrikesWithAThirtyTwoPixelBox) {
    // The sitter's box reaches 5 px each side and 7 px up and down from its position.
    const ReachCase cases[] = {
        {0, 12.9, 0, true},   {0, 13.0, 0, false},   {0, -12.9, 0, true},    {0, -13.0, 0, false},
        {0, 0, 14.9, true},   {0, 0, 15.0, false},   {0, 0, -15.0, false},   {100, 13.0, 0, true},
        {100, 20.9, 0, true}, {100, 21.0, 0, false}, {100, -20.9, 0, true},  {100, -21.0, 0, false},
        {100, 0, 22.9, true}, {100, 0, 23.0, false}, {100, 0, -23.0, false},
    };
    for (const ReachCase& c : cases) {
        SetUpContactWorld();
        Actor* o = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X + c.dx, SWORD_Y + c.dy);
        SwingAtStrikeFrame(c.awakened);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(o->alive, c.struck ? 0 : 1) << c.awakened << " " << c.dx << "," << c.dy;
        // The copy took the larger box; the sword keeps its own.
        EXPECT_EQ(swordActor.hitBox.w, 16);
        EXPECT_EQ(swordActor.hitBox.x, -8);
    }
}

// The fields a strike may change and those it must keep (the walk's link included).
void ExpectSameObject(const Actor& a, const Actor& b) {
    EXPECT_EQ(a.alive, b.alive);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.vx, b.vx);
    EXPECT_EQ(a.vy, b.vy);
    EXPECT_EQ(a.actionTimer, b.actionTimer);
    EXPECT_EQ(a.aiCounter, b.aiCounter);
    EXPECT_EQ(a.dyingTimer, b.dyingTimer);
    EXPECT_EQ(a.poseScript, b.poseScript);
    EXPECT_EQ(a.stateTimer, b.stateTimer);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.hitBox.w, b.hitBox.w);
    EXPECT_EQ(a.drawBox.w, b.drawBox.w);
    EXPECT_EQ(a.next, b.next);
}

enum class Outcome { Destroyed, Blocked, Lit, TurnedLit, Dying, Unharmed, Untouched };

struct KindCase {
    int kind;
    Outcome outcome;
    int drop;  // item kind dropped, -1 none
    int glows;
};

TEST_F(ContactSounds, EachHostileKindTakesItsOwnResult) {
    const KindCase cases[] = {
        {HOSTILE_SITTER, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_HOPPER, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_HOPPER_CARRIER, Outcome::Destroyed, ITEM_CHOICE_WISE, 10},
        {HOSTILE_CHARGER, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_TRAP_CANNON, Outcome::Blocked, -1, 1},
        {HOSTILE_BULLET, Outcome::Destroyed, -1, 10},
        {HOSTILE_RING_BOMB, Outcome::Lit, -1, 5},
        {HOSTILE_LINE_BOMB, Outcome::Lit, -1, 5},
        {HOSTILE_HOPPER_BOMB, Outcome::TurnedLit, -1, 5},
        {HOSTILE_RUNNER, Outcome::TurnedLit, -1, 5},
        {HOSTILE_BOUNCER_VERTICAL, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_BOUNCER_HORIZONTAL, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_BOUNCER_DIAGONAL, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_BIG_CANNON, Outcome::Dying, -1, 0},
        {HOSTILE_THROWN, Outcome::Destroyed, ITEM_CHESTNUT, 10},
        {HOSTILE_NEEDLE, Outcome::Destroyed, -1, 10},
        {HOSTILE_ORBITER, Outcome::Unharmed, -1, 3},
        {HOSTILE_DROP_BOMB, Outcome::Unharmed, -1, 3},
        {18, Outcome::Untouched, -1, 0},
        {99, Outcome::Untouched, -1, 0},
        {-1, Outcome::Untouched, -1, 0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SetUpContactWorld();
        int hits = SoundStarts(SE_HIT), blocks = SoundStarts(SE_SWORD_BLOCKED);
        // The cannons stand lower and to the right, so the trap cannon's glow shows whose x and
        // whose y it takes: the cannon's x with the sword's y.
        bool cannon = c.kind == HOSTILE_TRAP_CANNON || c.kind == HOSTILE_BIG_CANNON;
        double ox = cannon ? SWORD_X + 10.0 : SWORD_X;
        double oy = cannon ? SWORD_Y - 10.0 : SWORD_Y;
        Actor* o = Place(TYPE_HOSTILE, c.kind, ox, oy);
        o->vx = 1.5;
        o->vy = -2.0;
        o->poseScript = 7;
        o->aiCounter = 12;
        Actor before = *o;
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);

        EXPECT_EQ(gameState.shakeAmplitude, STRIKE_SHAKE);
        bool blocked = c.outcome == Outcome::Blocked;
        EXPECT_EQ(SoundStarts(SE_HIT) - hits, blocked ? 0 : 1);
        EXPECT_EQ(SoundStarts(SE_SWORD_BLOCKED) - blocks, blocked ? 1 : 0);

        std::vector<const Actor*> glows = Glows();
        ASSERT_EQ(static_cast<int>(glows.size()), c.glows);
        Actor expected = before;
        switch (c.outcome) {
            case Outcome::Destroyed:
                expected.alive = 0;
                EXPECT_TRUE(IsStillGlow(glows[0], ox, oy, STRIKE_GLOW_SIZE));
                for (int i = 1; i < 10; ++i) EXPECT_TRUE(IsRandomGlowAt(glows[i], ox, oy)) << i;
                break;
            case Outcome::Blocked: EXPECT_TRUE(IsRandomGlowAt(glows[0], ox, SWORD_Y)); break;
            case Outcome::Lit: expected.actionTimer = 1; break;
            case Outcome::TurnedLit:
                expected.actionTimer = 1;
                expected.vx = 0.0;
                expected.kind = HOSTILE_RING_BOMB;
                break;
            case Outcome::Dying: expected.dyingTimer = 1; break;
            case Outcome::Unharmed:
            case Outcome::Untouched: break;
        }
        if (c.outcome != Outcome::Destroyed && c.outcome != Outcome::Blocked) {
            for (const Actor* g : glows) EXPECT_TRUE(IsRandomGlowAt(g, ox, oy));
        }
        ExpectSameObject(*o, expected);

        Actor* head = objectPool.Head();
        if (c.drop >= 0) {
            ASSERT_NE(head, o);
            EXPECT_EQ(head->type, TYPE_ITEM);
            EXPECT_EQ(head->kind, c.drop);
            EXPECT_EQ(head->x, ox);
            EXPECT_EQ(head->y, oy);
            EXPECT_EQ(head->vx, 0.0);
            EXPECT_EQ(head->vy, ITEM_POP_SPEED);
            EXPECT_EQ(head->stateTimer, 0);
            EXPECT_EQ(objectPool.liveCount, 2);
        } else {
            EXPECT_EQ(head, o);
            EXPECT_EQ(objectPool.liveCount, 1);
        }
    }
}

TEST_F(Contacts, ALitBombStruckAgainKeepsItsFuseCount) {
    Actor* bomb = Place(TYPE_HOSTILE, HOSTILE_LINE_BOMB, SWORD_X, SWORD_Y);
    bomb->actionTimer = 1;
    bomb->aiCounter = 37;
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(bomb->actionTimer, 1);
    EXPECT_EQ(bomb->aiCounter, 37);
    EXPECT_EQ(glowPool.liveCount, 5);
    EXPECT_EQ(gameState.shakeAmplitude, STRIKE_SHAKE);
}

TEST_F(Contacts, ADyingBigCannonCannotBeStruckAgain) {
    Actor* cannon = Place(TYPE_HOSTILE, HOSTILE_BIG_CANNON, SWORD_X, SWORD_Y - 10.0);
    cannon->dyingTimer = 3;
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(cannon->dyingTimer, 3);
    EXPECT_EQ(gameState.shakeAmplitude, 0);
    EXPECT_EQ(glowPool.liveCount, 0);
}

struct ShakeCase {
    int start, hostiles, end;
};

TEST_F(ContactSounds, EveryHostileUnderTheStrikeIsHitAndShakesUpToFifty) {
    const ShakeCase cases[] = {
        {0, 1, 9},   {0, 3, 27},  {40, 1, 49}, {40, 2, 50}, {40, 3, 50},
        {41, 1, 50}, {50, 1, 50}, {51, 1, 51}, {60, 3, 60},
    };
    for (const ShakeCase& c : cases) {
        SetUpContactWorld();
        gameState.shakeAmplitude = c.start;
        int hits = SoundStarts(SE_HIT);
        std::vector<Actor*> hostiles;
        for (int i = 0; i < c.hostiles; ++i) {
            hostiles.push_back(Place(TYPE_HOSTILE, HOSTILE_BULLET, SWORD_X + i, SWORD_Y));
        }
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(gameState.shakeAmplitude, c.end) << c.start << " x" << c.hostiles;
        EXPECT_EQ(SoundStarts(SE_HIT) - hits, c.hostiles);
        for (Actor* o : hostiles) EXPECT_EQ(o->alive, 0);
    }
}

TEST_F(Contacts, DropsSpawnedDuringTheStrikeAreNotStruck) {
    Actor* a = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
    Actor* b = Place(TYPE_HOSTILE, HOSTILE_CHARGER, SWORD_X + 2.0, SWORD_Y);
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(a->alive, 0);
    EXPECT_EQ(b->alive, 0);
    // Two chestnuts, each at its hostile, both alive.
    int chestnuts = 0;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->type == TYPE_ITEM && o->alive && o->kind == ITEM_CHESTNUT) ++chestnuts;
    }
    EXPECT_EQ(chestnuts, 2);
    EXPECT_EQ(gameState.shakeAmplitude, 2 * STRIKE_SHAKE);
}

TEST_F(Contacts, AFullPoolGivesNoDropButTheHostileIsDestroyed) {
    Actor* sitter = Place(TYPE_HOSTILE, HOSTILE_SITTER, SWORD_X, SWORD_Y);
    while (objectPool.Spawn() != nullptr) {
    }  // the rest of the records: blank, far from everything
    ASSERT_EQ(objectPool.liveCount, ACTOR_POOL_CAPACITY);
    SwingAtStrikeFrame(0);
    ResolvePlayerContacts(&playerActor);
    EXPECT_EQ(sitter->alive, 0);
    EXPECT_EQ(glowPool.liveCount, 10);
    EXPECT_EQ(gameState.shakeAmplitude, STRIKE_SHAKE);
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) EXPECT_NE(o->type, TYPE_ITEM);
}

// ---- Cells under the strike ----

struct CellStrikeCase {
    const char* name;
    int awakened;
    double swordX, swordY;
    std::vector<std::pair<int, int>> breakable;  // (column, row)
    std::vector<std::pair<int, int>> broken;
};

std::vector<std::pair<int, int>> Column(int c) {
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < MAP_ROWS; ++r) cells.push_back({c, r});
    return cells;
}
std::vector<std::pair<int, int>> Row(int r) {
    std::vector<std::pair<int, int>> cells;
    for (int c = 0; c < MAP_COLUMNS; ++c) cells.push_back({c, r});
    return cells;
}
std::vector<std::pair<int, int>> Block(int c0, int c1, int r0, int r1) {
    std::vector<std::pair<int, int>> cells;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) cells.push_back({c, r});
    }
    return cells;
}
template <typename... Lists>
std::vector<std::pair<int, int>> Join(Lists... lists) {
    std::vector<std::pair<int, int>> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

TEST_F(Contacts, TheStrikeBreaksTheBreakableCellsUnderItsCopyAndNothingPastTheGrid) {
    const CellStrikeCase cases[] = {
        // Plain copy x 92-108, y 92-108: columns and rows 5 and 6.
        {"plain", 0, 100, 100, Block(3, 9, 3, 9), Block(5, 6, 5, 6)},
        // Awakened copy x 84-116, y 84-116: columns and rows 5 to 7.
        {"awakened", 100, 100, 100, Block(3, 9, 3, 9), Block(5, 7, 5, 7)},
        // The awakened copy past the right edge (x 320-352): nothing of column 19, and not the
        // first cells of the rows below.
        {"right edge", 100, 336, 100, Join(Column(0), Column(19)), {}},
        // The plain copy at the left edge (x -4 to 12) breaks column 0, not the end of the rows
        // above.
        {"left edge", 0, 4, 100, Join(Column(0), Column(19)), {{0, 5}, {0, 6}}},
        // The awakened copy past the bottom (y 216-248) and the plain one over the top (y -4 to
        // 12): the rows on the grid only, never the other end of the grid.
        {"bottom edge", 100, 100, 232, Join(Row(0), Row(14)), {{5, 14}, {6, 14}, {7, 14}}},
        {"top edge", 0, 100, 4, Join(Row(0), Row(14)), {{5, 0}, {6, 0}}},
        // The awakened copy over the bottom right corner (x 300-332, y 220-252).
        {"corner",
         100,
         316,
         236,
         Join(Row(0), Row(14), Column(0), Column(19)),
         {{18, 14}, {19, 13}, {19, 14}}},
    };
    for (const CellStrikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpContactWorld();
        for (auto [col, row] : c.breakable) cellGrid[row][col] = CELL_BREAKABLE;
        cellGrid[7][8] = CELL_WALL;  // walls are never broken
        swordActor.x = c.swordX;
        swordActor.y = c.swordY;
        playerActor.x = 20.0;  // away from every cell tested
        playerActor.y = 200.0;
        SwingAtStrikeFrame(c.awakened);
        ResolvePlayerContacts(&playerActor);
        int expected[MAP_ROWS][MAP_COLUMNS] = {};
        for (auto [col, row] : c.breakable) expected[row][col] = CELL_BREAKABLE;
        expected[7][8] = CELL_WALL;
        for (auto [col, row] : c.broken) expected[row][col] = CELL_EMPTY;
        for (int r = 0; r < MAP_ROWS; ++r) {
            for (int col = 0; col < MAP_COLUMNS; ++col) {
                EXPECT_EQ(cellGrid[r][col], expected[r][col]) << "column " << col << " row " << r;
            }
        }
    }
}

TEST_F(Contacts, OnlyAnUnshieldedBossIsHitButCellsAndHostilesAreStruckEitherWay) {
    for (int shielded : {1, 0}) {
        SetUpContactWorld();
        stageState.bossStage = 1;
        bossActor.alive = 1;
        bossActor.hp = BOSS_HP;
        bossActor.shielded = shielded;
        bossActor.hitBox = bossHitBox;
        bossActor.x = SWORD_X;
        bossActor.y = SWORD_Y;
        cellGrid[3][12] = CELL_BREAKABLE;  // under the copy (x 192-208, y 52-68)
        Actor* o = Place(TYPE_HOSTILE, HOSTILE_THROWN, SWORD_X, SWORD_Y);
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(o->alive, 0) << shielded;
        EXPECT_EQ(cellGrid[3][12], CELL_EMPTY) << shielded;
        EXPECT_EQ(bossActor.hp, shielded ? BOSS_HP : BOSS_HP - 1) << shielded;
        EXPECT_EQ(bossActor.alive, 1) << shielded;
        EXPECT_EQ(playerActor.hp, PLAYER_START_HP) << shielded;
    }
}

// ---- What the strike meets, and in which order ----

struct ChoiceWipeCase {
    int choiceKind;  // the choice item under the player
    int age;         // an item of age 10 is not taken yet
    bool taken;
};

// A choice taken in the walk over the objects wipes every hopper carrier; the strike later in the
// same frame finds the carrier gone, so no wise choice drops from it.
TEST_F(ContactSounds, TheSwordStrikesOnlyHostilesStillAliveThisFrame) {
    const ChoiceWipeCase cases[] = {
        {ITEM_CHOICE_POOR_A, ITEM_TAKE_AGE + 1, true},
        {ITEM_CHOICE_POOR_B, ITEM_TAKE_AGE + 1, true},
        {ITEM_CHOICE_WISE, ITEM_TAKE_AGE + 1, true},
        {ITEM_CHOICE_POOR_A, ITEM_TAKE_AGE, false},  // nothing taken: the carrier is struck
    };
    for (const ChoiceWipeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.choiceKind << " age " << c.age);
        SetUpContactWorld();
        int hits = SoundStarts(SE_HIT);
        Actor* carrier = Place(TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, SWORD_X, SWORD_Y);
        Actor* choice = Place(TYPE_ITEM, c.choiceKind, PLAYER_X, PLAYER_Y);
        choice->stateTimer = c.age;
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);

        EXPECT_EQ(carrier->alive, 0);
        EXPECT_EQ(choice->alive, c.taken ? 0 : 1);
        std::vector<const Actor*> drops;
        for (const Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
            if (o != choice && o != carrier) drops.push_back(o);
        }
        if (c.taken) {
            EXPECT_TRUE(drops.empty());
            EXPECT_EQ(SoundStarts(SE_HIT) - hits, 0);
            // The blown blocks set the shake to 9; a strike would have added 9 more.
            EXPECT_EQ(gameState.shakeAmplitude, 9);
            EXPECT_EQ(glowPool.liveCount, 2 * CHOICE_WIPE_GLOWS);
        } else {
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(drops[0]->alive, 1);
            EXPECT_EQ(drops[0]->type, TYPE_ITEM);
            EXPECT_EQ(drops[0]->kind, ITEM_CHOICE_WISE);
            EXPECT_EQ(SoundStarts(SE_HIT) - hits, 1);
            EXPECT_EQ(gameState.shakeAmplitude, STRIKE_SHAKE);
            EXPECT_EQ(glowPool.liveCount, 1 + STRIKE_GLOWS);
        }
    }
}

struct DeadBossCase {
    const char* name;
    int awakened;
    double swordX, swordY;
    bool removedBoss;  // false: the all-zero record of a stage without a boss
};

// Off the boss stage the boss record is all zero: a box of no size at the screen's top-left
// corner, which a strike within 8 px of the corner (16 px awakened) would overlap. A boss the
// death event has removed keeps its box. Neither is hit.
TEST_F(ContactSounds, OnlyALiveBossIsStruck) {
    const DeadBossCase cases[] = {
        {"zero record, plain strike at the corner", 0, 4.0, 4.0, false},
        {"zero record, plain strike 7.5 px from it", 0, 7.5, 7.5, false},
        {"zero record, plain strike along the top", 0, 0.5, 7.5, false},
        {"zero record, awakened strike", 100, 15.0, 15.0, false},
        {"removed boss under the sword", 0, SWORD_X, SWORD_Y, true},
    };
    for (const DeadBossCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpContactWorld();
        if (c.removedBoss) {
            bossActor.hitBox = bossHitBox;
            bossActor.x = SWORD_X;
            bossActor.y = SWORD_Y;
            bossActor.aiCounter = BOSS_FINAL;
        }
        swordActor.x = c.swordX;
        swordActor.y = c.swordY;
        SwingAtStrikeFrame(c.awakened);
        // The strike's box does reach the record's box: only its being dead keeps it from a hit.
        Actor strike = swordActor;
        if (c.awakened > 0) strike.hitBox = awakenedSwordHitBox;
        ASSERT_TRUE(HitboxesOverlap(&strike, &bossActor));
        Actor before = bossActor;
        int hits = SoundStarts(SE_HIT);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(std::memcmp(&before, &bossActor, sizeof before), 0);
        EXPECT_EQ(bossActor.hp, 0);
        EXPECT_EQ(bossActor.hurtTimer, 0);
        EXPECT_EQ(gameState.shakeAmplitude, 0);
        EXPECT_EQ(glowPool.liveCount, 0);
        EXPECT_EQ(SoundStarts(SE_HIT) - hits, 0);
        EXPECT_EQ(playerActor.hp, PLAYER_START_HP);
    }
}

struct StrikeOrderShakeCase {
    int start, walls, hostiles, end;
};

// Under the plain copy at (200, 60): the cells (12, 3) and (12, 4). Breaking a wall adds 9 to
// whatever the shake is; a hostile adds 9 only up to 50, and nothing once it is above 50. The
// cells come first, so a wall can lift the shake past 50 before the hostiles are struck.
TEST_F(Contacts, TheCellsAreStruckBeforeTheHostiles) {
    const StrikeOrderShakeCase cases[] = {
        {45, 1, 1, 54},  // hostile first would give 50 then 59
        {41, 1, 1, 50},  // 50, and the hostile keeps it at 50; hostile first: 50 then 59
        {45, 2, 1, 63},  // 54, 63, then left alone
        {45, 0, 1, 50},  //
        {45, 1, 0, 54},  //
        {20, 1, 2, 47},  // 29, 38, 47 whichever the order
    };
    const std::pair<int, int> wallCells[] = {{12, 3}, {12, 4}};
    for (const StrikeOrderShakeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " with " << c.walls << " walls and "
                                        << c.hostiles << " hostiles");
        SetUpContactWorld();
        gameState.shakeAmplitude = c.start;
        for (int w = 0; w < c.walls; ++w) {
            cellGrid[wallCells[w].second][wallCells[w].first] = CELL_BREAKABLE;
        }
        std::vector<Actor*> hostiles;
        for (int h = 0; h < c.hostiles; ++h) {
            hostiles.push_back(Place(TYPE_HOSTILE, HOSTILE_BULLET, SWORD_X + h, SWORD_Y));
        }
        SwingAtStrikeFrame(0);
        ResolvePlayerContacts(&playerActor);
        EXPECT_EQ(gameState.shakeAmplitude, c.end);
        for (int w = 0; w < c.walls; ++w) {
            EXPECT_EQ(cellGrid[wallCells[w].second][wallCells[w].first], CELL_EMPTY);
        }
        for (const Actor* o : hostiles) EXPECT_EQ(o->alive, 0);
    }
}

// The sparks of one broken wall as the random numbers give them: a still glow of 54, eleven
// random glows (speed, angle, size from three reals each) and four bits of debris, each with
// the low three bits of a fresh word for its image.
struct WallSparks {
    double cx, cy;
    std::vector<double> glowSpeeds, glowAngles, glowSizes;
    std::vector<int> debrisImages;
};

WallSparks DrawWallSparks(int column, int row) {
    WallSparks s{16.0 * column + 8.0, 16.0 * row + 8.0, {0.0}, {0.0}, {54.0}, {}};
    for (int i = 0; i < 11; ++i) {
        double r1 = RandomUnit();
        double r2 = RandomUnit();
        double r3 = RandomUnit();
        s.glowSpeeds.push_back(r1 * 7.0 + 1.0);
        s.glowAngles.push_back(r2 * 2.0 * std::numbers::pi);
        s.glowSizes.push_back(r3 * 3.0 + 10.0);
    }
    for (int i = 0; i < 4; ++i) s.debrisImages.push_back(static_cast<int>(SfmtNextUint32() & 7));
    return s;
}

// What the pools hold at one wall's centre, oldest first.
WallSparks SparksAt(double cx, double cy) {
    WallSparks s{cx, cy, {}, {}, {}, {}};
    for (const Actor* g : Glows()) {
        if (g->x != cx || g->y != cy) continue;
        s.glowSpeeds.push_back(g->speed);
        s.glowAngles.push_back(g->angle);
        s.glowSizes.push_back(g->glowSize);
    }
    std::vector<const Actor*> debris;
    for (const Actor* d = debrisPool.Head(); d != nullptr; d = d->next) debris.push_back(d);
    for (auto d = debris.rbegin(); d != debris.rend(); ++d) {
        if ((*d)->x == cx && (*d)->y == cy) s.debrisImages.push_back((*d)->frame);
    }
    return s;
}

// The plain copy at (208, 64) covers the cells of columns 12 and 13 in rows 3 and 4. With walls
// at (13, 3) and (12, 4), rows outer and columns inner break (13, 3) first: it takes the first
// random numbers. Columns outer would break (12, 4) first.
TEST_F(Contacts, TheCellsAreVisitedRowsOuterColumnsInner) {
    for (uint32_t seed : {1u, 99u, 20261214u}) {
        SCOPED_TRACE(seed);
        SetUpContactWorld();
        cellGrid[3][13] = CELL_BREAKABLE;
        cellGrid[4][12] = CELL_BREAKABLE;
        swordActor.x = 208.0;
        swordActor.y = 64.0;
        SwingAtStrikeFrame(0);
        SfmtSeed(seed);
        WallSparks first = DrawWallSparks(13, 3);
        WallSparks second = DrawWallSparks(12, 4);
        SfmtSeed(seed);
        ResolvePlayerContacts(&playerActor);
        ASSERT_EQ(cellGrid[3][13], CELL_EMPTY);
        ASSERT_EQ(cellGrid[4][12], CELL_EMPTY);
        for (const WallSparks* expected : {&first, &second}) {
            SCOPED_TRACE(testing::Message() << "wall at " << expected->cx << "," << expected->cy);
            WallSparks got = SparksAt(expected->cx, expected->cy);
            EXPECT_EQ(got.glowSpeeds, expected->glowSpeeds);
            EXPECT_EQ(got.glowAngles, expected->glowAngles);
            EXPECT_EQ(got.glowSizes, expected->glowSizes);
            EXPECT_EQ(got.debrisImages, expected->debrisImages);
        }
    }
}

// ---- The pass inside the play frame, on a real stage ----

class PlayFrameContacts : public SceneTest {
   protected:
    // Stage index 4: one chestnut on the floor at the far right, no hostiles.
    Actor* EnterMuseum() {
        EnterPlay(4);
        StepFrames(15, NO_KEYS);  // the chestnut lands and grows old enough to take
        EXPECT_EQ(gameState.scene, SCENE_PLAY);
        EXPECT_EQ(stageState.chestnutTotal, 1);
        for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
            if (o->type == TYPE_ITEM && o->kind == ITEM_CHESTNUT) return o;
        }
        ADD_FAILURE() << "no chestnut";
        return nullptr;
    }
    static int Cleared() { return playerActor.cleared; }
    SharedStateGuard guard_;
};

TEST_F(PlayFrameContacts, TheLastChestnutTakenOnTheGroundClearsInTheSameFrame) {
    Actor* chestnut = EnterMuseum();
    ASSERT_NE(chestnut, nullptr);
    ASSERT_GT(chestnut->stateTimer, ITEM_TAKE_AGE);
    ASSERT_EQ(chestnut->y, 185.0);  // landed on the floor
    playerActor.x = chestnut->x - 24.0;
    ASSERT_EQ(playerActor.onGround, 1);
    int frames = 0;
    while (stageState.chestnutsTaken == 0 && frames < 30) {
        StepFrame(Key(KEY_RIGHT));
        ++frames;
        if (stageState.chestnutsTaken == 0) {
            ASSERT_EQ(Cleared(), 0);
        }
    }
    ASSERT_EQ(stageState.chestnutsTaken, 1);
    EXPECT_EQ(Cleared(), 1);
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].active, 1);
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].count, 0);
    // The pick-up's line, then the clear's three, all pushed in this one frame.
    std::vector<LogLine> lines = LogLines();
    ASSERT_GE(lines.size(), 4u);
    const std::vector<LogLine> last = {{COLOUR_WHITE, "くりゲットだ！"},
                                       {COLOUR_YELLOW, "**************"},
                                       {COLOUR_YELLOW, "*** クリア ***"},
                                       {COLOUR_YELLOW, "**************"}};
    EXPECT_EQ(std::vector<LogLine>(lines.end() - 4, lines.end()), last);
}

TEST_F(PlayFrameContacts, TheLastChestnutTakenInTheAirClearsOnLanding) {
    Actor* chestnut = EnterMuseum();
    ASSERT_NE(chestnut, nullptr);
    playerActor.x = chestnut->x;
    playerActor.y = 150.0;
    playerActor.vy = 0.0;
    playerActor.onGround = 0;
    int takenAt = -1, clearedAt = -1, landedAt = -1;
    for (int frame = 1; frame <= 30 && clearedAt < 0; ++frame) {
        StepFrame(NO_KEYS);
        if (takenAt < 0 && stageState.chestnutsTaken == 1) takenAt = frame;
        if (landedAt < 0 && playerActor.onGround) landedAt = frame;
        if (clearedAt < 0 && Cleared()) clearedAt = frame;
    }
    ASSERT_GT(takenAt, 0);
    EXPECT_LT(takenAt, landedAt);  // taken in the air
    EXPECT_EQ(clearedAt, landedAt);
    EXPECT_EQ(playerActor.y, 184.0);
}

TEST_F(PlayFrameContacts, APlayerKilledInTheContactPassIsNotCleared) {
    EnterMuseum();
    ASSERT_EQ(playerActor.onGround, 1);
    // Every chestnut counted and the player on the ground, but a creature lands a blow first.
    stageState.chestnutsTaken = stageState.chestnutTotal;
    SpawnObject(playerActor.x, playerActor.y, TYPE_HOSTILE, HOSTILE_SITTER);
    StepFrame(NO_KEYS);
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(Cleared(), 0);
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].active, 0);
}

}  // namespace
