// The contact pass: the player against the stage objects (hurt by hostiles, taking items) and
// against the boss's body, then, on the one strike frame of a swing, the sword against the
// cells around it, every hostile under it (each kind's own result) and the boss.
#include "actors/contacts.h"

#include <algorithm>

#include "actors/boss.h"
#include "actors/effects.h"
#include "actors/items.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "shell/sound_effects.h"
#include "stage/cell_events.h"

namespace {

constexpr int LIT_GLOWS = 5;
constexpr int UNHARMED_GLOWS = 3;

// A sleeping trap cannon and anything already being destroyed are harmless to the touch.
bool Hurts(const Actor* o) {
    if (o->kind == HOSTILE_TRAP_CANNON && o->actionTimer == 0) return false;
    return o->dyingTimer <= 0;
}

void HurtByTouch() {
    if (HurtPlayer(1) != 0) KillPlayer();
}

void Drop(const Actor* o, int itemKind) {
    Actor* item = SpawnObject(o->x, o->y, TYPE_ITEM, itemKind);
    if (item != nullptr) item->vy = ITEM_POP_SPEED;
}

void Light(Actor* bomb) {
    bomb->actionTimer = 1;
    SpawnGlowBurst(bomb->x, bomb->y, LIT_GLOWS);
}

// Applies the strike's result for the hostile's kind; true when the hostile is destroyed.
bool StrikeByKind(Actor* o, const Actor* strike) {
    switch (o->kind) {
        case HOSTILE_SITTER:
        case HOSTILE_HOPPER:
        case HOSTILE_CHARGER:
        case HOSTILE_BOUNCER_VERTICAL:
        case HOSTILE_BOUNCER_HORIZONTAL:
        case HOSTILE_BOUNCER_DIAGONAL:
        case HOSTILE_THROWN: Drop(o, ITEM_CHESTNUT); return true;
        case HOSTILE_HOPPER_CARRIER: Drop(o, ITEM_CHOICE_WISE); return true;
        case HOSTILE_BULLET:
        case HOSTILE_NEEDLE: return true;
        case HOSTILE_TRAP_CANNON: SpawnGlowBurst(o->x, strike->y, 1); return false;
        case HOSTILE_RING_BOMB:
        case HOSTILE_LINE_BOMB: Light(o); return false;
        case HOSTILE_HOPPER_BOMB:
        case HOSTILE_RUNNER:
            o->vx = 0.0;
            o->kind = HOSTILE_RING_BOMB;
            Light(o);
            return false;
        case HOSTILE_BIG_CANNON: o->dyingTimer = 1; return false;
        case HOSTILE_ORBITER:
        case HOSTILE_DROP_BOMB: SpawnGlowBurst(o->x, o->y, UNHARMED_GLOWS); return false;
        default: return false;
    }
}

void Strike(Actor* o, const Actor* strike) {
    bool destroyed = StrikeByKind(o, strike);
    int& shake = gameState.shakeAmplitude;
    if (shake <= STRIKE_SHAKE_CAP) shake = std::min(shake + STRIKE_SHAKE, STRIKE_SHAKE_CAP);
    PlaySoundEffect(o->kind == HOSTILE_TRAP_CANNON ? SE_SWORD_BLOCKED : SE_HIT);
    if (destroyed) {
        SpawnGlow(o->x, o->y, 0.0, 0.0, STRIKE_GLOW_SIZE);
        SpawnGlowBurst(o->x, o->y, STRIKE_GLOWS);
        o->alive = 0;
    }
}

bool IsStrikeFrame(const Actor* player) {
    if (player->awakened == 0) return player->actionTimer == STRIKE_FRAME;
    return player->awakened > 0 && player->actionTimer == AWAKENED_STRIKE_FRAME;
}

// Every cell up to four columns and rows around the sword's own; the cell accessors treat
// those off the grid as empty, so a strike at the screen's edge touches nothing beyond it.
void StrikeCells(Actor* strike) {
    for (int i = -STRIKE_CELL_REACH; i <= STRIKE_CELL_REACH; ++i) {
        for (int j = -STRIKE_CELL_REACH; j <= STRIKE_CELL_REACH; ++j) {
            int column = static_cast<int>(strike->x * 0.0625 + j);
            int row = static_cast<int>(strike->y * 0.0625 + i);
            TouchCell(strike, column, row);
        }
    }
}

}  // namespace

bool HitboxesOverlap(const Actor* a, const Actor* b) {
    double aLeft = a->x + a->hitBox.x, aTop = a->y + a->hitBox.y;
    double bLeft = b->x + b->hitBox.x, bTop = b->y + b->hitBox.y;
    return aLeft < bLeft + b->hitBox.w && aTop < bTop + b->hitBox.h &&
           bLeft < aLeft + a->hitBox.w && bTop < aTop + a->hitBox.h;
}

void ResolvePlayerContacts(Actor* player) {
    if (IsPlayerDown()) return;

    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->alive == 0 || !HitboxesOverlap(player, o)) continue;
        if (o->type == TYPE_HOSTILE) {
            // At most one hurt a frame, and no strike in the frame of a hurt.
            if (Hurts(o) && player->hurtTimer <= 0) {
                HurtByTouch();
                return;
            }
        } else if (o->type == TYPE_ITEM && o->stateTimer > ITEM_TAKE_AGE) {
            TakeItem(o);
        }
    }

    // The boss's body hurts whatever its phase or shield.
    if (bossActor.alive != 0 && HitboxesOverlap(player, &bossActor) && player->hurtTimer <= 0) {
        HurtByTouch();
        return;
    }

    if (!IsStrikeFrame(player)) return;
    Actor strike = swordActor;
    if (player->awakened > 0) strike.hitBox = awakenedSwordHitBox;

    StrikeCells(&strike);
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->alive == 0 || o->type != TYPE_HOSTILE || o->dyingTimer > 0) continue;
        if (HitboxesOverlap(&strike, o)) Strike(o, &strike);
    }
    if (bossActor.alive != 0 && bossActor.shielded == 0 && HitboxesOverlap(&strike, &bossActor)) {
        HitBoss();
    }
}
