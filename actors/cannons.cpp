// Hostiles on clocks: the ring and line bombs' fuse and burst, the trap cannon's sleep, waking
// and volley programme (fired only while its muzzle is left of the player), and the big
// cannon's 441-frame cycle and its breaking-up once struck.
#include "actors/cannons.h"

#include <numbers>

#include "actors/effects.h"
#include "actors/hostiles.h"
#include "actors/items.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/sound_effects.h"
#include "stage/stage.h"

namespace {

constexpr double pi = std::numbers::pi;

constexpr double LINE_BOMB_SLOW = 7.0;
constexpr double LINE_BOMB_FAST = 14.0;
constexpr int RING_BOMB_BULLETS = 20;
constexpr double RING_BOMB_SPEED = 3.0;
constexpr double VOLLEY_ANGLE_STEP = pi / 15.0;
constexpr int BREAK_GLOW_POINTS = 10;
constexpr int BREAK_SHAKE_FIRST = 20;
constexpr double BREAK_END_GLOW = 120.0;
constexpr double BREAK_GLOW = 44.0;

// Bullets fired one after another, each turned a step further than the last one created: a
// bullet the full pool refuses does not advance the angle.
double FireFan(double x, double y, double a, int count, double step, double speed) {
    for (int i = 0; i < count; ++i) {
        if (FireBullet(x, y, a + step, speed) != nullptr) a += step;
    }
    return a;
}

// The rotating volley of seven: the base angle turns a step at each one.
void FireSeven(Actor* cannon, double ox, double oy) {
    cannon->volleyAngle += VOLLEY_ANGLE_STEP;
    FireFan(ox, oy, cannon->volleyAngle, 7, 2.0 * pi / 7.0, 5.0);
}

// The ring: 32 fast bullets, then 12 slow ones running on from where the fast ones ended.
void FireRing(double ox, double oy, double a) {
    a = FireFan(ox, oy, a, 32, 2.0 * pi / 32.0, 5.0);
    FireFan(ox, oy, a, 12, pi / 6.0, 3.0);
}

void FireAimedFan(double ox, double oy, double aim) {
    FireBullet(ox, oy, aim - pi / 6.0, 3.4);
    FireBullet(ox, oy, aim, 3.4);
    FireBullet(ox, oy, aim + pi / 6.0, 3.4);
}

void Burst(Actor* bomb) {
    if (bomb->kind == HOSTILE_LINE_BOMB) {
        for (int i = 0; i < 2; ++i) {
            FireBullet(bomb->x, bomb->y, i * pi, LINE_BOMB_SLOW);
            FireBullet(bomb->x, bomb->y, i * pi, LINE_BOMB_FAST);
        }
    } else {
        // The step is a fifteenth of a turn, so the last five bullets retrace the first five.
        FireFan(bomb->x, bomb->y, 0.0, RING_BOMB_BULLETS, 2.0 * pi / 15.0, RING_BOMB_SPEED);
    }
    Actor* c = SpawnObject(bomb->x, bomb->y, TYPE_ITEM, ITEM_CHESTNUT);
    if (c != nullptr) c->vy = ITEM_POP_SPEED;
    bomb->alive = 0;
    gameState.shakeAmplitude += BLAST_SHAKE_BOMB;
    PlaySoundEffect(SE_BLAST);
}

// A random point of the cannon's hitBox, x drawn before y.
void RandomPointIn(const Actor* a, double* gx, double* gy) {
    *gx = a->x + a->hitBox.x + RandomUnit() * a->hitBox.w;
    *gy = a->y + a->hitBox.y + RandomUnit() * a->hitBox.h;
}

void BreakUp(Actor* cannon) {
    cannon->frame = 1;
    gameState.shakeAmplitude += cannon->dyingTimer == 1 ? BREAK_SHAKE_FIRST : 1;
    cannon->dyingTimer += 1;
    double gx, gy;
    if (cannon->dyingTimer == BIG_CANNON_BREAK_END) {
        for (int i = 0; i < BREAK_GLOW_POINTS; ++i) {
            RandomPointIn(cannon, &gx, &gy);
            SpawnGlowBurst(gx, gy, 3);
        }
        SpawnGlow(cannon->x, cannon->y, 0.0, RandomUnit() * 2.0 * pi, BREAK_END_GLOW);
        PlaySoundEffect(SE_BLAST);
        cannon->alive = 0;
        return;
    }
    RandomPointIn(cannon, &gx, &gy);
    double angle = RandomUnit() * 2.0 * pi;
    double speed = RandomUnit() * 0.2;
    SpawnGlow(gx, gy, speed, angle, BREAK_GLOW);
    if (cannon->dyingTimer % 4 == 0) PlaySoundEffect(SE_RUMBLE);
}

}  // namespace

