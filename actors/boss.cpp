// The boss of the last stage. It stands where the map placed it: its phases, needles and the
// sword's hits on it are still to come, and these are the places the frame calls them from.
#include "actors/boss.h"

void UpdateBoss() {}

void HitBoss() {}
