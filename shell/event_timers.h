// The nine frame counters of the play scene's timed events.
#pragma once

// Index constants into one shared table of nine timers, each an active flag and a count; starting
// or stopping a timer ignores any index outside the table.
constexpr int EVENT_LIFEBAR_FILL = 0;
constexpr int EVENT_SIGN_OPEN = 2;
constexpr int EVENT_SIGN_CLOSE = 3;
constexpr int EVENT_PLAYER_DYING = 4;
constexpr int EVENT_RETRY = 5;
constexpr int EVENT_STAGE_CLEAR = 6;
constexpr int EVENT_BOSS_DEATH = 7;
constexpr int EVENT_WHITE_FADE = 8;
constexpr int EVENT_TIMER_COUNT = 9;

struct EventTimer {
    int active;
    // Set to 0 by StartEventTimer; StopEventTimer clears only active and leaves this unchanged.
    int count;
};
extern EventTimer eventTimers[EVENT_TIMER_COUNT];

void StartEventTimer(int index);
void StopEventTimer(int index);
