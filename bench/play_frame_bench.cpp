// The cost of one play frame, update and draw, on a freshly loaded stage: the real kit on SDL's
// dummy video driver with the software renderer, the shipped data set loaded, no key held
// (through the kit's seam, which also lets it run beside another copy of the game).
// Each stage is measured on its own; the frame is cleared, sampled, updated and drawn as the
// frame loop does it, without the pacing sleep and the present.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "flow/game_state.h"
#include "flow/scenes.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/keys.h"
#include "tests/support/headless_start.h"

namespace {

bool kitStarted = false;

bool StartOnce() {
    if (kitStarted) return true;
    // The seam only skips the one-copy check (other copies may run beside the benchmark) and
    // reads no real keyboard; drawing, images and text are the kit's own.
    if (!StartHeadlessKit(320, 240, GAME_DATA_DIR)) return false;
    SfmtSeed(1);
    if (LoadAssets() != 1) return false;
    kitStarted = true;
    return true;
}

void PlayFrame() {
    ClearDrawTarget();
    SampleInput();
    UpdateScene();
    DrawScene();
}

// Starts the stage and begins play; the stage is loaded afresh every 200 frames, so the
// measured frames stay those of a stage just begun (its message and fade included).
void BeginPlay(int stage) {
    gameState.stageIndex = stage;
    StartStage();
    gameState.scene = SCENE_INTRO;
    gameState.sceneTimer = 151;  // the intro's own timeout begins play on the next update
    PlayFrame();
}

void BM_PlayFrame(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("the kit or the data set did not load (is another copy running?)");
        return;
    }
    int stage = static_cast<int>(state.range(0));
    BeginPlay(stage);
    int frames = 0;
    for (auto _ : state) {
        PlayFrame();
        if (++frames % 200 == 0) {
            state.PauseTiming();
            BeginPlay(stage);
            state.ResumeTiming();
        }
    }
    if (gameState.scene != SCENE_PLAY) state.SkipWithError("the stage did not stay in play");
    state.SetLabel("stage " + std::to_string(stage + 1));
}

BENCHMARK(BM_PlayFrame)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
