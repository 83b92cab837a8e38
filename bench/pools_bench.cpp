// The cost of one play frame's pool work with every pool full: the update walkers and the draw
// walkers over 512 glows, 512 stage objects, 512 puffs and 512 debris, all moving, drawn with the
// real kit on the software renderer (headless).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "actors/actor.h"
#include "actors/effects.h"
#include "actors/kinds.h"
#include "actors/spawn.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "stage/stage.h"
#include "tests/support/headless_start.h"

namespace {

bool FileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

bool StartKit() {
    static bool ok = [] {
        if (!StartHeadlessKit(320, 240, GAME_DATA_DIR)) return false;
        SfmtSeed(7);
        // The shipped data set gives the real glow, puff and debris images.
        if (!FileExists(std::string(GAME_DATA_DIR) + "/dats/bmpaa.png")) return false;
        return LoadAssets() == 1;
    }();
    return ok;
}

// Every pool full of records that stay alive through the measured frames, spread over the
// screen and moving in all directions.
void FillPools() {
    ResetActorPools();
    for (int i = 0; i < ACTOR_POOL_CAPACITY; ++i) {
        double x = 8.0 + (i * 37) % 304;
        double y = 8.0 + (i * 53) % 224;
        double angle = i * 0.0123;
        // Mostly the small random sparks most callers make, every eighth a big blast glow.
        if (i % 8 == 0) {
            SpawnGlow(x, y, 0.0, angle, 48.0);
        } else {
            SpawnRandomGlow(x, y);
        }
        SpawnPuff(x, y, angle, 3.0);
        SpawnDebris(x, y, angle, 4.0, i);
        SpawnObject(x, y, i % 2 == 0 ? TYPE_HOSTILE : TYPE_ITEM, i % 10);
    }
}

void BM_FullPoolsUpdateAndDraw(benchmark::State& state) {
    if (!StartKit()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    FillPools();
    int frames = 0;
    for (auto _ : state) {
        // Glows live 32 updates and puffs 13: refill outside the timing before they thin out.
        if (++frames == 10) {
            state.PauseTiming();
            FillPools();
            frames = 0;
            state.ResumeTiming();
        }
        ClearDrawTarget();
        UpdatePuffsAndDebris();
        UpdateBossAndObjects();
        UpdateGlows();
        DrawBossAndObjects();
        DrawGlows();
        DrawPuffsAndDebris();
        // Waits for the renderer, so the drawing is really done inside the measured time.
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
    }
    state.counters["records"] = 4 * ACTOR_POOL_CAPACITY;
}
BENCHMARK(BM_FullPoolsUpdateAndDraw)->Unit(benchmark::kMillisecond);

// The two draw walkers alone, to show where the frame's time goes; the glows stay at age 0,
// their largest.
void BM_FullGlowPoolDraw(benchmark::State& state) {
    if (!StartKit()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    FillPools();
    for (auto _ : state) {
        ClearDrawTarget();
        DrawGlows();
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
    }
}
BENCHMARK(BM_FullGlowPoolDraw)->Unit(benchmark::kMillisecond);

void BM_FullPuffAndDebrisPoolsDraw(benchmark::State& state) {
    if (!StartKit()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    FillPools();
    for (auto _ : state) {
        ClearDrawTarget();
        DrawPuffsAndDebris();
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
    }
}
BENCHMARK(BM_FullPuffAndDebrisPoolsDraw)->Unit(benchmark::kMillisecond);

void BM_FullPoolsUpdateOnly(benchmark::State& state) {
    SfmtSeed(7);
    FillPools();
    int frames = 0;
    for (auto _ : state) {
        if (++frames == 10) {
            state.PauseTiming();
            FillPools();
            frames = 0;
            state.ResumeTiming();
        }
        UpdatePuffsAndDebris();
        UpdateBossAndObjects();
        UpdateGlows();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullPoolsUpdateOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
