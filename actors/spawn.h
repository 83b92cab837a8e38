// Stage object spawning: every hostile and item enters objectPool through SpawnObject, with its
// kind's boxes and starting velocity; the boss is placed into its single record from the map.
#pragma once

#include "actors/actor.h"

// How far above a cell's centre a cannon stands (its image's bottom on the cell's bottom edge).
constexpr int CANNON_LIFT = 56;

Actor* SpawnObject(double x, double y, int type, int kind);  // null when objectPool is full
void SpawnObjectAtCell(int col, int row, int type, int kind);
void SpawnBoss(int col, int row, int kind);
void ApplyKindShape(Actor* object);
void ApplyKindVelocity(Actor* object);
