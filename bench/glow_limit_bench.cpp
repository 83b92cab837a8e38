// The glow picture at its limit: the shipped data set with "dats\bmpaa.png" replaced by an
// opaque white picture of GLOW_SIDE_LIMIT per side (every pixel of every glow adds), played
// through the clearing replay of stage 7, the boss fight and the boss's burst, the busiest
// replays for glows,
// each frame timed on its own (bench/replay_frames.h); and the worst frame the glow pool allows,
// every glow at the largest size a caller gives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "actors/effects.h"
#include "bench/replay_frames.h"
#include "tests/flow/game_driver.h"
#include "tests/support/picture_files.h"

namespace {

std::string dataCopy;

// A copy of the built data set with the glow at its limit, the game started on it.
bool StartOnce() {
    static bool ok = [] {
        dataCopy = MakeScratchFolder("glow-bench");
        std::error_code fault;
        for (const char* folder : {"dats", "snds"}) {
            std::filesystem::copy(std::filesystem::path(GAME_DATA_DIR) / folder,
                                  std::filesystem::path(dataCopy) / folder,
                                  std::filesystem::copy_options::recursive, fault);
            if (fault) return false;
        }
        const int side = GLOW_SIDE_LIMIT;
        WriteFileBytes(dataCopy + "/dats/bmpaa.png", picture_files::GreyPng(side, side, 0xFF));
        if (!StartGameHeadless(dataCopy.c_str(), 1)) return false;
        int w = 0;
        int h = 0;
        return GetGraphSize(glowImage, &w, &h) == 0 && w == side && h == side;
    }();
    return ok;
}

void BM_GlowAtLimitReplay(benchmark::State& state, const std::string& path) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    TimeReplayFrames(state, path);
}

constexpr int WORST_FRAMES = 200;

// Every glow of the pool at the largest size a caller gives (120), all over the screen, redrawn
// at each age they pass through.
void BM_GlowAtLimitFullPool(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    static double frameMs[WORST_FRAMES];
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetActorPools();
        for (int i = 0; i < ACTOR_POOL_CAPACITY; ++i) {
            SpawnGlow(8.0 + (i * 37) % 304, 8.0 + (i * 53) % 224, 0.0, i * 0.0123, 120.0);
        }
        for (int age = 0; age < frame % 28; ++age) UpdateGlows();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        ClearDrawTarget();
        DrawGlows();
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
        frameMs[frame % WORST_FRAMES] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++frame;
    }
    const int n = std::min(frame, WORST_FRAMES);
    std::sort(frameMs, frameMs + n);
    state.counters["median_ms"] = n > 0 ? frameMs[n / 2] : 0.0;
    state.counters["max_ms"] = n > 0 ? frameMs[n - 1] : 0.0;
}
BENCHMARK(BM_GlowAtLimitFullPool)->Iterations(WORST_FRAMES)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"stage7_clear", "stage9_boss", "stage9_burst_death"}) {
        benchmark::RegisterBenchmark((std::string("BM_GlowAtLimitReplay/") + name).c_str(),
                                     BM_GlowAtLimitReplay,
                                     std::string(REPLAY_DIR) + "/" + name + ".replay")
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndMediaSystem();
    RemoveFolder(dataCopy);
    return 0;
}
