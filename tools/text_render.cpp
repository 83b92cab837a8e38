// FreeType glyphs rendered one-bit (mono hinting) so that the pictures' text stays sharp.
#include "tools/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace {

FT_Library library = nullptr;
FT_Face face = nullptr;
int pixelSize = 12;

const char* const fontPaths[] = {
    "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf",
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

int Render(Image* img, int x, int y, const char* text, uint32_t colour) {
    if (!face) return 0;
    int ascender = int(face->size->metrics.ascender >> 6);
    int pen = x;
    for (const char* s = text; *s;) {
        uint32_t cp = NextCodePoint(s);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
            continue;
        FT_GlyphSlot g = face->glyph;
        if (img) {
            const FT_Bitmap& bm = g->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const unsigned char* line = bm.buffer + int(row) * bm.pitch;
                    if (line[col >> 3] & (0x80 >> (col & 7)))
                        img->Set(pen + g->bitmap_left + int(col),
                                 y + ascender - g->bitmap_top + int(row), colour);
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
    std::fprintf(stderr, "make_data: no IPAMincho font found (fonts-ipafont-mincho)\n");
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
