// A steady frame allocates nothing: every replay beside the replay test is played twice on the
// real game headless through the frame loop's own pass (events, keys, update, draw, pacing,
// present), and in the second play the 1,000 frames after the first 100 (the replay's frames,
// then frames with no key held) must not touch the heap. A separate executable, because the
// allocator it replaces is the whole process's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tests/alloc/heap_counter.h"
#include "tests/alloc/replay_frames.h"
#include "tests/flow/scene_driver.h"

namespace {

void* volatile sink;  // keeps the compiler from leaving out an allocation made only to count it

[[gnu::noinline]] void AllocateOnce(size_t size) {
    sink = std::malloc(size);
    std::free(sink);
}

TEST(HeapCounter, CountsEachAllocationOnTheCountedThreadWithItsFrame) {
    struct Case {
        const char* what;
        void (*allocate)();
    };
    const Case cases[] = {
        {"malloc",
         [] {
             sink = std::malloc(24);
             std::free(sink);
         }},
        {"calloc",
         [] {
             sink = std::calloc(3, 8);
             std::free(sink);
         }},
        {"realloc",
         [] {
             sink = std::realloc(nullptr, 40);
             std::free(sink);
         }},
        {"new",
         [] {
             sink = new int(5);
             delete static_cast<int*>(sink);
         }},
        {"new[]",
         [] {
             sink = new char[70];
             delete[] static_cast<char*>(sink);
         }},
        {"aligned new",
         [] {
             sink = ::operator new (64, std::align_val_t{64});
             ::operator delete (sink, std::align_val_t{64});
         }},
        {"aligned_alloc",
         [] {
             sink = std::aligned_alloc(32, 96);
             std::free(sink);
         }},
        {"string",
         [] {
             std::string s(100, 'k');
             sink = s.data();
         }},
    };
    for (const Case& c : cases) {
        HeapCountStart();
        HeapCountSetFrame(17);
        c.allocate();
        HeapCountStop();
        EXPECT_EQ(HeapCounted(), 1) << c.what;
        ASSERT_EQ(HeapRecordsKept(), 1) << c.what;
        EXPECT_EQ(HeapRecordAt(0).firstFrame, 17) << c.what;
    }
    // One record per call stack: the same call in two frames is one record of two.
    HeapCountStart();
    volatile int last = 4;  // not unrolled into two calls
    for (int frame = 3; frame <= last; ++frame) {
        HeapCountSetFrame(frame);
        AllocateOnce(24);
    }
    HeapCountStop();
    EXPECT_EQ(HeapCounted(), 2);
    ASSERT_EQ(HeapRecordsKept(), 1);
    EXPECT_EQ(HeapReport().rfind("2 in frames 3 to 4, the first of 24 bytes, from:\n", 0), 0u)
        << HeapReport();
}

TEST(HeapCounter, LeavesOtherThreadsOutOfTheCount) {
    std::atomic<bool> go{false};
    std::thread other([&go] {
        while (!go) std::this_thread::yield();
        AllocateOnce(32);
    });
    HeapCountStart();
    go = true;
    other.join();
    HeapCountStop();
    EXPECT_EQ(HeapCounted(), 0);
    EXPECT_EQ(HeapCountedElsewhere(), 1);
}

class PlayFrameAllocTest : public SceneTest, public ::testing::WithParamInterface<std::string> {};

// The first play fills what the kit keeps for good: a text's picture when it is first drawn
// (SDL_ttf and the font engine allocate for it), an image's texture for another blend. The
// second play, from the same seed, must not allocate at all.
TEST_P(PlayFrameAllocTest, SteadyFramesAllocateNothing) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(GetParam(), &replay, &error)) << error;
    ExpectSecondPlayAllocatesNothing(replay);
}

INSTANTIATE_TEST_SUITE_P(Replays, PlayFrameAllocTest, ::testing::ValuesIn(ReplayFiles()),
                         ByFileStem);

}  // namespace
