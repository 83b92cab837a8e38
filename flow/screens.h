// The pictures of the four scenes other than play: splash, title (with the help picture and
// the stage choice), the stage intro card, and the ending with its picture strip, scrolling
// credits and closing lines; and the credits table.
#pragma once

constexpr int CREDIT_LINE_COUNT = 30;
constexpr int ENDING_PICTURE_FRAMES = 310;  // frames each picture of the strip shows
constexpr int ENDING_PICTURE_LAST = 4;
constexpr int CREDIT_LINE_SPACING = 14;

// Top to bottom; a null entry ends the table.
extern const char* const creditLines[CREDIT_LINE_COUNT + 1];

void DrawSplashScene();
void DrawTitleScene();
void DrawIntroScene();
void DrawEndingScene();
