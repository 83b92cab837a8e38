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

// A stage as the game would lay it out, built here from the set's own images: a check that
// every kind of thing reads at a glance against its background. '@' is the player with the
// sword above; '*' a pomuri; 'K' a chestnut; 'D' a cannon standing on the cell; 'B' the boss.
struct MockStage {
    const char* title;
    const char* background;
    int cannonSet, cannonFrame, bossImage;
    bool awakened;
    const char* rows[15];
};

const MockStage mockStages[] = {
    {"mock-up: a forest stage",
     "moriback.png",
     -1,
     0,
     -1,
     false,
     {"####################", "#               #  #", "#        #      #  #",
      "#    m   G      G  #", "#    #  ###  ####  #", "#   *         %%%  #",
      "#   ##        ###  #", "#   #    K    ###  #", "#             %##  #",
      "#         J   ###* #", "#  #    ###   %##% #", "#  K          %##  #",
      "# @           ###  #", "###  1  * 3 j  GGMt#", "####################"}},
    {"mock-up: a cave stage with the trap cannon",
     "mori_cave.png",
     6,
     1,
     -1,
     false,
     {"####################", "####################", "#     ##############",
      "#         ##########", "#             ######", "#    o          ####",
      "#                ###", "#       b         ##", "#     *           ##",
      "#       j          #", "#       G    o     #", "#       #          #",
      "#              x   #", "#m @ M        D    K#", "####################"}},
    {"mock-up: the boss stage after the awakening",
     "mori_red.png",
     -1,
     0,
     2,
     true,
     {"                    ", "                    ", "     n      n       ",
      "                    ", "                    ", "           +        ",
      "        =           ", "                    ", "      @             ",
      "         v          ", "                    ", "                    ",
      "                  m ", "             B    mt", "####################"}},
};

void DrawMockStage(Image& out, int x0, int y0, const MockStage& stage, const Image& sheet,
                   const std::string& dats) {
    Image background;
    if (!ReadPng(dats + stage.background, background)) return;
    Image field = background;
    auto sprite = [&sheet](int set, int m) {
        const SheetSet& s = sheetSets[set];
        return Crop(sheet, SpriteX(s, m), SpriteY(s, m), s.w, s.h);
    };
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            char ch = stage.rows[r][c];
            int x = 16 * c, y = 16 * r;
            switch (ch) {
                case '#': Blit(field, sprite(SET_TILES, 0), x, y); break;
                case 'm':
                case 'M': Blit(field, sprite(SET_TILES, 1), x, y); break;
                case 'G': Blit(field, sprite(SET_TILES, 2), x, y); break;
                case 't': Blit(field, sprite(SET_TILES, 3), x, y); break;
                case '%': Blit(field, sprite(SET_TILES, 0), x, y); break;
                default: break;
            }
        }
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            int x = 16 * c, y = 16 * r;
            switch (stage.rows[r][c]) {
                case '*':
                case 'J': Blit(field, sprite(SET_OBJECTS, 3), x, y); break;
                case 'K': Blit(field, sprite(SET_OBJECTS, 4), x, y); break;
                case '1': Blit(field, sprite(SET_OBJECTS, 0), x, y); break;
                case '3': Blit(field, sprite(SET_OBJECTS, 2), x, y); break;
                case 'j': Blit(field, sprite(SET_OBJECTS, 1), x, y); break;
                case 'n': Blit(field, sprite(SET_OBJECTS, 9), x, y); break;
                case 'v': Blit(field, sprite(SET_OBJECTS, 10), x, y); break;
                case 'o': Blit(field, sprite(SET_BULLET, (r + c) % 4), x - 8, y - 8); break;
                case 'b':
                    Blit(field, sprite(SET_OBJECTS, 3), x, y);
                    Blit(field, sprite(SET_FUSE, 2), x - 8, y - 32);
                    break;
                case 'x': Blit(field, sprite(SET_PUFF, 2), x - 8, y - 8); break;
                case '+': Blit(field, sprite(SET_DEBRIS, 1), x, y); break;
                case '=': Blit(field, sprite(SET_SWORD_AWAKENED, 14), x - 8, y - 8); break;
                case 'D':
                    if (stage.cannonSet >= 0)
                        Blit(field, sprite(stage.cannonSet, stage.cannonFrame), x + 8 - 64,
                             y + 8 - 56 - 64);
                    break;
                case 'B':
                    if (stage.bossImage >= 0)
                        Blit(field, sprite(SET_BOSS, stage.bossImage), x + 8 - 32, y + 8 - 32 - 24);
                    break;
                case '@': {
                    int look = stage.awakened ? 20 : 0;
                    Blit(field, sprite(SET_PLAYER, look), x, y);
                    if (stage.awakened)
                        Blit(field, sprite(SET_SWORD_AWAKENED, 0), x - 8, y - 8 - 30);
                    else
                        Blit(field, sprite(SET_SWORD, 5), x, y - 12);
                    break;
                }
                default: break;
            }
        }
    if (stage.bossImage >= 0)
        for (int i = 0; i < 12; ++i) Blit(field, sprite(SET_LIFE_PIP, 0), 2, 26 + 4 * i);
    Blit(out, field, x0, y0, false);
    Label(out, x0, y0 + 240 - 13, stage.title, 0xFFFFFF);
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
    // Tall enough for the longest column: seven pictures and the glow.
    Image out(colEnding + 2 * (320 + pad), pad + 7 * (240 + 8) + 128 + pad, 0x202024);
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

    // Mock-ups of stages in a fourth column, from the set's own images.
    const int colMock = colEnding + 320 + pad;
    for (int k = 0; k < 3; ++k)
        DrawMockStage(out, colMock, pad + k * 248, mockStages[k], sheet, dats);

    CloseTextFont();
    if (!WritePng(argv[2], out)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
