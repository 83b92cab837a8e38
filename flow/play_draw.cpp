// The play scene's picture, in drawing order: background, cells (with last frame's shake),
// this frame's shake offset, objects, player and sword, the awakening bars and the white flash,
// effects, the retry or clear picture, the message log, the chestnut count, the sign box or the
// read and trap hints, and the boss stage's life pips. Also the outlined texts and the
// frame-rate line that every scene shares.
#include "flow/play_draw.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "actors/actor.h"
#include "actors/sword.h"
#include "flow/game_state.h"
#include "flow/play_scene.h"
#include "kit/kit.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/frame_loop.h"
#include "shell/text.h"
#include "stage/cell_events.h"
#include "stage/stage.h"
#include "stage/world_draw.h"

// Offsets for the outline passes: the first four draw black copies one pixel left, up, right and
// down, and the last, at offset 0,0, draws the text in its own colour over them.
const int outlineDx[OUTLINE_PASSES] = {-1, 0, 1, 0, 0};
const int outlineDy[OUTLINE_PASSES] = {0, -1, 0, 1, 0};

namespace {

constexpr int RETRY_PICTURE = 0;
constexpr int CLEAR_PICTURE = 2;
constexpr int HINT_Y = 229;
constexpr int TRAP_HINT_REACH = 2;  // cells either side of the player's cell

// Picks a random angle and a radius of up to a third of the amplitude, so an amplitude of 9 moves
// the picture at most 3 pixels each way; the int casts truncate toward zero. A zero amplitude
// re-centres the picture.
void UpdateShakeOffset() {
    if (gameState.shakeAmplitude > 0) {
        double angle = RandomUnit() * 2.0 * std::numbers::pi;
        double radius = RandomUnit() * gameState.shakeAmplitude / 3.0;
        gameState.shakeX = static_cast<int>(std::cos(angle) * radius);
        gameState.shakeY = static_cast<int>(std::sin(angle) * radius);
    } else {
        gameState.shakeX = 0;
        gameState.shakeY = 0;
    }
}

void DrawScreenPicture() {
    if (eventTimers[EVENT_RETRY].active) {
        PutGraph(0, 0, screenImages[RETRY_PICTURE], 1);
        DrawOutlinedTextCentred(160, 200, COLOUR_WHITE,
                                "Push X or A to retry, F8 to return to title.");
    } else if (eventTimers[EVENT_STAGE_CLEAR].active) {
        PutGraph(0, 0, screenImages[CLEAR_PICTURE], 1);
    }
}

void DrawChestnutCount() {
    char text[64];
    if (stageState.bossStage != 0) {
        std::snprintf(text, sizeof text, "KURI : %d", stageState.chestnutsTaken);
    } else {
        std::snprintf(text, sizeof text, "KURI : %2d/%d", stageState.chestnutsTaken,
                      stageState.chestnutTotal);
    }
    DrawOutlinedText(2, 2, COLOUR_WHITE, text);
}

// t counts up while the box opens and back down while it closes, so both share one size curve. The
// width grows in step with t until SIGN_BOX_FULL_AT, and the height keeps the box's proportions:
// at t = SIGN_BOX_FULL_AT / 2 the box is half its full width.
void DrawSignBox() {
    int t = eventTimers[EVENT_SIGN_OPEN].active
                ? eventTimers[EVENT_SIGN_OPEN].count
                : SIGN_BOX_FULL_AT + 1 - eventTimers[EVENT_SIGN_CLOSE].count;
    int w = t < SIGN_BOX_FULL_AT ? t * SIGN_BOX_WIDTH / SIGN_BOX_FULL_AT : SIGN_BOX_WIDTH;
    int h = w * SIGN_BOX_HEIGHT / SIGN_BOX_WIDTH;
    if (t > 0) {
        SetBlendState(BLEND_ALPHA, SIGN_BOX_ALPHA);
        PutBox(160 - w / 2, 100 - h / 2, 160 + w / 2, 100 + h / 2, MakeColorValue(100, 100, 255),
               1);
    }
    // The blend mode is reset even when no box was drawn, so the text and later draws are never
    // blended.
    SetBlendState(BLEND_NONE, 0);
    SelectTextColour(COLOUR_WHITE);
    // The sign's lines appear only once the box has reached its full width.
    if (w != SIGN_BOX_WIDTH) return;
    for (int k = 0; k < SIGN_LINE_COUNT; ++k) DrawTextCentred(160, 70 + 12 * k, signLines[k]);
}

// Scans the 5x5 block of cells centred on the player's cell and returns true at the first cell for
// which CellIfOverlapping reports CELL_TRAP.
bool PlayerNearTrap() {
    int column = static_cast<int>(playerActor.x / TILE_SIZE);
    int row = static_cast<int>(playerActor.y / TILE_SIZE);
    for (int dr = -TRAP_HINT_REACH; dr <= TRAP_HINT_REACH; ++dr) {
        for (int dc = -TRAP_HINT_REACH; dc <= TRAP_HINT_REACH; ++dc) {
            if (CellIfOverlapping(&playerActor, column + dc, row + dr) == CELL_TRAP) return true;
        }
    }
    return false;
}

void DrawHints() {
    SelectTextColour(COLOUR_WHITE);
    // The sign hint takes precedence over the trap hint, so only one hint line is drawn.
    if (SignCellAt(playerActor.x, playerActor.y) != 0) {
        DrawTextCentred(160, HINT_Y, "↑を押すと読む");
    } else if (PlayerNearTrap()) {
        DrawTextCentred(160, HINT_Y, "デストラップだ。");
    }
}

// While the life bar fills, one more pip shows every LIFEBAR_TICK_FRAMES frames; after that
// LIFE_PIPS_MAX show. Each column is also capped by that side's hp, with pips 4 pixels apart.
void DrawLifePips() {
    int n = eventTimers[EVENT_LIFEBAR_FILL].active
                ? eventTimers[EVENT_LIFEBAR_FILL].count / LIFEBAR_TICK_FRAMES
                : LIFE_PIPS_MAX;
    SelectTextColour(COLOUR_WHITE);
    DrawTextAt(2, 14, "You");
    DrawTextAt(296, 14, "Boss");
    int pip = spriteHandles[SPRITES_LIFE_PIP][0];
    for (int i = 0; i < n && i < playerActor.hp; ++i) PutGraph(2, 26 + 4 * i, pip, 1);
    for (int i = 0; i < n && i < bossActor.hp; ++i) PutGraph(302, 26 + 4 * i, pip, 1);
}

}  // namespace

