// The contact sheet of the data set: the sprite sheet at twice its size with every set outlined
// and labelled, and every picture beside it (the keyed ones over a stage background).
// Usage: contact_sheet DATA_FOLDER OUTPUT.png, DATA_FOLDER holding the generated dats/.
#include <cstdio>
#include <string>

#include "tools/image.h"
#include "tools/sheet_layout.h"
#include "tools/text_render.h"

namespace {

const uint32_t setColours[] = {0xFF4040, 0x808080, 0x40C0FF, 0xFFD040, 0x60FF60,
                               0xFF80FF, 0xFF9020, 0x40FFE0, 0xC080FF, 0xFFFFFF,
                               0xFF6090, 0xA0A0A0, 0x90FF30, 0x4080FF, 0xFFB0B0};

void Rectangle(Image& img, int x, int y, int w, int h, uint32_t c) {
    FillRect(img, x, y, w, 1, c);
    FillRect(img, x, y + h - 1, w, 1, c);
    FillRect(img, x, y, 1, h, c);
    FillRect(img, x + w - 1, y, 1, h, c);
}

void Label(Image& img, int x, int y, const char* text, uint32_t colour) {
    int w = TextWidth(text);
    FillRect(img, x, y, w + 4, 13, 0x000000);
    DrawText(img, x + 2, y + 1, text, colour);
}

bool Load(const std::string& path, Image& img) {
    bool ok = path.size() > 4 && path.substr(path.size() - 4) == ".png" ? ReadPng(path, img)
                                                                        : ReadBmp(path, img);
    if (!ok) std::fprintf(stderr, "contact_sheet: cannot read %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: contact_sheet DATA_FOLDER OUTPUT.png\n");
        return 2;
    }
    const std::string dats = std::string(argv[1]) + "/dats/";
    if (!OpenTextFont()) return 1;
    SetTextPixelSize(12);

    Image sheet, forest;
    if (!Load(dats + "bmp.bmp", sheet) || !Load(dats + "moriback.png", forest)) return 1;
    // Columns: the sheet, the set labels, the pictures, the ending strip.
    const int pad = 24, colLabels = 2 * SHEET_WIDTH + pad + 8;
    const int colPics = colLabels + 120, colEnding = colPics + 320 + pad;
    Image out(colEnding + 320 + pad, 2 * SHEET_HEIGHT + 2 * pad + 40, 0x202024);
    DrawText(out, pad, 6, "Pomurikone data set: sprite sheet at 2x (key colour shown as is)",
             0xFFFFFF);

    // The sheet, each set outlined in its own colour and labelled with its number and name.
    BlitScaled(out, sheet, pad, pad, 2, false);
    for (int s = 0; s < SHEET_SET_COUNT; ++s) {
        const SheetSet& set = sheetSets[s];
        int rows = (set.count + set.perRow - 1) / set.perRow;
        int cols = set.count < set.perRow ? set.count : set.perRow;
        int x = pad + 2 * set.x0, y = pad + 2 * set.y0;
        Rectangle(out, x, y, 2 * cols * set.w, 2 * rows * set.h, setColours[s]);
        for (int m = 0; m < set.count; ++m)
            if (IsDrawn(set, m))
                out.Set(pad + 2 * SpriteX(set, m) + 1, pad + 2 * SpriteY(set, m) + 1,
                        setColours[s]);
        char text[64];
        std::snprintf(text, sizeof text, "%d %s", s, set.name);
        // Labels sit right of the sheet at the set's top; sets that start on the same row
        // (sword and spare A, puff and debris) get theirs one under the other.
        int labelY = y + (s == SET_SPARE_A ? 14 : 0) + (s == SET_DEBRIS ? 14 : 0);
        Label(out, colLabels, labelY, text, setColours[s]);
        FillRect(out, x + 2 * cols * set.w, y, colLabels - x - 2 * cols * set.w, 1, setColours[s]);
    }

    // Pictures: backgrounds and the help picture as they are; the keyed pictures over the forest.
    const struct {
        const char* file;
        bool keyed;
    } pictures[] = {{"moriback.png", false}, {"mori_cave.png", false}, {"mori_red.png", false},
                    {"title.bmp", false},    {"gameyod.bmp", true},    {"gameclea.bmp", true},
                    {"gameover.bmp", true}};
    int y = pad;
    for (const auto& p : pictures) {
        Image img;
        if (!Load(dats + p.file, img)) return 1;
        if (p.keyed) Blit(out, forest, colPics, y, false);
        Blit(out, img, colPics, y, p.keyed);
        Label(out, colPics, y + 240 - 13,
              p.keyed ? (std::string(p.file) + " (over moriback)").c_str() : p.file, 0xFFFFFF);
        y += 240 + 8;
    }
    Image glow;
    if (!Load(dats + "bmpaa.png", glow)) return 1;
    BlitScaled(out, glow, colPics, y, 2, false);
    Label(out, colPics + 132, y, "bmpaa.png at 2x", 0xFFFFFF);

    Image ending;
    if (!Load(dats + "bmpresipi.bmp", ending)) return 1;
    Blit(out, ending, colEnding, pad, false);
    Label(out, colEnding, pad + 1200 + 4, "bmpresipi.bmp (five ending pictures)", 0xFFFFFF);

    CloseTextFont();
    if (!WritePng(argv[2], out)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
