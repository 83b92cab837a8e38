// Test helpers for the world: a stage start as the game performs it (pools emptied, player and
// sword reset, boss cleared, stage state zeroed, map loaded), and a grid filled from text.
#pragma once

#include <cstring>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "stage/stage.h"

inline void StartStageForTest(int k) {
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    std::memset(&stageState, 0, sizeof stageState);
    LoadStageMap(k);
}

// A fresh world: empty pools, a seeded generator, no shake, every cell empty.
inline void ClearWorldForTest() {
    SfmtSeed(12345);
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    std::memset(&stageState, 0, sizeof stageState);
    std::memset(cellGrid, 0, sizeof cellGrid);
    gameState.shakeAmplitude = 0;
    gameState.shakeX = 0;
    gameState.shakeY = 0;
}

inline int CountLive(const ActorPool& pool) {
    int n = 0;
    for (const Actor* a = pool.Head(); a != nullptr; a = a->next) ++n;
    return n;
}
