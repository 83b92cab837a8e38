// Test support for the player and the sword: a stage started as a stage start does (the real
// LoadStageMap, fixed seed), scripted keys with their pressed edges, and frame stepping.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/text.h"
#include "stage/stage.h"

// Sets the held keys of this frame; a key held now and not in the previous frame is pressed.
template <typename Keys>
void SetHeldKeysFrom(const Keys& held) {
    bool down[KEY_COUNT] = {};
    for (int key : held) down[key] = true;
    for (int k = 0; k < KEY_COUNT; ++k) {
        KeyState& s = keyStates[k];
        s.pressed = down[k] && !s.wasDown;
        s.released = !down[k] && s.wasDown;
        s.down = down[k];
        s.wasDown = down[k];
    }
}
inline void SetHeldKeys(std::initializer_list<int> held) {
    SetHeldKeysFrom(held);
}
inline void SetHeldKeys(const std::vector<int>& held) {
    SetHeldKeysFrom(held);
}

// The held keys of a case as the player knows them, for printing it: "{Up, Right}".
inline std::string KeyNames(const std::vector<int>& keys) {
    static const char* const names[KEY_COUNT] = {"Left", "Right", "Up", "Down", "Z",   "X",
                                                 "C",    "A",     "S",  "D",    "F12", "F8"};
    std::string text = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) text += ", ";
        text += keys[i] >= 0 && keys[i] < KEY_COUNT ? names[keys[i]] : std::to_string(keys[i]);
    }
    return text + "}";
}

// One player update with these keys held.
inline void PlayerFrame(std::initializer_list<int> held = {}) {
    SetHeldKeys(held);
    UpdatePlayer();
}
inline void PlayerFrame(const std::vector<int>& held) {
    SetHeldKeys(held);
    UpdatePlayer();
}

// The stage's state as a stage start leaves it, with the random numbers seeded.
inline void StartTestStage(int stageIndex, uint32_t seed = 20261214) {
    SfmtSeed(seed);
    for (KeyState& k : keyStates) k = KeyState{};
    gameState = GameState{};
    ResetActorPools();
    ClearMessageLog();
    ResetPlayerAndSword();
    stageState = StageState{};
    bossActor = Actor{};
    playerActor.hp = PLAYER_START_HP;
    playerActor.maxHp = PLAYER_START_HP;
    LoadStageMap(stageIndex);
}

// Puts the player's position at the centre of a cell (the map's start cell places it so too).
inline void PlacePlayerAtCell(int column, int row) {
    playerActor.x = column * TILE_SIZE + TILE_SIZE / 2;
    playerActor.y = row * TILE_SIZE + TILE_SIZE / 2;
}

// Lets the player settle onto the floor below it with no key held.
inline void SettleOnFloor() {
    for (int i = 0; i < 40 && playerActor.onGround == 0; ++i) PlayerFrame();
}
