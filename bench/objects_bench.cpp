// The stage objects' cost on the real kit headless (software renderer, shipped data set):
// the worst frame the pools allow, with every object drawn at its largest image, and the
// busiest frame of each stage's clearing replay and of the boss fight, whichever of those
// replays exist.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/effects.h"
#include "actors/kinds.h"
#include "actors/spawn.h"
#include "bench/replay_frames.h"
#include "tests/flow/game_driver.h"
#include "tests/replays/replay.h"

namespace {

bool StartOnce() {
    static bool ok = StartGameHeadless(GAME_DATA_DIR, 1);
    return ok;
}

void PlayFrame() {
    ClearDrawTarget();
    SampleInput();
    UpdateScene();
    DrawScene();
    // Waits for the renderer, so the frame's drawing is really done inside the measured time.
    benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
}

// Stage 1 in play, with nothing held.
void BeginPlay() {
    ResetGameForTest(1);
    gameState.stageIndex = 0;
    StartStage();
    gameState.scene = SCENE_INTRO;
    gameState.sceneTimer = 151;  // the intro's own timeout begins play on the next update
    PlayFrame();
}

// Every pool full: a third of the objects big cannons (128x128), a third bullets (32x32), a
// third needles turned by their angle, all over the screen; glows at a strike's size; puffs
// and debris. The player cannot be hurt, so the contact pass walks every object each frame.
void FillPools() {
    ResetActorPools();
    for (int i = 0; i < ACTOR_POOL_CAPACITY; ++i) {
        double x = 8.0 + (i * 37) % 304;
        double y = 8.0 + (i * 53) % 224;
        double angle = i * 0.0123;
        Actor* o = nullptr;
        switch (i % 3) {
            case 0: o = SpawnObject(x, y, TYPE_HOSTILE, HOSTILE_BIG_CANNON); break;
            case 1:
                o = SpawnObject(x, y, TYPE_HOSTILE, HOSTILE_BULLET);
                o->vx = std::cos(angle) * 0.5;
                o->vy = std::sin(angle) * 0.5;
                break;
            default:
                o = SpawnObject(x, y, TYPE_HOSTILE, HOSTILE_NEEDLE);
                o->angle = i * 0.1;
                o->vx = std::cos(o->angle) * 0.5;
                o->vy = std::sin(o->angle) * 0.5;
                break;
        }
        benchmark::DoNotOptimize(o);
        SpawnGlow(x, y, 0.0, angle, 64.0);
        SpawnPuff(x, y, angle, 3.0);
        SpawnDebris(x, y, angle, 4.0, i);
    }
    playerActor.hurtTimer = 1000;
    playerActor.hp = playerActor.maxHp;
}

bool PoolsFull() {
    return objectPool.liveCount == ACTOR_POOL_CAPACITY &&
           glowPool.liveCount == ACTOR_POOL_CAPACITY && puffPool.liveCount == ACTOR_POOL_CAPACITY &&
           debrisPool.liveCount == ACTOR_POOL_CAPACITY;
}

// A hash of the back buffer, so that a change of how the kit draws can be seen not to change
// the picture.
uint32_t PictureHash() {
    static uint32_t pixels[320 * 240];
    if (!KitSeamReadBackBuffer(pixels, 320, 240)) return 0;
    uint32_t hash = 2166136261u;  // FNV-1a over the pixels' bytes
    for (uint32_t pixel : pixels) {
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((pixel >> shift) & 0xFF)) * 16777619u;
    }
    return hash;
}

constexpr int WORST_FRAMES = 2000;

// The whole play frame (event timers, player, walkers, contacts, world and text drawing) with
// every pool full before each measured frame, 2,000 frames a run, each timed on its own: the
// median and the 99th percentile, and the hashes of the first and last frames' pictures.
void BM_WorstObjectFrame(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    static double frameMs[WORST_FRAMES];
    BeginPlay();
    FillPools();
    int notFull = 0;
    int frame = 0;
    uint32_t firstHash = 0;
    for (auto _ : state) {
        // Glows thin out from their first update on, so the pools are filled afresh each frame.
        state.PauseTiming();
        FillPools();
        if (!PoolsFull()) ++notFull;
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        PlayFrame();
        frameMs[frame % WORST_FRAMES] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (frame == 0) {
            state.PauseTiming();
            firstHash = PictureHash();
            state.ResumeTiming();
        }
        ++frame;
    }
    if (gameState.scene != SCENE_PLAY) state.SkipWithError("the stage did not stay in play");
    if (notFull != 0) state.SkipWithError("a pool was not full before a frame");
    const int n = std::min(frame, WORST_FRAMES);
    std::sort(frameMs, frameMs + n);
    state.counters["objects"] = objectPool.liveCount;
    state.counters["median_ms"] = n > 0 ? frameMs[n / 2] : 0.0;
    state.counters["p99_ms"] = n > 0 ? frameMs[std::min(n - 1, n * 99 / 100)] : 0.0;
    state.counters["max_ms"] = n > 0 ? frameMs[n - 1] : 0.0;
    char label[64];
    std::snprintf(label, sizeof label, "pictures %08x %08x", firstHash, PictureHash());
    state.SetLabel(label);
}
BENCHMARK(BM_WorstObjectFrame)->Iterations(WORST_FRAMES)->Unit(benchmark::kMillisecond);

// The six walkers alone, as the play frame calls them: where the worst frame's time goes.
void BM_WorstObjectWalkers(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    BeginPlay();
    for (auto _ : state) {
        state.PauseTiming();
        FillPools();
        state.ResumeTiming();
        ClearDrawTarget();
        UpdatePuffsAndDebris();
        UpdateBossAndObjects();
        UpdateGlows();
        DrawBossAndObjects();
        DrawGlows();
        DrawPuffsAndDebris();
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
    }
}
BENCHMARK(BM_WorstObjectWalkers)->Unit(benchmark::kMillisecond);

// The draw walkers one by one over full pools (as left by one update, as in the frame).
void BM_WorstDrawWalker(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    BeginPlay();
    FillPools();
    UpdatePuffsAndDebris();
    UpdateBossAndObjects();
    UpdateGlows();
    static void (*const walkers[])() = {DrawBossAndObjects, DrawGlows, DrawPuffsAndDebris};
    static const char* const names[] = {"objects", "glows", "puffs and debris"};
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ClearDrawTarget();
        walkers[which]();
        benchmark::DoNotOptimize(KitSeamReadPixel(160, 120));
    }
    state.SetLabel(names[which]);
}
BENCHMARK(BM_WorstDrawWalker)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Plays a stage's clearing replay, each frame timed (bench/replay_frames.h).
void BM_StageReplayBusiestFrame(benchmark::State& state, const std::string& path) {
    if (!StartOnce()) {
        state.SkipWithError("kit or data set not available (build the game_data target)");
        return;
    }
    TimeReplayFrames(state, path);
}

// Every stage*_clear.replay beside the replay test, and the boss fight's, found when the
// benchmark starts.
void RegisterStageReplays() {
    std::vector<std::string> files;
    std::error_code fault;
    for (const auto& entry : std::filesystem::directory_iterator(REPLAY_DIR, fault)) {
        std::string name = entry.path().filename().string();
        bool clearing = name.rfind("stage", 0) == 0 && name.size() > 13 &&
                        name.compare(name.size() - 13, 13, "_clear.replay") == 0;
        if (clearing || name == "stage9_boss.replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string stem = std::filesystem::path(file).stem().string();
        benchmark::RegisterBenchmark(("BM_StageReplayBusiestFrame/" + stem).c_str(),
                                     BM_StageReplayBusiestFrame, file)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterStageReplays();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
