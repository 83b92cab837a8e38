// Drives the whole game headless, for scenario tests, replays and the screenshot command: the
// real kit through its seam with the shipped data set loaded, the game's state put back to what
// a fresh start holds, and one frame stepped the way the frame loop steps it (clear, sample the
// scripted keys, update the scene, draw the scene). No test framework here.
#pragma once

#include <cstdint>
#include <cstring>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "flow/scenes.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/frame_loop.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/stage.h"
#include "tests/support/headless_start.h"

// A set of held keys, one bit per KEY_* index.
using KeyBits = uint32_t;
constexpr KeyBits Key(int index) {
    return KeyBits{1} << index;
}
constexpr KeyBits NO_KEYS = 0;

// Puts every piece of state a scene reads back to its program-start value and seeds.
inline void ResetGameForTest(uint32_t seed) {
    gameState = GameState{};
    gameState.scene = SCENE_SPLASH;
    gameState.lives = START_LIVES;
    helpShown = 0;
    endingDone = 0;
    std::memset(keyStates, 0, sizeof keyStates);
    for (EventTimer& timer : eventTimers) timer = EventTimer{};
    ClearMessageLog();
    std::memset(&stageState, 0, sizeof stageState);
    std::memset(cellGrid, 0, sizeof cellGrid);
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    StopAllMusic();
    BeginFrameLoop();  // no frame times measured yet: the frame-rate line reads as at a start
    KitSeamReleaseAllKeys();
    KitSeamSetPadBits(0);
    SfmtSeed(seed);
}

// Starts the kit headless as the game's default window mode does, with its font, and loads the
// data set found in dataDirectory; false when either fails.
inline bool StartGameHeadless(const char* dataDirectory, uint32_t seed) {
    if (!StartHeadlessKit(320, 240, dataDirectory)) return false;
    if (LoadAssets() != 1) return false;
    ResetGameForTest(seed);
    return true;
}

// One frame of the loop with these keys held (pressed edges follow from the previous frame).
inline void StepFrame(KeyBits held) {
    for (int i = 0; i < KEY_COUNT; ++i) KitSeamSetKey(keyTable[i], (held & Key(i)) != 0);
    ClearDrawTarget();
    SampleInput();
    UpdateScene();
    DrawScene();
}

inline void StepFrames(int n, KeyBits held) {
    for (int i = 0; i < n; ++i) StepFrame(held);
}

// One frame with the keys pressed, then one with nothing held, so the next press is fresh.
inline void Tap(KeyBits keys) {
    StepFrame(keys);
    StepFrame(NO_KEYS);
}
