// Items: how chestnuts, choice items, exhibits and the victory item fall, age, turn and glow,
// and what taking each kind does.
#pragma once

#include "actors/actor.h"

constexpr int ITEM_TAKE_AGE = 10;  // an item is taken only once older than this
constexpr int ITEM_AGE_CAP = 10000;
constexpr double ITEM_FALL_STEP = 0.3;
constexpr double ITEM_FALL_CAP = 3.0;
constexpr double VICTORY_FALL_CAP = 2.0;
constexpr double ITEM_POP_SPEED = -5.0;  // a dropped item's start upwards
constexpr double PICKUP_GLOW_SIZE = 40.0;
constexpr int CHOICE_WIPE_GLOWS = 5;
constexpr int BOSS_STAGE_CHESTNUT_MESSAGES = 8;  // chestnuts that still say so on the boss stage

void UpdateItem(Actor* item);
void TakeItem(Actor* item);
