// A steady frame allocates nothing: every replay beside the replay test is played twice on the
// real game headless through the frame loop's own pass (events, keys, update, draw, pacing,
// present), and in the second play the 1,000 frames after the first 100 (the replay's frames,
// then frames with no key held) must not touch the heap. A separate executable, because the
// allocator it replaces is the whole process's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "shell/frame_loop.h"
#include "tests/alloc/heap_counter.h"
#include "tests/flow/scene_driver.h"
#include "tests/replays/replay.h"

namespace {

constexpr int WARM_UP_FRAMES = 100;
constexpr int COUNTED_FRAMES = 1000;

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

std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ALLOC_REPLAY_DIR)) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The keys of every frame of the replay, then no key up to the frames the test needs.
std::vector<KeyBits> FrameKeys(const Replay& replay, size_t frames) {
    std::vector<KeyBits> keys;
    for (const ReplayStep& step : replay.steps) {
        if (!step.expectation) keys.insert(keys.end(), step.frames, step.keys);
    }
    if (keys.size() < frames) keys.resize(frames, NO_KEYS);
    return keys;
}

// Plays the replay from its beginning through the frame loop's own pass, frame by frame with
// its keys, counting the heap allocations of the frames after the first WARM_UP_FRAMES; false
// when the loop ends early.
bool PlayAndCount(const Replay& replay, const std::vector<KeyBits>& keys) {
    BeginReplay(replay);
    BeginFrameLoop();
    for (int frame = 1; frame <= WARM_UP_FRAMES + COUNTED_FRAMES; ++frame) {
        if (frame == WARM_UP_FRAMES + 1) HeapCountStart();
        HeapCountSetFrame(frame);
        for (int i = 0; i < KEY_COUNT; ++i) {
            KitSeamSetKey(keyTable[i], (keys[frame - 1] & Key(i)) != 0);
        }
        if (RunFramePass() != 0) {
            HeapCountStop();
            return false;
        }
    }
    HeapCountStop();
    return true;
}

class PlayFrameAllocTest : public SceneTest, public ::testing::WithParamInterface<std::string> {};

// The first play fills what the kit keeps for good: a text's picture when it is first drawn
// (SDL_ttf and the font engine allocate for it), an image's texture for another blend. The
// second play, from the same seed, must not allocate at all.
TEST_P(PlayFrameAllocTest, SteadyFramesAllocateNothing) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(GetParam(), &replay, &error)) << error;
    const std::vector<KeyBits> keys = FrameKeys(replay, WARM_UP_FRAMES + COUNTED_FRAMES);
    ASSERT_TRUE(PlayAndCount(replay, keys)) << "the frame loop ended in the first play";
    const long firstPlay = HeapCounted();
    ASSERT_TRUE(PlayAndCount(replay, keys)) << "the frame loop ended in the second play";
    EXPECT_EQ(HeapCounted(), 0) << HeapCounted() << " allocations in frames " << WARM_UP_FRAMES + 1
                                << " to " << WARM_UP_FRAMES + COUNTED_FRAMES
                                << " of the second play, by call stack:\n"
                                << HeapReport();
    std::printf("(first play: %ld allocations in the same frames; other threads: %ld)\n", firstPlay,
                HeapCountedElsewhere());
}

std::string ReplayName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, PlayFrameAllocTest, ::testing::ValuesIn(ReplayFiles()),
                         ReplayName);

}  // namespace
