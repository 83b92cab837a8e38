// What the kit's drawing costs on the software renderer (the slowest the game meets): a frame's
// worth of 16x16 sprite draws in each blend mode, rotated draws, cached and measured text, the
// mode-1 stretch and the present. A frame has 25 ms for all of it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/support/headless_start.h"

namespace {

// The kit, started headless once for all benchmarks, with one 16x16 sprite of its own.
int Sprite() {
    static int sprite = -1;
    if (sprite >= 0) return sprite;
    if (!StartHeadlessKit()) return -1;
    SetDrawableCreateFlag(1);
    sprite = MakeDrawableGraph(16, 16, 0);
    SetDrawableCreateFlag(0);
    SelectDrawTarget(sprite);
    PutBox(4, 4, 12, 12, 0xFFCC00, 1);
    SelectDrawTarget(DRAW_TARGET_BACK);
    return sprite;
}

void BM_SpriteDraws(benchmark::State& state) {
    const int sprite = Sprite();
    SetBlendState(static_cast<int>(state.range(0)), 160);
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) PutGraph((i * 37) % 304, (i * 53) % 224, sprite, 1);
        KitSeamReadPixel(0, 0);  // the renderer batches: make it draw
    }
    SetBlendState(BLEND_NONE, 0);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SpriteDraws)->Arg(BLEND_NONE)->Arg(BLEND_ALPHA)->Arg(BLEND_ADD);

void BM_RotatedDraws(benchmark::State& state) {
    const int sprite = Sprite();
    double angle = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            PutGraphRotated(20 + (i * 37) % 280, 20 + (i * 53) % 200, 1.5, angle, sprite, 1, i & 1);
            angle += 0.1;
        }
        KitSeamReadPixel(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RotatedDraws);

void BM_CachedText(benchmark::State& state) {
    Sprite();
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) PutText(100 + k, 160, "くりゲットだ！", 0xFFFFFF, 0);
        PutText(4, 4, "fps:40.0 (a:25ms)", 0xFFFFFF, 0);
        KitSeamReadPixel(0, 0);
    }
}
BENCHMARK(BM_CachedText);

void BM_MeasureText(benchmark::State& state) {
    Sprite();
    const char* text = "くりゲットだ！";
    for (auto _ : state) benchmark::DoNotOptimize(MeasureTextWidth(text, 21, 0));
}
BENCHMARK(BM_MeasureText);

void BM_ClearAndPresent(benchmark::State& state) {
    Sprite();
    for (auto _ : state) {
        ClearDrawTarget();
        PresentBackBuffer();
    }
}
BENCHMARK(BM_ClearAndPresent);

}  // namespace

BENCHMARK_MAIN();
