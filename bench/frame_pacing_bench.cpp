// The frame loop's pacing against the real clock, on SDL's dummy drivers with the real Sleep:
// 2,000 frames of the splash screen, reporting the mean frame period, the median, 99th
// percentile and largest deviation from 25 ms, and what the loop costs the processor (the
// whole process and its main thread, in % of one core). A second run paces the same way with no
// frame drawn, so its processor time is the cost of the wait alone. The machine's load average
// is reported beside the figures: pacing on a busy machine is only as good as its scheduler.
#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kit/kit.h"
#include "shell/frame_loop.h"

namespace {

constexpr int FRAMES = 2000;

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double LoadAverage() {
    double load = -1.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1.0;
        std::fclose(file);
    }
    return load;
}

// Where the processor time and the wall time stand at one moment.
struct Sample {
    Clock::time_point wall;
    double process;
    double thread;
};

Sample TakeSample() {
    return Sample{Clock::now(), ProcessCpuSeconds(), ThreadCpuSeconds()};
}

void Report(benchmark::State& state, const std::vector<double>& periods, const Sample& start,
            const Sample& end, double loadBefore) {
    double sum = 0.0;
    std::vector<double> deviations;
    deviations.reserve(periods.size());
    for (double p : periods) {
        sum += p;
        deviations.push_back(std::fabs(p - FRAME_PERIOD_MS));
    }
    std::sort(deviations.begin(), deviations.end());
    const size_t n = deviations.size();
    const double wall = std::chrono::duration<double>(end.wall - start.wall).count();
    state.counters["mean_period_ms"] = sum / static_cast<double>(n);
    state.counters["p50_deviation_ms"] = deviations[n / 2];
    state.counters["p99_deviation_ms"] = deviations[std::min(n - 1, n * 99 / 100)];
    state.counters["max_deviation_ms"] = deviations.back();
    state.counters["cpu_process_pct"] = 100.0 * (end.process - start.process) / wall;
    state.counters["cpu_main_thread_pct"] = 100.0 * (end.thread - start.thread) / wall;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = LoadAverage();
}

// Runs FRAMES steps once the first has set a pacing point, each period timed from one step's
// return to the next, and reports them.
template <typename Step>
void TimeSteps(benchmark::State& state, Step step) {
    std::vector<double> periods;
    periods.reserve(FRAMES);
    Sample start{};
    Sample end{};
    const double loadBefore = LoadAverage();
    for (auto _ : state) {
        periods.clear();
        BeginFrameLoop();
        step();  // the first step has no pacing point to wait for
        start = TakeSample();
        Clock::time_point previous = start.wall;
        for (int i = 0; i < FRAMES; ++i) {
            step();
            Clock::time_point now = Clock::now();
            periods.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
        end = TakeSample();
    }
    Report(state, periods, start, end, loadBefore);
}

// The real frame loop: each period runs from one frame's return to the next, which is when
// the frame has been presented.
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

    TimeSteps(state, [] { RunFramePass(); });
    EndMediaSystem();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}

// The wait alone: the frame loop's own pacing step with no frame between them, without the kit
// started, so no other thread runs in the process.
void BM_PacingWait(benchmark::State& state) {
    TimeSteps(state, PaceFrame);
}

BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PacingWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
