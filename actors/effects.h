// The short-lived effects of the play scene: additive glows that fade and shrink, drifting
// puffs and falling debris, each with its spawner, its per-frame update and its draw.
#pragma once

#include "actors/actor.h"

constexpr int GLOW_LIFETIME = 32;   // updates a glow lives
constexpr double GLOW_DRAG = 0.96;  // speed factor per update
constexpr int PUFF_END_CLOCK = 25;  // the clock value that removes a puff
constexpr double DEBRIS_GRAVITY = 0.1;
constexpr double DEBRIS_FLOOR_Y = 256.0;  // debris below it is gone
constexpr int DEBRIS_IMAGES = 8;

extern int glowImage;  // -1 until loaded

// Glows are drawn turned, at up to 1.44 times the picture's size, hundreds at a time: a glow
// picture beyond this side would make a busy frame overrun its time. The shipped one is 64.
constexpr int GLOW_SIDE_LIMIT = 128;
int LoadGlowImage();  // 1 when "dats\bmpaa.png" loaded, else 0

void SpawnGlow(double x, double y, double speed, double angle, double size);
void SpawnRandomGlow(double x, double y);
void SpawnGlowBurst(double x, double y, int n);
void SpawnPuff(double x, double y, double angle, double speed);  // angle before speed
void SpawnDebris(double x, double y, double angle, double speed, int image);

void UpdateGlow(Actor* glow);
void DrawGlow(Actor* glow);
void UpdatePuff(Actor* puff);
void DrawPuff(Actor* puff);
void UpdateDebris(Actor* bit);
void DrawDebris(Actor* bit);
