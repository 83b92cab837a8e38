// The heap-allocation tests' way through a replay: the replays beside the replay test, each
// frame's keys, and a play through the frame loop's own pass (events, keys, update, draw,
// pacing, present) that counts the allocations of the frames after the warm-up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/frame_loop.h"
#include "tests/alloc/heap_counter.h"
#include "tests/replays/replay.h"
#include "tests/support/case_names.h"

constexpr int WARM_UP_FRAMES = 100;
constexpr int COUNTED_FRAMES = 1000;

inline std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ALLOC_REPLAY_DIR)) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The keys of every frame of the replay, then no key up to the frames the test needs.
inline std::vector<KeyBits> FrameKeys(const Replay& replay, size_t frames) {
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
inline bool PlayAndCount(const Replay& replay, const std::vector<KeyBits>& keys) {
    BeginReplay(replay);
    BeginFrameLoop();
    for (int frame = 1; frame <= WARM_UP_FRAMES + COUNTED_FRAMES; ++frame) {
        if (frame == WARM_UP_FRAMES + 1) {
            // The kit decodes the sounds on a thread of its own after they load; the counted
            // frames come after it is done, as a player's do (it is done in the first second).
            KitSeamWaitForSounds();
            HeapCountStart();
        }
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

// Plays the replay twice from the same seed; the counted frames of the second play must not
// allocate at all.
inline void ExpectSecondPlayAllocatesNothing(const Replay& replay) {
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
