// Where each sprite set sits in the sprite sheet, as the game cuts it, and which of its images
// the game draws. The generator and the contact sheet keep their own copy of the game's table:
// the tools do not link the game.
#pragma once

constexpr int SHEET_WIDTH = 320;
constexpr int SHEET_HEIGHT = 728;

struct SheetSet {
    const char* name;
    int count, x0, y0, perRow, w, h;
    const char* drawn;  // the images the game shows, as "0-5,7-15"; "" for a set never drawn
};

// Same order and numbers as the game's sprite-set table.
constexpr SheetSet sheetSets[] = {
    {"player", 40, 0, 0, 20, 16, 16, "0-5,7-15,20-25,27-35"},
    {"spare A", 8, 0, 32, 4, 16, 16, ""},
    {"tiles", 20, 0, 64, 20, 16, 16, "0-7"},
    {"objects", 20, 0, 80, 20, 16, 16, "0-12"},
    {"puff", 6, 0, 96, 10, 32, 32, "0-4"},
    {"debris", 8, 192, 96, 8, 16, 16, "0-7"},
    {"trap cannon", 2, 0, 600, 2, 128, 128, "0-1"},
    {"bullet", 4, 160, 192, 4, 32, 32, "0-3"},
    {"fuse", 4, 0, 128, 4, 32, 32, "1-3"},
    {"sword", 16, 0, 32, 20, 16, 16, "1-6,11-15"},
    {"awakened sword", 20, 0, 448, 10, 32, 32, "0,2-6,10,12-16"},
    {"spare B", 2, 160, 160, 2, 32, 32, ""},
    {"big cannon", 2, 0, 320, 2, 128, 128, "0-1"},
    {"boss", 4, 0, 512, 4, 64, 64, "0-3"},
    {"life pip", 4, 0, 288, 4, 16, 16, "0"},
};
constexpr int SHEET_SET_COUNT = int(sizeof sheetSets / sizeof sheetSets[0]);

enum SheetSetIndex {
    SET_PLAYER,
    SET_SPARE_A,
    SET_TILES,
    SET_OBJECTS,
    SET_PUFF,
    SET_DEBRIS,
    SET_TRAP_CANNON,
    SET_BULLET,
    SET_FUSE,
    SET_SWORD,
    SET_SWORD_AWAKENED,
    SET_SPARE_B,
    SET_BIG_CANNON,
    SET_BOSS,
    SET_LIFE_PIP
};

inline int SpriteX(const SheetSet& s, int m) {
    return s.x0 + (m % s.perRow) * s.w;
}
inline int SpriteY(const SheetSet& s, int m) {
    return s.y0 + (m / s.perRow) * s.h;
}

// True when image m is in the set's "drawn" list.
inline bool IsDrawn(const SheetSet& s, int m) {
    const char* p = s.drawn;
    while (*p) {
        int a = 0, b;
        while (*p >= '0' && *p <= '9') a = a * 10 + (*p++ - '0');
        b = a;
        if (*p == '-') {
            ++p;
            b = 0;
            while (*p >= '0' && *p <= '9') b = b * 10 + (*p++ - '0');
        }
        if (m >= a && m <= b) return true;
        if (*p == ',') ++p;
    }
    return false;
}
