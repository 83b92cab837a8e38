// Point probes against the solid cells and the swept moves along x and y, in steps of at most
// 15 pixels, with the reaction to a contact (bounce rules, head bump, landing, stopping).
#pragma once

#include "actors/actor.h"

struct ProbeResult {
    int hit;              // 1: solid cell or off the screen
    double cellX, cellY;  // top-left of the solid cell, (320, 240) off the screen
};

constexpr int CONTACT_UP = 0;
constexpr int CONTACT_DOWN = 1;
constexpr int CONTACT_LEFT = 2;
constexpr int CONTACT_RIGHT = 3;

constexpr double STEP_LIMIT = 15.0;
constexpr double PROBE_INSET = 0.001;

int ProbeSolid(double x, double y, ProbeResult* out);  // out may be null
void ReactToContact(Actor* a, int direction);
void MoveVertical(Actor* a, double dy);
void MoveHorizontal(Actor* a, double dx);
