// The replay benchmarks' common part: a replay played from its beginning on the game already
// started headless, every frame (keys, clear, update, draw, the renderer finished) timed on its
// own, once per iteration; the busiest frame is the one whose quickest play was the slowest, so
// one stall of the machine does not decide it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/flow/game_driver.h"
#include "tests/replays/replay.h"

inline void TimeReplayFrames(benchmark::State& state, const std::string& path) {
    Replay replay;
    std::string error;
    if (!ParseReplay(path, &replay, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> quickest;  // per frame, the least over the plays, in ms
    double slowestSingle = 0.0;
    for (auto _ : state) {
        BeginReplay(replay);
        size_t frame = 0;
        double total = 0.0;
        for (const ReplayStep& step : replay.steps) {
            if (step.expectation) continue;
            for (int i = 0; i < step.frames; ++i, ++frame) {
                Clock::time_point start = Clock::now();
                StepFrame(step.keys);
                benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                total += ms;
                slowestSingle = std::max(slowestSingle, ms);
                if (frame >= quickest.size()) quickest.push_back(ms);
                quickest[frame] = std::min(quickest[frame], ms);
            }
        }
        state.SetIterationTime(total / 1000.0);
    }
    if (quickest.empty()) {
        state.SkipWithError("the replay has no frames");
        return;
    }
    auto busiest = std::max_element(quickest.begin(), quickest.end());
    double sum = 0.0;
    for (double ms : quickest) sum += ms;
    state.counters["frames"] = static_cast<double>(quickest.size());
    state.counters["busiest_ms"] = *busiest;
    state.counters["busiest_frame"] = static_cast<double>(busiest - quickest.begin() + 1);
    state.counters["mean_ms"] = sum / quickest.size();
    state.counters["max_single_ms"] = slowestSingle;
    state.SetLabel(std::filesystem::path(path).filename().string());
}

