// Start-up with the whole shipped data set: from the kit's start to the first drawn frame,
// loading every picture, cutting every sprite set, and loading every track and effect the way
// the game does. Runs headless through the kit's seam (dummy video and audio drivers).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/assets.h"
#include "tests/support/headless_start.h"
#include "tools/sheet_layout.h"

namespace {

const char* const pictureFiles[] = {
    "dats\\moriback.png", "dats\\mori_cave.png", "dats\\mori_red.png",
    "dats\\title.bmp",    "dats\\gameyod.bmp",   "dats\\gameover.bmp",
    "dats\\gameclea.bmp", "dats\\bmpresipi.bmp", "dats\\bmpaa.png"};
const char* const trackFiles[] = {"snds\\BGM_qz_cyber01.mp3", "snds\\BGM_qz_4_field03.mp3",
                                  "snds\\BGM_pokutanet.mp3", "snds\\BGM_qz_neorock07.mp3",
                                  "snds\\BGM_qz_acoustic05.mp3"};

bool StartKit() {
    return StartHeadlessKit(320, 240, GAME_DATA_DIR);
}

int LoadPictures(int& sheet) {
    SetKeyColor(71, 108, 108);
    int background = -1;
    for (const char* file : pictureFiles) {
        int handle = ReadGraphFile(file, 0);
        if (background == -1) background = handle;
    }
    sheet = ReadGraphFile("dats\\bmp.bmp", 0);
    for (const SheetSet& s : sheetSets)
        for (int m = 0; m < s.count; ++m)
            CutGraphPart(SpriteX(s, m), SpriteY(s, m), s.w, s.h, sheet);
    return background;
}

void LoadSounds() {
    for (const char* file : trackFiles) ReadSoundFile(file, 3, -1);
    std::ifstream list(std::string(GAME_DATA_DIR) + "/snds/0sndcfg.txt");
    std::string line;
    while (std::getline(list, line))
        if (!line.empty() && line[0] != '#') ReadSoundFile(("snds\\" + line).c_str(), 3, -1);
}

void DrawFirstFrame(int background, int sheet) {
    ClearDrawTarget();
    PutGraph(0, 0, background, 0);
    PutGraphPart(40, 200, 0, 0, 16, 16, sheet, 1, 0);
    PutText(140, 114, "pashkに", MakeColorValue(255, 255, 255), 0);
    PresentBackBuffer();
}

// The whole start-up, as the game does it: the kit, the font, the game's own asset loading
// (pictures, sheet cutting, music, effect list), one drawn frame.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        if (!StartKit()) {
            state.SkipWithError("the kit did not start");
            return;
        }
        if (LoadAssets() != 1) {
            state.SkipWithError("the data set did not load");
            return;
        }
        DrawFirstFrame(backgroundHandles[0], spriteSheetImage);
        state.PauseTiming();
        EndMediaSystem();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// Its parts, to see where the time goes.
void BM_KitStartOnly(benchmark::State& state) {
    for (auto _ : state) {
        StartKit();
        state.PauseTiming();
        EndMediaSystem();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitStartOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PicturesAndSheetOnly(benchmark::State& state) {
    StartKit();
    for (auto _ : state) {
        int sheet = -1;
        benchmark::DoNotOptimize(LoadPictures(sheet));
    }
    EndMediaSystem();
}
BENCHMARK(BM_PicturesAndSheetOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MusicAndEffectsOnly(benchmark::State& state) {
    StartKit();
    for (auto _ : state) LoadSounds();
    EndMediaSystem();
}
BENCHMARK(BM_MusicAndEffectsOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
