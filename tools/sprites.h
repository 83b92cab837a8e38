// The sprite sheet: small sprites from the text grids of data/sprites.txt, the larger ones
// drawn here in the same palette, laid out as the game cuts the sheet.
#pragma once

#include <cstdint>
#include <string>

#include "tools/image.h"

// Reads the grids and the palette and paints the whole 320x728 sheet. False on a bad source.
bool MakeSpriteSheet(const std::string& sourcePath, Image& sheet);
// A colour of the palette by its character (valid once MakeSpriteSheet has read the source).
uint32_t PaletteColour(char c);
// Image m of sheet set s, cut from a painted sheet.
Image SheetSprite(const Image& sheet, int set, int m);
// The soft round spark of the glows: white-hot centre on black.
Image MakeGlowImage();
