// Stage objects, hostile behaviour: the dispatch of UpdateObject by type and kind, the kinds
// that fall, hop, chase, flee or bounce, bullets and needles, the orbiters around the boss and
// the boss's drop bomb; the contact rules of the kinds that bounce off or stop at solid cells.
#include "actors/hostiles.h"

#include <cmath>
#include <numbers>

#include "actors/cannons.h"
#include "actors/effects.h"
#include "actors/items.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "shell/sound_effects.h"
#include "stage/movement.h"

namespace {

constexpr double pi = std::numbers::pi;

constexpr double HOP_SPEED_Y = -7.0;
constexpr double HOP_SPEED_X = 2.0;
constexpr double CHARGE_SPEED_Y = -4.0;
constexpr double CHARGE_SPEED_X = 5.0;
constexpr double RUN_SPEED = 2.4;
constexpr int RUNNER_FLIGHT_FRAMES = 40;  // on the frame after these it becomes a hopper bomb
constexpr double DROP_BOMB_BULLET_SPEED = 6.0;
constexpr double SHOT_END_GLOW = 48.0;
constexpr int BULLET_END_GLOWS = 4;
constexpr double NEEDLE_END_GLOW = 16.0;

double Sign(double d) {
    return d > 0.0 ? 1.0 : (d < 0.0 ? -1.0 : 0.0);
}

// Near tests are strict: the bounds themselves are not near.
bool Near(double dx, double dy, double reach, double above) {
    return std::fabs(dx) < reach && dy > above && dy < 10.0;
}

void Fly(Actor* o) {
    o->x += o->vx;
    o->y += o->vy;
}

void UpdateHopper(Actor* o, double dx, double dy) {
    if (o->onGround != 0) {
        if (Near(dx, dy, 51.0, -40.0)) {
            o->vy = HOP_SPEED_Y;
            o->vx = HOP_SPEED_X * Sign(dx);
        } else {
            o->vx = 0.0;
        }
    }
    FallObject(o);
    MoveObject(o);
}

// Once it has seen the player it leaps at him on every landing, wherever he is.
void UpdateCharger(Actor* o, double dx, double dy) {
    if (o->onGround != 0) {
        if (o->swingVariant != 0 || Near(dx, dy, 64.0, -40.0)) {
            o->swingVariant = 1;
            o->vy = CHARGE_SPEED_Y;
            o->vx = CHARGE_SPEED_X * Sign(dx);
        } else {
            o->vx = 0.0;
        }
    }
    FallObject(o);
    MoveObject(o);
}

// The flight count is never reset, so the change comes on the 41st frame of flight in all.
void UpdateRunner(Actor* o, double dx, double dy) {
    if (Near(dx, dy, 51.0, -34.0)) {
        o->vx = -RUN_SPEED * Sign(dx);
        o->poseScript += 1;
        if (o->poseScript > RUNNER_FLIGHT_FRAMES) {
            o->poseScript = 0;
            o->kind = HOSTILE_HOPPER_BOMB;
        }
    } else {
        o->vx = 0.0;
    }
    FallObject(o);
    MoveObject(o);
}

void UpdateDropBomb(Actor* o) {
    if (o->onGround == 0) {
        FallObject(o);
        MoveObject(o);
        return;
    }
    // Each bullet's direction comes from its index, so a full pool loses one, not both.
    for (int i = 0; i < 2; ++i) {
        Actor* b = SpawnObject(o->x, o->y, TYPE_HOSTILE, HOSTILE_BULLET);
        if (b != nullptr) b->vx = std::cos(i * pi) * DROP_BOMB_BULLET_SPEED;
    }
    SpawnGlow(o->x, o->y, 0.0, 0.0, SHOT_END_GLOW);
    o->alive = 0;
    PlaySoundEffect(SE_BLAST);
}

void UpdateBullet(Actor* o) {
    o->stateTimer += 1;
    if (o->stateTimer >= BULLET_LIFETIME) {
        SpawnGlow(o->x, o->y, 0.0, 0.0, SHOT_END_GLOW);
        SpawnGlowBurst(o->x, o->y, BULLET_END_GLOWS);
        o->alive = 0;
    }
    o->frame = o->stateTimer % 4;
    Fly(o);
}

void UpdateNeedle(Actor* o) {
    o->stateTimer += 1;
    if (o->stateTimer >= NEEDLE_LIFETIME) {
        SpawnGlow(o->x, o->y, 0.0, 0.0, NEEDLE_END_GLOW);
        o->alive = 0;
    }
    o->frame = 0;
    Fly(o);
}

// A turn in 32 frames, anticlockwise on the screen, following wherever the boss record is.
void UpdateOrbiter(Actor* o) {
    o->angle -= pi / 16.0;
    if (o->angle < 0.0) o->angle += 2.0 * pi;
    double tx = bossActor.x + std::cos(o->angle) * ORBIT_RADIUS;
    double ty = bossActor.y + std::sin(o->angle) * ORBIT_RADIUS;
    MoveToward(o, tx, ty, ORBITER_STEP);
}

void UpdateHostile(Actor* o, double px, double py) {
    double dx = px - o->x;
    double dy = py - o->y;
    switch (o->kind) {
        case HOSTILE_SITTER:
        case HOSTILE_THROWN:
            FallObject(o);
            MoveObject(o);
            break;
        case HOSTILE_HOPPER:
        case HOSTILE_HOPPER_CARRIER:
        case HOSTILE_HOPPER_BOMB: UpdateHopper(o, dx, dy); break;
        case HOSTILE_CHARGER: UpdateCharger(o, dx, dy); break;
        case HOSTILE_RUNNER: UpdateRunner(o, dx, dy); break;
        case HOSTILE_BOUNCER_VERTICAL:
        case HOSTILE_BOUNCER_HORIZONTAL:
        case HOSTILE_BOUNCER_DIAGONAL: MoveObject(o); break;
        case HOSTILE_TRAP_CANNON: UpdateTrapCannon(o, px, py); break;
        case HOSTILE_RING_BOMB:
        case HOSTILE_LINE_BOMB: UpdateBomb(o); break;
        case HOSTILE_BIG_CANNON: UpdateBigCannon(o, px, py); break;
        case HOSTILE_DROP_BOMB: UpdateDropBomb(o); break;
        case HOSTILE_BULLET: UpdateBullet(o); break;
        case HOSTILE_NEEDLE: UpdateNeedle(o); break;
        case HOSTILE_ORBITER: UpdateOrbiter(o); break;
        default: break;
    }
}

}  // namespace

