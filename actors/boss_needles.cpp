// What the boss fires with and how it looks: needles pointing along their flight, the
// orbiters' needles at the player, and the boss's image with its hit flash.
#include <cmath>

#include "actors/boss.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "shell/assets.h"
#include "stage/world_draw.h"

namespace {

constexpr double ORBITER_NEEDLE_SPEED = 4.0;

}  // namespace

void SpawnNeedle(double x, double y, double vx, double vy) {
    Actor* n = SpawnObject(x, y, TYPE_HOSTILE, HOSTILE_NEEDLE);
    if (n == nullptr) return;
    n->vx = vx;
    n->vy = vy;
    n->angle = SafeAtan2(vy, vx);
}

void SpawnNeedleAtAngle(double x, double y, double angle, double speed) {
    SpawnNeedle(x, y, speed * std::cos(angle), speed * std::sin(angle));
}

// The needles made here go in at the head of the list, ahead of the walk, which never meets them.
void FireOrbiterNeedles() {
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        if (o->alive == 0 || o->type != TYPE_HOSTILE || o->kind != HOSTILE_ORBITER) continue;
        double aim = SafeAtan2(GetPlayerY() - o->y, GetPlayerX() - o->x);
        SpawnNeedleAtAngle(o->x, o->y, aim, ORBITER_NEEDLE_SPEED);
    }
}

void DrawBoss() {
    const Actor& boss = bossActor;
    if (boss.alive == 0) return;
    int index = boss.frame + (boss.hurtTimer > 0 ? 1 : 0);
    int image = SpriteImage(SPRITES_BOSS, index);
    if (image == -1) return;
    DrawWorldImage(static_cast<int>(boss.x + boss.drawBox.x),
                   static_cast<int>(boss.y + boss.drawBox.y), image, 1);
}
