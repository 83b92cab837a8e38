// Event timers: start restarts, stop keeps the count, slots outside the table are ignored.
#include <gtest/gtest.h>

#include "shell/event_timers.h"

namespace {

TEST(EventTimers, StartRestartsAndStopKeepsTheCount) {
    // Starting a timer that is already running resets its count to 0, so the 17 set by hand must
    // be gone.
    StartEventTimer(EVENT_RETRY);
    eventTimers[EVENT_RETRY].count = 17;
    StartEventTimer(EVENT_RETRY);
    EXPECT_EQ(eventTimers[EVENT_RETRY].active, 1);
    EXPECT_EQ(eventTimers[EVENT_RETRY].count, 0);

    eventTimers[EVENT_RETRY].count = 9;
    // Stopping twice is harmless: active drops to 0 and the count of 9 is kept.
    StopEventTimer(EVENT_RETRY);
    StopEventTimer(EVENT_RETRY);
    EXPECT_EQ(eventTimers[EVENT_RETRY].active, 0);
    EXPECT_EQ(eventTimers[EVENT_RETRY].count, 9);
}

TEST(EventTimers, SlotsOutsideTheTableChangeNothing) {
    EventTimer before[EVENT_TIMER_COUNT];
    // eventTimers is shared by every test, so the check compares against a snapshot rather than
    // fixed values; -1, the count and count+5 all lie outside the table.
    for (int i = 0; i < EVENT_TIMER_COUNT; i++) before[i] = eventTimers[i];
    StartEventTimer(-1);
    StartEventTimer(EVENT_TIMER_COUNT);
    StopEventTimer(EVENT_TIMER_COUNT + 5);
    for (int i = 0; i < EVENT_TIMER_COUNT; i++) {
        EXPECT_EQ(eventTimers[i].active, before[i].active);
        EXPECT_EQ(eventTimers[i].count, before[i].count);
    }
}

}  // namespace
