// Stage objects: the per-frame update of every object in objectPool (hostiles by kind, items
// through their own branch), the contact rules by which some kinds bounce off or stop at solid
// cells, a capped step towards a point, and the bullet every shooter fires.
#pragma once

#include "actors/actor.h"

constexpr double OBJECT_FALL_CAP = 5.0;  // the fall step is the player's GRAVITY
constexpr int BULLET_LIFETIME = 40;
constexpr int NEEDLE_LIFETIME = 150;
constexpr double ORBIT_RADIUS = 40.0;
constexpr double ORBITER_STEP = 10.0;

void UpdateObject(Actor* object);

// 1 when the object's kind has its own rule for a contact in that direction and has applied
// it; 0 (object untouched) otherwise.
int BounceOffTiles(Actor* object, int direction);

// Moves the position towards (tx, ty) by at most step on each axis, through everything.
void MoveToward(Actor* object, double tx, double ty, double step);

// The steps the kinds share: falling, moving through the cells, and a bullet at angle a with
// speed s (null when objectPool is full).
void FallObject(Actor* object);
void MoveObject(Actor* object);
Actor* FireBullet(double x, double y, double angle, double speed);
