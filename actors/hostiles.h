// Hostile behaviour shared with the swept movement: the contact rules of the kinds that bounce
// off or stop at solid cells.
#pragma once

#include "actors/actor.h"

// 1 when the object's kind has its own rule for a contact in that direction and has applied
// it; 0 (object untouched) otherwise.
int BounceOffTiles(Actor* object, int direction);
