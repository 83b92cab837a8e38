// The play scene's picture: background, cells, the shake offset, actors, the boss stage's white
// flash and the awakening bars, effects, the retry and clear pictures, the message log, the
// chestnut count, the sign box or the hints, and the life pips; plus the outlined texts and the
// frame-rate line that the other screens share.
#pragma once

constexpr int OUTLINE_PASSES = 5;
extern const int outlineDx[OUTLINE_PASSES];
extern const int outlineDy[OUTLINE_PASSES];

constexpr int SIGN_BOX_WIDTH = 300;
constexpr int SIGN_BOX_HEIGHT = 88;
constexpr int SIGN_BOX_FULL_AT = 10;  // the box's open count from which it is full
constexpr int SIGN_BOX_ALPHA = 127;
constexpr int LIFE_PIPS_MAX = 61;

void DrawPlayScene();
void DrawWhiteFlash();
void DrawAwakenBars();
void DrawOutlinedTextCentred(int x, int y, int colour, const char* text);
void DrawOutlinedText(int x, int y, int colour, const char* text);
void DrawFpsLine();
