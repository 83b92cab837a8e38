// Glows, puffs and debris: spawners the rest of the game calls, and the per-record update and
// draw that the pool walkers run once per play frame. Effects never touch cells or collide.
#include "actors/effects.h"

#include <cmath>
#include <numbers>

#include "kit/kit.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "stage/world_draw.h"

// Stays -1 until LoadGlowImage reads the file; the 1 or 0 that function returns tells the caller
// whether the read succeeded.
int glowImage = -1;

int LoadGlowImage() {
    SetNextGraphSideLimit(GLOW_SIDE_LIMIT);
    glowImage = ReadGraphFile("dats\\bmpaa.png", 0);
    return glowImage != -1 ? 1 : 0;
}

// A full pool drops the glow silently. Speed and angle are stored as well as the velocity because
// UpdateGlow rebuilds the velocity from them on every update.
void SpawnGlow(double x, double y, double speed, double angle, double size) {
    Actor* g = glowPool.Spawn();
    if (g == nullptr) return;
    g->x = x;
    g->y = y;
    g->speed = speed;
    g->angle = angle;
    g->glowSize = size;
    g->vx = std::cos(angle) * speed;
    g->vy = std::sin(angle) * speed;
}

void SpawnRandomGlow(double x, double y) {
    // Drawn in this order so that a seeded run reproduces the same sparks.
    double r1 = RandomUnit();
    double r2 = RandomUnit();
    double r3 = RandomUnit();
    // Speed runs from 1 to 8, the angle over a whole turn, and the size from 10 to 13.
    SpawnGlow(x, y, r1 * 7.0 + 1.0, r2 * 2.0 * std::numbers::pi, r3 * 3.0 + 10.0);
}

void SpawnGlowBurst(double x, double y, int n) {
    for (int i = 0; i < n; ++i) SpawnRandomGlow(x, y);
}

void SpawnPuff(double x, double y, double angle, double speed) {
    Actor* p = puffPool.Spawn();
    if (p == nullptr) return;
    // Puffs and debris are marked as effects, while glows keep the zeroed type.
    p->type = TYPE_EFFECT;
    p->x = x;
    p->y = y;
    p->angle = angle;
    p->vx = std::cos(angle) * speed;
    p->vy = std::sin(angle) * speed;
    p->drawBox = bulletDrawBox;
}

void SpawnDebris(double x, double y, double angle, double speed, int image) {
    Actor* d = debrisPool.Spawn();
    if (d == nullptr) return;
    d->type = TYPE_EFFECT;
    d->x = x;
    d->y = y;
    d->angle = angle;
    d->vx = std::cos(angle) * speed;
    d->vy = std::sin(angle) * speed;
    d->drawBox = defaultBox;
    // A non-negative remainder, so a stray negative image still names one of the eight.
    d->frame = ((image % DEBRIS_IMAGES) + DEBRIS_IMAGES) % DEBRIS_IMAGES;
}

void UpdateGlow(Actor* g) {
    // Speed shrinks by GLOW_DRAG each update, so the glow glides to a stop. It dies after
    // GLOW_LIFETIME updates whatever its speed.
    g->speed *= GLOW_DRAG;
    g->vx = std::cos(g->angle) * g->speed;
    g->vy = std::sin(g->angle) * g->speed;
    g->x += g->vx;
    g->y += g->vy;
    g->animCounter += 1;
    if (g->animCounter >= GLOW_LIFETIME) g->alive = 0;
}

void DrawGlow(Actor* g) {
    int age = g->animCounter;
    // Integer arithmetic fades the added light linearly, from 255 at age 0 toward 0 at
    // GLOW_LIFETIME.
    SetBlendState(BLEND_ADD, (GLOW_LIFETIME - age) * 255 / GLOW_LIFETIME);
    double fade = (28 - age) / 32.0;
    // At age 0, fade is 28/32, so a glow of size 64 is drawn at scale 0.765625; the scale follows
    // the square of fade.
    double scale = fade * fade * g->glowSize / 64.0;
    if (scale > 0.0) {
        DrawWorldImageRotated(static_cast<int>(g->x), static_cast<int>(g->y), scale, g->angle,
                              glowImage, 0, 0);
    }
}

void UpdatePuff(Actor* p) {
    p->stateTimer += 1;
    p->x += p->vx;
    p->y += p->vy;
    // The end is tested before the frame is set, so the frame is only ever taken from a clock
    // below PUFF_END_CLOCK.
    if (p->stateTimer >= PUFF_END_CLOCK) {
        p->alive = 0;
        return;
    }
    // The clock rises twice per update and is read here at 1, 3, 5, 7 and so on, giving frames 0,
    // 0, 1, 1, 1, 2 and onward.
    p->frame = p->stateTimer / 5;
    p->stateTimer += 1;
}

void DrawPuff(Actor* p) {
    DrawWorldImage(static_cast<int>(p->x + p->drawBox.x), static_cast<int>(p->y + p->drawBox.y),
                   spriteHandles[SPRITES_PUFF][p->frame], 1);
}

void UpdateDebris(Actor* d) {
    // Position moves before gravity is added, so the first step uses the spawn velocity. Debris
    // has no lifetime and ends only once it passes below DEBRIS_FLOOR_Y.
    d->x += d->vx;
    d->y += d->vy;
    d->vy += DEBRIS_GRAVITY;
    if (d->y > DEBRIS_FLOOR_Y) d->alive = 0;
}

void DrawDebris(Actor* d) {
    DrawWorldImage(static_cast<int>(d->x + d->drawBox.x), static_cast<int>(d->y + d->drawBox.y),
                   spriteHandles[SPRITES_DEBRIS][d->frame], 1);
}
