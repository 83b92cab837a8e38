// Drawing of the stage objects: the image of each kind, the turned ones, the fuse above a lit
// bomb and the flicker of the victory item. Items are drawn under hostiles.
#pragma once

#include "actors/actor.h"

void DrawHostile(Actor* object);
void DrawItem(Actor* object);
