// Text for the generated pictures: VL Gothic through FreeType, anti-aliased as the game's own
// text is; UTF-8 strings.
#pragma once

#include <cstdint>

#include "tools/image.h"

bool OpenTextFont();  // false when no VL Gothic font file is found
void CloseTextFont();
void SetTextPixelSize(int pixels);
int TextWidth(const char* utf8);
// Draws with the text's top-left corner at (x, y); returns the width drawn.
int DrawText(Image& img, int x, int y, const char* utf8, uint32_t colour);
void DrawTextCentred(Image& img, int cx, int y, const char* utf8, uint32_t colour);
// The text with a one-pixel outline on all eight sides, centred on cx.
void DrawOutlinedTextCentred(Image& img, int cx, int y, const char* utf8, uint32_t colour,
                             uint32_t edge);
