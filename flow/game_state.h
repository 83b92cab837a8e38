// The game's global state record: scene, title choices, shake, fade, lives and stage.
#pragma once

constexpr int SCENE_TITLE = 0;
constexpr int SCENE_PLAY = 1;
constexpr int SCENE_INTRO = 2;
constexpr int SCENE_SPLASH = 3;
constexpr int SCENE_ENDING = 4;

constexpr int START_LIVES = 3;

struct GameState {
    int sceneTimer;
    int scene;
    int titleStageChoice;
    int stageSelectUnlocked;
    int codePosition;
    int fpsShown;
    int shakeX;
    int shakeY;
    int shakeAmplitude;
    int fadeCounter;
    int lives;
    int stageIndex;
};

extern GameState gameState;
