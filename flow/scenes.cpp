// The scene update and draw of each frame. Only the splash screen exists so far: the update
// keeps the frame-rate toggle, and the draw paints the splash and the fade-in over it.
#include "flow/scenes.h"

#include "flow/game_state.h"
#include "kit/kit.h"
#include "shell/frame_loop.h"
#include "shell/keys.h"
#include "shell/text.h"

namespace {

constexpr int FADE_STEPS = 5;

}  // namespace

void UpdateScene() {
    if (keyStates[KEY_F12].pressed) gameState.fpsShown = gameState.fpsShown == 0 ? 1 : 0;
}

void DrawScene() {
    switch (gameState.scene) {
        case SCENE_SPLASH: DrawSplashScene(); break;
        default: break;
    }
    if (gameState.fadeCounter > 0) {
        int alpha = gameState.fadeCounter * 255 / FADE_STEPS;
        if (alpha > 0) {
            SetBlendState(BLEND_ALPHA, alpha > 255 ? 255 : alpha);
            PutBox(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, MakeColorValue(0, 0, 0), 1);
        }
        gameState.fadeCounter -= 1;
    }
    SetBlendState(BLEND_NONE, 0);
}

void DrawSplashScene() {
    PutBox(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, MakeColorValue(255, 255, 253), 1);
    SelectTextColour(COLOUR_BLACK);
    DrawTextCentred(160, 114, "pashkに");
    SelectTextColour(COLOUR_WHITE);
}