void DrawPlayScene() {
    PutGraph(0, 0, backgroundHandles[stageState.backgroundIndex], 0);
    DrawCells();
    // The shake offset is renewed after the cells are drawn, so the cells use last frame's offset
    // and everything after uses this frame's.
    UpdateShakeOffset();
    SelectTextColour(COLOUR_WHITE);
    DrawBossAndObjects();
    DrawPlayerAndSword();
    DrawAwakenBars();
    DrawWhiteFlash();
    DrawGlows();
    DrawPuffsAndDebris();
    DrawScreenPicture();
    DrawMessageLog();
    DrawChestnutCount();
    // While the sign box opens or closes, it replaces the hints.
    if (eventTimers[EVENT_SIGN_OPEN].active || eventTimers[EVENT_SIGN_CLOSE].active) {
        DrawSignBox();
    } else {
        DrawHints();
    }
    if (stageState.bossStage != 0) DrawLifePips();
}

// For the boss's death, alpha rises from 0 at count 30 to 255 at count 60 (count 45 gives 127) and
// is clamped beyond that. For the white fade, it falls from 255 at count 0 to 0 at count 30. Zero
// or negative alpha draws nothing.
void DrawWhiteFlash() {
    int a;
    if (eventTimers[EVENT_BOSS_DEATH].active) {
        a = (eventTimers[EVENT_BOSS_DEATH].count - 30) * 255 / 30;
    } else if (eventTimers[EVENT_WHITE_FADE].active) {
        a = (30 - eventTimers[EVENT_WHITE_FADE].count) * 255 / 30;
    } else {
        return;
    }
    if (a <= 0) return;
    SetBlendState(BLEND_ALPHA, a > 255 ? 255 : a);
    PutBox(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, MakeColorValue(255, 255, 255), 1);
    SetBlendState(BLEND_NONE, 0);
}

// The bars form a black cross centred on the player, and it widens as the timer falls: at t = 5, k
// is 10, so each bar spans two thirds of the screen. A timer of 15 or more draws nothing.
void DrawAwakenBars() {
    int t = stageState.awakenFlashTimer;
    if (t == 0) return;
    int k = 15 - t;
    if (k <= 0) return;
    int w = k * SCREEN_WIDTH / 15;
    int h = k * SCREEN_HEIGHT / 15;
    int px = static_cast<int>(playerActor.x);
    int py = static_cast<int>(playerActor.y);
    unsigned int black = MakeColorValue(0, 0, 0);
    PutBox(px - w / 2, 0, px + w / 2, SCREEN_HEIGHT, black, 1);
    PutBox(0, py - h / 2, SCREEN_WIDTH, py + h / 2, black, 1);
}

void DrawOutlinedTextCentred(int x, int y, int colour, const char* text) {
    SelectTextColour(COLOUR_BLACK);
    for (int p = 0; p < OUTLINE_PASSES; ++p) {
        if (p == OUTLINE_PASSES - 1) SelectTextColour(colour);
        DrawTextCentred(x + outlineDx[p], y + outlineDy[p], text);
    }
}

void DrawOutlinedText(int x, int y, int colour, const char* text) {
    SelectTextColour(COLOUR_BLACK);
    for (int p = 0; p < OUTLINE_PASSES; ++p) {
        if (p == OUTLINE_PASSES - 1) SelectTextColour(colour);
        DrawTextAt(x + outlineDx[p], y + outlineDy[p], text);
    }
}

// The rate and the average frame time are read on every call, but the line is drawn only while
// fpsShown is nonzero.
void DrawFpsLine() {
    SelectTextColour(COLOUR_WHITE);
    double fps = GetMeasuredFps();
    int ms = GetAverageFrameMs();
    if (gameState.fpsShown) DrawTextFormatted(1, 230, "fps:%.1f (a:%dms)", fps, ms);
}
