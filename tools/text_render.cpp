// FreeType glyphs rendered anti-aliased in VL Gothic, with the coverage strengthened as the
// game's own text is, so that small text in the pictures reads as the game's text does.
#include "tools/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace {

FT_Library library = nullptr;
FT_Face face = nullptr;
int pixelSize = 12;

const char* const fontPaths[] = {
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
};

// Decodes one UTF-8 code point and advances the pointer; malformed bytes read as '?'.
uint32_t NextCodePoint(const char*& s) {
    auto b = static_cast<unsigned char>(*s++);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    uint32_t cp = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        auto c = static_cast<unsigned char>(*s);
        if ((c & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (c & 0x3F);
        ++s;
    }
    return cp;
}

// Coverage doubled and capped, as the game's own text draws it.
int Strengthened(int a) {
    return a >= 128 ? 255 : 2 * a;
}

// Lays colour over the pixel by coverage a. Over the key colour a pixel is either the text or
// still transparent, so that keyed pictures keep no fringe of half-key colours.
void Cover(Image& img, int x, int y, uint32_t colour, int a) {
    if (a == 0 || !img.Inside(x, y)) return;
    const uint32_t below = img.Get(x, y);
    if (a == 255 || (below == KEY_COLOUR && a >= 128)) {
        img.Set(x, y, colour);
        return;
    }
    if (below == KEY_COLOUR) return;
    auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    img.Set(x, y,
            Rgb(mix(RedOf(colour), RedOf(below)), mix(GreenOf(colour), GreenOf(below)),
                mix(BlueOf(colour), BlueOf(below))));
}

int Render(Image* img, int x, int y, const char* text, uint32_t colour) {
    if (!face) return 0;
    int ascender = int(face->size->metrics.ascender >> 6);
    int pen = x;
    for (const char* s = text; *s;) {
        uint32_t cp = NextCodePoint(s);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        FT_GlyphSlot g = face->glyph;
        if (img) {
            const FT_Bitmap& bm = g->bitmap;
            const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;  // a face's own bitmaps
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const unsigned char* line = bm.buffer + int(row) * bm.pitch;
                    int a = mono ? ((line[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0)
                                 : Strengthened(line[col]);
                    Cover(*img, pen + g->bitmap_left + int(col),
                          y + ascender - g->bitmap_top + int(row), colour, a);
                }
        }
        pen += int(g->advance.x >> 6);
    }
    return pen - x;
}

}  // namespace

bool OpenTextFont() {
    if (face) return true;
    if (FT_Init_FreeType(&library)) return false;
    for (const char* path : fontPaths)
        if (FT_New_Face(library, path, 0, &face) == 0) {
            SetTextPixelSize(pixelSize);
            return true;
        }
    std::fprintf(stderr, "make_data: no VL Gothic font found (fonts-vlgothic)\n");
    return false;
}

void CloseTextFont() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
}

void SetTextPixelSize(int pixels) {
    pixelSize = pixels;
    if (face) FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
}

int TextWidth(const char* utf8) {
    return Render(nullptr, 0, 0, utf8, 0);
}

int DrawText(Image& img, int x, int y, const char* utf8, uint32_t colour) {
    return Render(&img, x, y, utf8, colour);
}

void DrawTextCentred(Image& img, int cx, int y, const char* utf8, uint32_t colour) {
    Render(&img, cx - TextWidth(utf8) / 2, y, utf8, colour);
}

void DrawOutlinedTextCentred(Image& img, int cx, int y, const char* utf8, uint32_t colour,
                             uint32_t edge) {
    int x = cx - TextWidth(utf8) / 2;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) Render(&img, x + dx, y + dy, utf8, edge);
    Render(&img, x, y, utf8, colour);
}
