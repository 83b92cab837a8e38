// The boss of the last stage: the frame that runs its phase (hopping with its needle stream and
// throws, the transformation's build-up and burst, bouncing with its volleys, the final walk to
// the corner that starts the boss-death event), the arena bounds, and the sword's hit.
#include "actors/boss.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/effects.h"
#include "actors/hostiles.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"

namespace {

constexpr double pi = std::numbers::pi;

constexpr double BOSS_GRAVITY = 0.3;
constexpr double BOSS_FALL_CAP = 8.0;
constexpr int HOP_STILL_UNTIL = 10;  // updates of a cycle with gravity and the move only
constexpr int AIM_SAVED_AT = 18;
constexpr int FIRST_THROW_AT = 70;
constexpr int SECOND_THROW_AT = 100;
constexpr int HOP_AT = 130;
constexpr int FAN_AT = 138;
constexpr double STREAM_NEEDLE_SPEED = 6.0;
constexpr double FAN_NEEDLE_SPEED = 4.0;
constexpr int TRANSFORM_SHAKE_FLOOR = 9;
constexpr int BURST_SHAKE = 30;
constexpr double BOUNCE_SPEED = 2.0;
constexpr int LIT_BOMB_AT = 266;
constexpr double FINAL_CORNER_X = 280.0;
constexpr double FINAL_CORNER_Y = 200.0;
constexpr double FINAL_STEP = 7.0;
constexpr int FINAL_WALK_UNTIL = 50;
constexpr int HIT_SHAKE = 10;
constexpr int HIT_SHAKE_CAP = 55;
constexpr int HIT_GLOWS = 9;
constexpr double WIPE_GLOW_SIZE = 17.0;

// Where the player is from the boss, taken before the boss moves.
struct Aim {
    double angle;
    double side;  // +1 with the player to the right, else -1
};

Aim AimAtPlayer(const Actor* boss) {
    double dx = GetPlayerX() - boss->x;
    double dy = GetPlayerY() - boss->y;
    return Aim{SafeAtan2(dy, dx), dx > 0.0 ? 1.0 : -1.0};
}

// The boss ignores the cells; its centre is held in the arena. While hopping it stops at the
// top and the floor; bouncing and in the final phase it reflects there. The sides always reflect.
void MoveInArena(Actor* boss, bool reflect) {
    boss->y += boss->vy;
    boss->x += boss->vx;
    if (!(boss->y >= BOSS_ARENA_TOP)) {
        boss->y = BOSS_ARENA_TOP;
        boss->vy = reflect ? -boss->vy : 0.0;
        boss->onGround = 0;
    } else if (boss->y > BOSS_ARENA_FLOOR) {
        boss->y = BOSS_ARENA_FLOOR;
        boss->vy = reflect ? -boss->vy : 0.0;
        boss->onGround = 1;
    } else {
        boss->onGround = 0;
    }
    if (!(boss->x >= BOSS_ARENA_LEFT)) {
        boss->x = BOSS_ARENA_LEFT;
        boss->vx = -boss->vx;
    } else if (boss->x > BOSS_ARENA_RIGHT) {
        boss->x = BOSS_ARENA_RIGHT;
        boss->vx = -boss->vx;
    }
}

Actor* SpawnHostile(const Actor* boss, int kind) {
    return SpawnObject(boss->x, boss->y, TYPE_HOSTILE, kind);
}

void ThrowFirst(const Actor* boss, double side) {
    int kind = (SfmtNextUint32() & 1) != 0 ? HOSTILE_BOUNCER_VERTICAL : HOSTILE_THROWN;
    Actor* o = SpawnHostile(boss, kind);
    if (o == nullptr) return;
    if (kind == HOSTILE_THROWN) {
        o->vx = side * (4.0 + 3.0 * RandomUnit());
        o->vy = -7.0;
    } else {
        o->vx = 0.0;
        o->vy = -4.0;
    }
}

void ThrowSecond(const Actor* boss, double side) {
    int kind = (SfmtNextUint32() & 1) != 0 ? HOSTILE_LINE_BOMB : HOSTILE_THROWN;
    Actor* o = SpawnHostile(boss, kind);
    if (o == nullptr) return;
    o->vx = side * (2.0 + 2.0 * RandomUnit());
    o->vy = -10.0;
}

void FireNeedleFan(const Actor* boss, double aim) {
    PlaySoundEffect(SE_NEEDLES);
    for (int i = 0; i < 7; ++i) {
        SpawnNeedleAtAngle(boss->x, boss->y, aim + (i - 3) * pi / 7.0, FAN_NEEDLE_SPEED);
    }
}

void TransformBurst(Actor* boss, double aim) {
    PlaySoundEffect(SE_NEEDLES);
    for (int i = 0; i < 12; ++i) {
        SpawnNeedleAtAngle(boss->x, boss->y, aim + i * pi / 6.0, 4.0);
    }
    for (int j = 0; j < 13; ++j) {
        Actor* b = SpawnHostile(boss, HOSTILE_BULLET);
        if (b == nullptr) continue;
        double a = j * 2.0 * pi / 13.0;
        b->vx = 3.0 * std::cos(a);
        b->vy = 3.0 * std::sin(a);
    }
    for (int k = 0; k < 2; ++k) {
        Actor* o = SpawnHostile(boss, HOSTILE_ORBITER);
        if (o != nullptr) o->angle = k * pi;
    }
    gameState.shakeAmplitude += BURST_SHAKE;
    PlaySoundEffect(SE_BLAST);
    boss->aiCounter = BOSS_BOUNCING;
    boss->actionTimer = 0;
    boss->vx = -BOUNCE_SPEED;
    boss->vy = -BOUNCE_SPEED;
}

// The boss hangs where it was, shaking the screen, for 50 updates; the 51st bursts.
void UpdateBossTransforming(Actor* boss, double aim) {
    boss->actionTimer += 1;
    boss->shielded = 1;
    SpawnGlowBurst(boss->x, boss->y, 4);
    if (gameState.shakeAmplitude < TRANSFORM_SHAKE_FLOOR) {
        gameState.shakeAmplitude = TRANSFORM_SHAKE_FLOOR;
    }
    if (boss->actionTimer % 9 == 0) PlaySoundEffect(SE_RUMBLE);
    if (boss->actionTimer > BOSS_BURST_AFTER) TransformBurst(boss, aim);
}

// Every object goes at the last phase change, each with a still glow and a random one.
void WipeObjects() {
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        SpawnGlow(o->x, o->y, 0.0, 0.0, WIPE_GLOW_SIZE);
        SpawnRandomGlow(o->x, o->y);
        o->alive = 0;
    }
}

