// The frame loop's pacing against the real clock: 1,000 frames of the splash screen on SDL's
// dummy drivers with the real Sleep, reporting the mean frame period and the 99th percentile
// of its deviation from 25 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/kit.h"
#include "shell/frame_loop.h"

namespace {

constexpr int FRAMES = 1000;

void BM_FramePacing(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // A runtime folder of its own, so a game open on this machine is not "another copy".
    char runtime[] = "/tmp/pomurikone-bench-XXXXXX";
    if (mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
    screenMode = SCREEN_MODE_WINDOW_X2;
    ChangeWindowMode(1);
    SetWindowScale(2.0);
    SetScreenMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 60);
    if (InitMediaSystem() != 0) {
        state.SkipWithError("the kit did not start (is another copy running?)");
        return;
    }
    SelectDrawTarget(DRAW_TARGET_BACK);
    SetTextFace("ＭＳ 明朝", -1);
    SetTextSize(10);
    SetTextWeight(0);

    using Clock = std::chrono::steady_clock;
    std::vector<double> periods;
    periods.reserve(FRAMES);
    for (auto _ : state) {
        periods.clear();
        BeginFrameLoop();
        RunFramePass();  // the first frame has no pacing point to wait for
        Clock::time_point previous = Clock::now();
        for (int i = 0; i < FRAMES; ++i) {
            RunFramePass();
            Clock::time_point now = Clock::now();
            periods.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
    }
    EndMediaSystem();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);

    double sum = 0.0;
    std::vector<double> deviations;
    deviations.reserve(periods.size());
    for (double p : periods) {
        sum += p;
        deviations.push_back(std::fabs(p - FRAME_PERIOD_MS));
    }
    std::sort(deviations.begin(), deviations.end());
    size_t p99 = std::min(deviations.size() - 1, deviations.size() * 99 / 100);
    state.counters["mean_period_ms"] = sum / static_cast<double>(periods.size());
    state.counters["p99_deviation_ms"] = deviations[p99];
    state.counters["max_deviation_ms"] = deviations.back();
}

BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
