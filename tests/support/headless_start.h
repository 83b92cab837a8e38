// Starting the real kit headless through its seam (dummy video and audio, software renderer,
// scripted keys and clock) in the game's default window mode with the game's font: shared by
// the tests, the game driver, the screenshot command and the benchmarks. No test framework here.
#pragma once

#include "kit/kit.h"
#include "kit/kit_seam.h"

// Starts the kit; relative game paths resolve against dataDirectory when one is given.
inline bool StartHeadlessKit(int width = 320, int height = 240,
                             const char* dataDirectory = nullptr) {
    KitSeamEnable();  // also releases every key and the pad, and resets the clock
    if (dataDirectory) KitSeamSetBaseDirectory(dataDirectory);
    ChangeWindowMode(1);
    SetScreenMode(width, height, 16, 60);
    if (InitMediaSystem() != 0) return false;
    SelectDrawTarget(DRAW_TARGET_BACK);
    SetTextFace("ＭＳ 明朝", -1);
    SetTextSize(10);
    SetTextWeight(0);
    return true;
}
