// The contact pass of each play frame: the player against the stage objects and the boss, and
// the sword's one strike per swing against cells, hostiles and the boss.
#pragma once

#include "actors/actor.h"

constexpr int STRIKE_FRAME = 6;           // swing frame of the plain sword's strike
constexpr int AWAKENED_STRIKE_FRAME = 4;  // and of the awakened sword's
constexpr int STRIKE_CELL_REACH = 4;      // cells each way around the sword's cell
constexpr int STRIKE_SHAKE = 9;
constexpr int STRIKE_SHAKE_CAP = 50;
constexpr double STRIKE_GLOW_SIZE = 64.0;
constexpr int STRIKE_GLOWS = 9;

bool HitboxesOverlap(const Actor* a, const Actor* b);
void ResolvePlayerContacts(Actor* player);