void UpdateBomb(Actor* b) {
    if (b->onGround != 0) b->vx = 0.0;
    if (b->actionTimer != 0) {
        if (b->aiCounter < FUSE_FRAMES && b->aiCounter % FUSE_TICK_FRAMES == 0) {
            PlaySoundEffect(SE_FUSE_TICK);
        }
        b->aiCounter += 1;
        if (b->aiCounter >= FUSE_FRAMES) Burst(b);
    }
    FallObject(b);
    MoveObject(b);
}

void UpdateTrapCannon(Actor* c, double px, double py) {
    if (IsPlayerCleared()) return;
    c->stateTimer += 1;
    if (c->stateTimer > TRAP_CANNON_SELF_WAKE) stageState.playerActed = 1;
    if (c->actionTimer == 0 && stageState.playerActed != 0) c->actionTimer = 1;
    if (c->actionTimer == 0) return;
    c->frame = 1;
    c->aiCounter += 1;
    int t = c->aiCounter;
    double ox = c->x + MUZZLE_DX;
    double oy = c->y + MUZZLE_DY;
    // The clock has run on all the same: a volley due while the player is not left of the
    // muzzle is lost.
    if (ox <= px) return;
    double aim = SafeAtan2(py - oy, px - ox);
    if (t < 100 && t % 30 == 0) {
        FireBullet(ox, oy, aim, 3.0);
    } else if (t >= 100 && t < 200 && t % 15 == 0) {
        FireBullet(ox, oy, aim, 3.4);
    } else if (t > 230 && t < 300 && t % 10 == 0) {
        FireSeven(c, ox, oy);
    } else if (t > 380 && t % 25 == 0) {
        c->volleyAngle += VOLLEY_ANGLE_STEP;
        FireRing(ox, oy, c->volleyAngle);
        Actor* b = SpawnObject(ox, oy + 16.0, TYPE_HOSTILE, HOSTILE_BULLET);
        if (b != nullptr) b->vx = -10.0;
    } else {
        return;
    }
    PlaySoundEffect(SE_VOLLEY);
}

void UpdateBigCannon(Actor* c, double px, double py) {
    if (c->dyingTimer > 0) {
        BreakUp(c);
        return;
    }
    if (IsPlayerCleared()) return;
    c->actionTimer = 1;
    c->frame = 0;
    c->aiCounter += 1;
    int t = c->aiCounter;
    double ox = c->x + MUZZLE_DX;
    double oy = c->y + MUZZLE_DY;
    double aim = SafeAtan2(py - oy, px - ox);
    bool fired = true;
    if (t == 9 || (t >= 20 && t < 120 && t % 15 == 0)) {
        FireAimedFan(ox, oy, aim);
    } else if (t > 150 && t < 230 && t % 10 == 0) {
        FireSeven(c, ox, oy);
    } else if (t > 250 && t < 360 && t % 25 == 0) {
        FireRing(ox, oy, 0.0);
    } else {
        fired = false;
    }
    if (fired) PlaySoundEffect(SE_VOLLEY);
    if (t > BIG_CANNON_CYCLE_END) c->aiCounter = 0;
}
