// Stage object spawning: position, type, kind, the kind's boxes and starting velocity for every
// object that enters objectPool, the cell placement with the cannons' lift, and the boss.
#include "actors/spawn.h"

#include <cmath>

#include "actors/kinds.h"
#include "stage/stage.h"

Actor* SpawnObject(double x, double y, int type, int kind) {
    Actor* o = objectPool.Spawn();
    if (o == nullptr) return nullptr;
    o->x = x;
    o->y = y;
    o->type = type;
    o->kind = kind;
    o->drawBox = defaultBox;
    o->hitBox = objectHitBox;
    ApplyKindShape(o);
    ApplyKindVelocity(o);
    return o;
}

void ApplyKindShape(Actor* o) {
    if (o->type != TYPE_HOSTILE) return;
    switch (o->kind) {
        case HOSTILE_TRAP_CANNON:
        case HOSTILE_BIG_CANNON:
            o->drawBox = cannonDrawBox;
            o->hitBox = cannonHitBox;
            break;
        case HOSTILE_BULLET:
            o->drawBox = bulletDrawBox;
            o->hitBox = defaultBox;
            break;
        case HOSTILE_NEEDLE: o->hitBox = needleHitBox; break;
        default: break;
    }
}

void ApplyKindVelocity(Actor* o) {
    if (o->type != TYPE_HOSTILE) return;
    switch (o->kind) {
        case HOSTILE_BOUNCER_VERTICAL: o->vy = 5.0; break;
        case HOSTILE_BOUNCER_HORIZONTAL: o->vx = -5.0; break;
        case HOSTILE_BOUNCER_DIAGONAL:
            o->vx = std::sqrt(5.0);
            o->vy = std::sqrt(5.0);
            break;
        default: break;
    }
}

void SpawnObjectAtCell(int col, int row, int type, int kind) {
    double x = col * TILE_SIZE + TILE_SIZE / 2;
    double y = row * TILE_SIZE + TILE_SIZE / 2;
    if (type == TYPE_HOSTILE && (kind == HOSTILE_TRAP_CANNON || kind == HOSTILE_BIG_CANNON)) {
        y = row * TILE_SIZE - (CANNON_LIFT - TILE_SIZE / 2);
    }
    SpawnObject(x, y, type, kind);
}

void SpawnBoss(int col, int row, int kind) {
    bossActor = Actor{};
    bossActor.alive = 1;
    bossActor.x = col * TILE_SIZE + TILE_SIZE / 2;
    // 24 pixels above the cell's centre: the 64-pixel image stands on the cell's bottom edge.
    bossActor.y = row * TILE_SIZE - TILE_SIZE;
    bossActor.kind = kind;
    bossActor.hitBox = bossHitBox;
    bossActor.drawBox = bossDrawBox;
    bossActor.hp = BOSS_HP;
    bossActor.maxHp = BOSS_HP;
}
