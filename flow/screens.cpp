// The splash, title, intro and ending pictures. Each draws on the cleared (black) target; the
// scene draw adds the frame-rate line and the fade afterwards. The ending's draw also notes when
// its credits have scrolled out, which lets its update leave on X.
#include "flow/screens.h"

#include <cstdio>

#include "flow/game_state.h"
#include "flow/play_draw.h"
#include "flow/scenes.h"
#include "kit/kit.h"
#include "shell/assets.h"
#include "shell/frame_loop.h"
#include "shell/text.h"

namespace {

constexpr int CREDITS_START_Y = 241;
constexpr int CREDITS_OVER_Y = -40;   // the end mark above this: the credits are over
constexpr int CREDIT_HIDDEN_Y = -20;  // a line above this is passed over
constexpr int CREDIT_BELOW_Y = 244;   // a line below this ends the walk

// Walks the credits at this frame's scroll; true when they have all gone by.
bool DrawCredits() {
    int base = CREDITS_START_Y - gameState.sceneTimer * 2 / 5;
    for (int i = 0;; ++i) {
        int y = base + CREDIT_LINE_SPACING * i;
        if (creditLines[i] == nullptr) return y < CREDITS_OVER_Y;
        if (y < CREDIT_HIDDEN_Y) continue;
        if (y > CREDIT_BELOW_Y) return false;
        DrawOutlinedText(6, y, COLOUR_WHITE, creditLines[i]);
    }
}

}  // namespace

void DrawSplashScene() {
    PutBox(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, MakeColorValue(255, 255, 253), 1);
    SelectTextColour(COLOUR_BLACK);
    DrawTextCentred(160, 114, "pashkに");
    SelectTextColour(COLOUR_WHITE);
}

void DrawTitleScene() {
    SelectTextColour(COLOUR_WHITE);
    if (helpShown) {
        PutGraph(0, 0, helpImage, 0);
        DrawTextAt(260, 229, "C to return");
        return;
    }
    SelectTextColour(COLOUR_GREY);
    DrawTextAt(290, 1, "up3");
    SelectTextColour(COLOUR_WHITE);
    DrawTextCentred(160, 80, "迷宮ほうきの伯爵奇譚");
    DrawTextCentred(160, 100, "* ぽむりこね *");
    DrawTextCentred(160, 190, "press x to start");
    if (gameState.stageSelectUnlocked) {
        char text[32];
        std::snprintf(text, sizeof text, "stage %d", gameState.titleStageChoice + 1);
        DrawTextCentred(160, 204, text);
    }
}

void DrawIntroScene() {
    SelectTextColour(COLOUR_WHITE);
    char text[32];
    std::snprintf(text, sizeof text, "Stage : %d", gameState.stageIndex + 1);
    DrawTextCentred(160, 100, text);
    PutGraph(140, 112, spriteHandles[SPRITES_PLAYER][0], 1);
    DrawTextFormatted(160, 120, "x  %d", gameState.lives);
}

void DrawEndingScene() {
    int k = gameState.sceneTimer / ENDING_PICTURE_FRAMES;
    if (k > ENDING_PICTURE_LAST) k = ENDING_PICTURE_LAST;
    PutGraphPart(0, 0, 0, k * SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT, endingImage, 0, 0);
    if (!DrawCredits()) return;
    endingDone = 1;
    char text[48];
    std::snprintf(text, sizeof text, "Your Zanki == %d", gameState.lives);
    DrawOutlinedText(6, 208, COLOUR_WHITE, text);
    DrawOutlinedText(6, 224, COLOUR_WHITE, "THANK YOU FOR PLAYING!!");
}