void UpdateObject(Actor* o) {
    double px = GetPlayerX();
    double py = GetPlayerY();
    if (o->type == TYPE_HOSTILE) {
        UpdateHostile(o, px, py);
    } else if (o->type == TYPE_ITEM) {
        UpdateItem(o);
    }
}

void FallObject(Actor* o) {
    o->vy += GRAVITY;
    if (o->vy > OBJECT_FALL_CAP) o->vy = OBJECT_FALL_CAP;
}

void MoveObject(Actor* o) {
    MoveHorizontal(o, o->vx);
    MoveVertical(o, o->vy);
}

Actor* FireBullet(double x, double y, double angle, double speed) {
    Actor* b = SpawnObject(x, y, TYPE_HOSTILE, HOSTILE_BULLET);
    if (b != nullptr) {
        b->vx = std::cos(angle) * speed;
        b->vy = std::sin(angle) * speed;
    }
    return b;
}

void MoveToward(Actor* o, double tx, double ty, double step) {
    double d = tx - o->x;
    o->x = std::fabs(d) > step ? o->x + Sign(d) * step : tx;
    d = ty - o->y;
    o->y = std::fabs(d) > step ? o->y + Sign(d) * step : ty;
}

int BounceOffTiles(Actor* o, int direction) {
    if (o->type != TYPE_HOSTILE) return 0;
    bool sideways = direction == CONTACT_LEFT || direction == CONTACT_RIGHT;
    switch (o->kind) {
        case HOSTILE_CHARGER:
            if (!sideways) return 0;
            o->vx = -o->vx;
            return 1;
        case HOSTILE_BOUNCER_VERTICAL:
        case HOSTILE_BOUNCER_HORIZONTAL:
        case HOSTILE_BOUNCER_DIAGONAL:
            if (sideways) {
                o->vx = -o->vx;
                return 1;
            }
            if (direction == CONTACT_UP || direction == CONTACT_DOWN) {
                o->vy = -o->vy;
                return 1;
            }
            return 0;
        case HOSTILE_THROWN:
            if (sideways) {
                o->vx = -o->vx;
                return 1;
            }
            if (direction == CONTACT_DOWN) {
                o->vx = 0.0;
                o->vy = 0.0;
                return 1;
            }
            return 0;
        default: return 0;
    }
}
