// The one GameState record, with the values it holds when the program starts.
#include "flow/game_state.h"

GameState gameState = {
    .sceneTimer = 0,
    .scene = SCENE_SPLASH,
    .titleStageChoice = 0,
    .stageSelectUnlocked = 0,
    .codePosition = 0,
    .fpsShown = 0,
    .shakeX = 0,
    .shakeY = 0,
    .shakeAmplitude = 0,
    .fadeCounter = 0,
    .lives = START_LIVES,
    .stageIndex = 0,
};