void UpdateBossHopping(Actor* boss) {
    Aim aim = AimAtPlayer(boss);
    boss->vy += BOSS_GRAVITY;
    if (boss->vy > BOSS_FALL_CAP) boss->vy = BOSS_FALL_CAP;
    boss->actionTimer += 1;
    int t = boss->actionTimer;
    if (t > HOP_STILL_UNTIL) {
        // onGround is still the one the previous frame's move left.
        if (boss->onGround != 0) boss->vx = 0.0;
        if (t == AIM_SAVED_AT) boss->volleyAngle = aim.angle;
        if (t >= 20 && t < 32 && t % 3 == 1) {
            PlaySoundEffect(SE_NEEDLES);
            SpawnNeedleAtAngle(boss->x, boss->y, boss->volleyAngle + 0.2 * RandomUnit() - 0.1,
                               STREAM_NEEDLE_SPEED);
        }
        if (t == FIRST_THROW_AT) ThrowFirst(boss, aim.side);
        if (t == SECOND_THROW_AT) ThrowSecond(boss, aim.side);
        if (t == HOP_AT && boss->onGround != 0) {
            boss->vy = -(7.0 + static_cast<double>(SfmtNextUint32() % 6));
            boss->vx = 2.2 * aim.side;
        }
        if (t == FAN_AT) FireNeedleFan(boss, aim.angle);
        if (t > HOP_AT && boss->onGround != 0) boss->actionTimer = 0;
    }
    MoveInArena(boss, false);
}

