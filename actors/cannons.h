// The hostile kinds that run on clocks: ring and line bombs with their fuses, the trap cannon
// that wakes and fires a fixed programme, the big cannon's cycle and its breaking-up.
#pragma once

#include "actors/actor.h"

constexpr int FUSE_FRAMES = 60;
constexpr int FUSE_TICK_FRAMES = 20;
constexpr int BLAST_SHAKE_BOMB = 46;
constexpr int TRAP_CANNON_SELF_WAKE = 120;  // frames lived after which the stage counts as acted
constexpr int BIG_CANNON_CYCLE_END = 440;   // the clock restarts after this frame
constexpr int BIG_CANNON_BREAK_END = 50;    // dyingTimer at which the cannon is gone
constexpr double MUZZLE_DX = -50.0;
constexpr double MUZZLE_DY = 32.0;

// px, py: the player's position, read once by UpdateObject.
void UpdateBomb(Actor* bomb);
void UpdateTrapCannon(Actor* cannon, double px, double py);
void UpdateBigCannon(Actor* cannon, double px, double py);
