// The real Sleep's timing, without waiting: the millisecond clock read from the monotonic
// clock, the deadline a sleep wakes at (across the clock's 32-bit wrap), and the margin before
// it that Sleep learns from how late its recent plain sleeps woke.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/kit_internal.h"

namespace {

// One millisecond in nanoseconds, so the cases below write their times in whole milliseconds.
constexpr uint64_t MS = 1000000;  // nanoseconds

// One reading of the millisecond clock: the monotonic time given, in nanoseconds, and the 32-bit
// value expected from it.
struct ClockCase {
    const char* what;
    uint64_t nowNs;
    uint32_t reading;
};

// The cases expect the reading to be the whole milliseconds elapsed, truncated to 32 bits:
// 0x100000000 × MS + 25 × MS + 1 reads 25.
TEST(KitSleepTiming, MilliClockCountsWholeMillisecondsAndWraps) {
    const ClockCase cases[] = {
        {"the start", 0, 0},
        {"just short of a tick", 999999, 0},
        {"on the tick", 1000000, 1},
        {"the last millisecond before the wrap", 0xFFFFFFFFull * MS + 999999, 0xFFFFFFFFu},
        {"the wrap", 0x100000000ull * MS, 0},
        {"after the wrap", 0x100000000ull * MS + 25 * MS + 1, 25},
    };
    for (const ClockCase& c : cases) EXPECT_EQ(KitMilliClockAt(c.nowNs), c.reading) << c.what;
}

struct DeadlineCase {
    const char* what;
    uint64_t nowNs;
    uint32_t milliseconds;
    uint64_t deadlineNs;
};

// The cases expect the deadline to count from the reading at the call, not from the call's exact
// time: at 1 999 999 ns the clock reads 1, so 25 ms ends at 26 × MS, not 1 999 999 + 25 × MS.
TEST(KitSleepTiming, SleepWakesWhenTheMilliClockHasAdvancedByItsLength) {
    const DeadlineCase cases[] = {
        {"called on a tick", 0, 25, 25 * MS},
        {"called late in a millisecond: its spent part counts", 1999999, 25, 26 * MS},
        {"called on the next tick", 2000000, 25, 27 * MS},
        {"one millisecond: the next tick", 7500000, 1, 8 * MS},
        {"none: already due", 7500000, 0, 7 * MS},
        {"across the wrap", 0xFFFFFFFDull * MS + 400000, 5, 0x100000002ull * MS},
    };
    for (const DeadlineCase& c : cases) {
        const uint64_t deadline = KitSleepDeadlineNs(c.nowNs, c.milliseconds);
        EXPECT_EQ(deadline, c.deadlineNs) << c.what;
        // The deadline is the first moment the clock reads the reading at the call plus the length.
        const uint32_t reading = KitMilliClockAt(c.nowNs);
        // Both sides wrap at 32 bits. Across the wrap, 0xFFFFFFFD + 5 reads 2, as the deadline
        // 0x100000002 × MS does.
        EXPECT_EQ(KitMilliClockAt(deadline), reading + c.milliseconds) << c.what;
        // Even for 0 ms this holds: reading 7, deadline 7 × MS, one nanosecond earlier reads 6.
        EXPECT_EQ(KitMilliClockAt(deadline - 1), reading + c.milliseconds - 1) << c.what;
    }
}

// The history is a ring of KitWakeHistory::SIZE slots. `next` returns to 0 once all 64 are filled,
// so the 65th wake overwrites slot 0 and leaves slot 1 as it was.
TEST(KitSleepTiming, WakeHistoryKeepsTheLastSixtyFourAndNoneEarly) {
    KitWakeHistory history;
    KitRecordWake(history, -5000);  // woke before its time: counts as on time
    KitRecordWake(history, 70000);
    EXPECT_EQ(history.count, 2);
    EXPECT_EQ(history.next, 2);
    EXPECT_EQ(history.lateNs[0], 0);
    EXPECT_EQ(history.lateNs[1], 70000);
    for (int i = 2; i < KitWakeHistory::SIZE; ++i) KitRecordWake(history, 1000 * i);
    EXPECT_EQ(history.count, 64);
    EXPECT_EQ(history.next, 0);
    KitRecordWake(history, 90000);
    EXPECT_EQ(history.count, 64);
    EXPECT_EQ(history.next, 1);
    EXPECT_EQ(history.lateNs[0], 90000);
    EXPECT_EQ(history.lateNs[1], 70000);
}

// A run of `count` wakes, each `lateNs` late, recorded in order.
struct WakeRun {
    int count;
    int64_t lateNs;
};

struct MarginCase {
    const char* what;
    std::vector<WakeRun> wakes;  // oldest first
    int64_t marginNs;
};

// The cases expect no fit below 8 wakes (500 000 ns). Otherwise a sixteenth of the wakes, rounded
// down, is set aside as the worst. The margin is the worst left plus 50 000 ns, kept within 100
// 000 and 1 000 000. For 56 × 80 000, 4 × 300 000 and 4 × 900 000, four are set aside, giving 300
// 000 + 50 000.
TEST(KitSleepTiming, MarginCoversRecentWakesButTheWorstSixteenth) {
    const MarginCase cases[] = {
        {"none seen: the first guess", {}, 500000},
        {"too few seen", {{7, 80000}}, 500000},
        {"enough seen", {{8, 80000}}, 130000},
        {"a full history", {{64, 80000}}, 130000},
        {"the worst four left aside, the next covered",
         {{56, 80000}, {4, 300000}, {4, 900000}},
         350000},
        {"four of 64 far late: left aside", {{60, 200000}, {4, 26 * 1000000}}, 250000},
        {"five of 64: no longer a moment's load; capped",
         {{59, 200000}, {5, 26 * 1000000}},
         1000000},
        {"two of 32 left aside", {{30, 100000}, {2, 3 * 1000000}}, 150000},
        {"prompt wake-ups: the least margin", {{64, 0}}, 100000},
        {"the oldest are forgotten", {{64, 2 * 1000000}, {64, 150000}}, 200000},
    };
    for (const MarginCase& c : cases) {
        KitWakeHistory history;
        // Runs are recorded oldest first. Past 64 the ring drops the earliest, as the "oldest are
        // forgotten" case relies on.
        for (const WakeRun& run : c.wakes) {
            for (int i = 0; i < run.count; ++i) KitRecordWake(history, run.lateNs);
        }
        EXPECT_EQ(KitWakeMarginNs(history), c.marginNs) << c.what;
    }
}

}  // namespace
