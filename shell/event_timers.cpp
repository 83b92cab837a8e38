// The nine event timers of the play scene; starting and stopping them. What a running timer
// does each frame belongs to the play scene.
#include "shell/event_timers.h"

EventTimer eventTimers[EVENT_TIMER_COUNT];

void StartEventTimer(int index) {
    if (index < 0 || index >= EVENT_TIMER_COUNT) return;
    eventTimers[index].active = 1;
    eventTimers[index].count = 0;
}

void StopEventTimer(int index) {
    if (index < 0 || index >= EVENT_TIMER_COUNT) return;
    eventTimers[index].active = 0;
}
