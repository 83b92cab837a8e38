// The boss of the last stage: its four phases, its frame, the sword's hit on it, the needles it
// and its orbiters fire, and its image.
#pragma once

constexpr int BOSS_HOPPING = 0;
constexpr int BOSS_TRANSFORMING = 1;
constexpr int BOSS_BOUNCING = 2;
constexpr int BOSS_FINAL = 3;

constexpr int BOSS_TRANSFORM_HP = 20;
constexpr int BOSS_FINAL_HP = 1;

constexpr double BOSS_ARENA_LEFT = 24.0;
constexpr double BOSS_ARENA_RIGHT = 280.0;
constexpr double BOSS_ARENA_TOP = 24.0;
constexpr double BOSS_ARENA_FLOOR = 200.0;

constexpr int BOSS_HIT_FLASH = 4;
constexpr int BOSS_FRAME_CALM = 0;      // hopping and transforming
constexpr int BOSS_FRAME_AROUSED = 2;   // bouncing and final
constexpr int BOSS_BURST_AFTER = 50;    // updates of the transformation before the burst
constexpr int BOSS_BOUNCE_CYCLE = 300;  // the clock restarts after this update
constexpr int BOSS_DEATH_START = 60;    // final-phase update that starts the boss-death event

void UpdateBoss();
void HitBoss();
bool IsBossInFinalPhase();

void SpawnNeedle(double x, double y, double vx, double vy);
void SpawnNeedleAtAngle(double x, double y, double angle, double speed);
void FireOrbiterNeedles();
void DrawBoss();