void UpdateBossBouncing(Actor* boss) {
    boss->actionTimer += 1;
    int t = boss->actionTimer;
    if (t < 250 && t % 40 == 0) {
        // A slow bullet left behind on the boss's path, and a bomb thrown up.
        Actor* b = SpawnHostile(boss, HOSTILE_BULLET);
        if (b != nullptr) {
            double a = 2.0 * pi * RandomUnit();
            b->vx = 0.1 * std::cos(a);
            b->vy = 0.1 * std::sin(a);
        }
        PlaySoundEffect(SE_VOLLEY);
        Actor* bomb = SpawnHostile(boss, HOSTILE_DROP_BOMB);
        if (bomb != nullptr) bomb->vy = -6.0;
    }
    if (t == LIT_BOMB_AT) {
        Actor* bomb = SpawnHostile(boss, HOSTILE_RING_BOMB);
        if (bomb != nullptr) bomb->actionTimer = 1;
    }
    if (t % 2 == 1 && t > 270 && t < 280) {
        PlaySoundEffect(SE_NEEDLES);
        FireOrbiterNeedles();
    }
    if (t > BOSS_BOUNCE_CYCLE) boss->actionTimer = 0;
    MoveInArena(boss, true);
    boss->frame = BOSS_FRAME_AROUSED;
}

void UpdateBossFinal(Actor* boss) {
    boss->actionTimer += 1;
    int t = boss->actionTimer;
    if (t % 2 == 1) {
        double size = 54.0 + static_cast<double>(SfmtNextUint32() % 30);
        double angle = 2.0 * pi * RandomUnit();
        double speed = 11.0 * RandomUnit();
        SpawnGlow(boss->x, boss->y, speed, angle, size);
    }
    if (t < FINAL_WALK_UNTIL) {
        boss->vx = 0.0;
        boss->vy = 0.0;
        MoveToward(boss, FINAL_CORNER_X, FINAL_CORNER_Y, FINAL_STEP);
    }
    if (t == BOSS_DEATH_START && !IsPlayerDown()) StartEventTimer(EVENT_BOSS_DEATH);
    MoveInArena(boss, true);
    boss->frame = BOSS_FRAME_AROUSED;
}

}  // namespace

// The phases are tested one after another, so the update that ends the transformation also
// runs the first bouncing update.
void UpdateBoss() {
    Actor* boss = &bossActor;
    if (boss->alive == 0) return;
    Aim aim = AimAtPlayer(boss);
    if (boss->hurtTimer > 0) boss->hurtTimer -= 1;
    if (boss->aiCounter == BOSS_HOPPING) UpdateBossHopping(boss);
    if (boss->aiCounter == BOSS_TRANSFORMING) UpdateBossTransforming(boss, aim.angle);
    if (boss->aiCounter == BOSS_BOUNCING) {
        boss->shielded = 0;
        UpdateBossBouncing(boss);
    }
    if (boss->aiCounter == BOSS_FINAL) {
        boss->shielded = 1;
        UpdateBossFinal(boss);
    }
}

void HitBoss() {
    Actor* boss = &bossActor;
    boss->hp -= 1;
    boss->hurtTimer = BOSS_HIT_FLASH;
    gameState.shakeAmplitude = std::min(gameState.shakeAmplitude + HIT_SHAKE, HIT_SHAKE_CAP);
    SpawnGlowBurst(boss->x, boss->y, HIT_GLOWS);
    PlaySoundEffect(SE_HIT);
    // The awakened sword feeds on the boss, without limit.
    if (playerActor.awakened > 0) playerActor.hp += 1;
    if (boss->hp == BOSS_TRANSFORM_HP) {
        boss->aiCounter = BOSS_TRANSFORMING;
        boss->actionTimer = 0;
    }
    if (boss->hp == BOSS_FINAL_HP) {
        boss->aiCounter = BOSS_FINAL;
        boss->actionTimer = 0;
        boss->shielded = 1;
        WipeObjects();
    }
}

bool IsBossInFinalPhase() {
    return bossActor.alive != 0 && bossActor.aiCounter == BOSS_FINAL;
}
