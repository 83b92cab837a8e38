// Full-screen pictures, drawn from gradients, layered silhouettes, the sheet's own sprites
// enlarged, and VL Gothic text. Backgrounds stay dark and low in contrast so that the tiles and
// the outlined sprites read clearly in front of them.
#include "tools/pictures.h"

#include <cmath>

#include "tools/sheet_layout.h"
#include "tools/sprites.h"
#include "tools/text_render.h"

namespace {

constexpr double PI = 3.141592653589793;

uint32_t P(char c) {
    return PaletteColour(c);
}

uint32_t Hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Smooth 1-D value noise in [0, 1]: heights of tree lines and rock edges.
double Noise1(double x, uint32_t seed) {
    int i = int(std::floor(x));
    double f = x - i, u = f * f * (3 - 2 * f);
    double a = (Hash(uint32_t(i), seed) & 0xFFFF) / 65535.0;
    double b = (Hash(uint32_t(i + 1), seed) & 0xFFFF) / 65535.0;
    return a + (b - a) * u;
}

void VerticalGradient(Image& img, int y0, int y1, uint32_t top, uint32_t bottom) {
    for (int y = y0; y < y1; ++y)
        FillRect(img, 0, y, img.width, 1, Mix(top, bottom, double(y - y0) / (y1 - y0 - 1)));
}

struct ForestColours {
    uint32_t skyTop, skyBottom, far, mid, near, trunk, light;
};

}  // namespace

Image MakeForestBackground(bool red) {
    const ForestColours c =
        red ? ForestColours{Rgb(52, 12, 20), Rgb(128, 44, 38), Rgb(98, 34, 36), Rgb(72, 22, 28),
                            Rgb(48, 14, 22), Rgb(40, 10, 16),  Rgb(150, 60, 46)}
            : ForestColours{Rgb(34, 56, 70), Rgb(86, 116, 104), Rgb(62, 92, 84),   Rgb(44, 72, 62),
                            Rgb(30, 52, 44), Rgb(36, 44, 40),   Rgb(104, 132, 110)};
    Image img(320, 240, 0);
    VerticalGradient(img, 0, 240, c.skyTop, c.skyBottom);
    // Soft beams of light falling through the canopy.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double band = std::sin((x + y * 0.6) * 0.045) * std::sin((x + y * 0.6) * 0.011 + 1.3);
            if (band > 0.55 && y < 200) img.Set(x, y, Mix(img.Get(x, y), c.light, 0.12));
        }
    // Far row of round crowns, then a nearer row of crowns on trunks, then undergrowth.
    for (int x = 0; x < 320; ++x) {
        double h = 92 + 26 * Noise1(x / 14.0, 1) + 10 * Noise1(x / 5.0, 2);
        for (int y = int(h); y < 240; ++y) img.Set(x, y, c.far);
    }
    for (int t = 0; t < 9; ++t) {
        int tx = 14 + t * 37 + int(Hash(t, 3) % 14);
        int w = 4 + int(Hash(t, 4) % 4);
        FillRect(img, tx - w / 2, 120, w, 120, c.trunk);
        double r = 20 + Hash(t, 5) % 10;
        FillCircle(img, tx, 112, r, c.mid);
        FillCircle(img, tx - r * 0.7, 124, r * 0.7, c.mid);
        FillCircle(img, tx + r * 0.7, 122, r * 0.7, c.mid);
    }
    for (int x = 0; x < 320; ++x) {
        double h = 196 + 16 * Noise1(x / 9.0, 6) + 6 * Noise1(x / 3.0, 7);
        for (int y = int(h); y < 240; ++y) img.Set(x, y, c.near);
    }
    // Sparse leaf speckles give texture without noise behind the sprites.
    for (int k = 0; k < 260; ++k) {
        int x = int(Hash(k, 8) % 320), y = int(Hash(k, 9) % 240);
        uint32_t under = img.Get(x, y);
        img.Set(x, y, Mix(under, c.light, 0.25));
    }
    return img;
}

Image MakeCaveBackground() {
    Image img(320, 240, 0);
    VerticalGradient(img, 0, 240, Rgb(24, 20, 32), Rgb(56, 44, 54));
    // Rock masses of the back wall: overlapping flat blobs, a shade darker than the wall.
    for (int k = 0; k < 40; ++k) {
        double x = Hash(k, 11) % 320, y = Hash(k, 12) % 240;
        double r = 12 + Hash(k, 13) % 22;
        FillEllipse(img, x, y, r * 1.5, r * 0.8,
                    Mix(img.Get(int(x), int(y)), Rgb(18, 14, 24), 0.3));
    }
    // Stalactites from the ceiling and stalagmites from the floor.
    for (int k = 0; k < 16; ++k) {
        int x = 8 + k * 20 + int(Hash(k, 14) % 10);
        int len = 24 + int(Hash(k, 15) % 46), w = 6 + int(Hash(k, 16) % 6);
        for (int y = 0; y < len; ++y) {
            int half = int(w * (1.0 - double(y) / len));
            FillRect(img, x - half, y, 2 * half + 1, 1, Rgb(34, 28, 40));
        }
        int up = 10 + int(Hash(k, 17) % 24);
        for (int y = 0; y < up; ++y) {
            int half = int(w * (1.0 - double(y) / up));
            FillRect(img, x + 9 - half, 239 - y, 2 * half + 1, 1, Rgb(38, 30, 42));
        }
    }
    // A few faint crystals.
    for (int k = 0; k < 24; ++k) {
        int x = int(Hash(k, 18) % 320), y = 40 + int(Hash(k, 19) % 180);
        img.Set(x, y, Rgb(90, 130, 150));
        img.Set(x, y - 1, Rgb(60, 90, 110));
    }
    return img;
}

namespace {

void KeyCap(Image& img, int x, int y, int w, const char* label) {
    FillRect(img, x + 1, y, w - 2, 15, P('k'));
    FillRect(img, x, y + 1, w, 13, P('k'));
    FillRect(img, x + 1, y + 1, w - 2, 12, P('G'));
    FillRect(img, x + 1, y + 1, w - 2, 10, P('w'));
    SetTextPixelSize(12);
    DrawTextCentred(img, x + w / 2, y + 1, label, P('k'));
}

void Panel(Image& img, int x, int y, int w, int h, uint32_t fill, uint32_t border) {
    FillRect(img, x + 2, y, w - 4, h, P('k'));
    FillRect(img, x, y + 2, w, h - 4, P('k'));
    FillRect(img, x + 2, y + 1, w - 4, h - 2, border);
    FillRect(img, x + 1, y + 2, w - 2, h - 4, border);
    FillRect(img, x + 3, y + 3, w - 6, h - 6, fill);
}

}  // namespace

Image MakeHelpPicture(const Image& sheet) {
    Image img(320, 240, 0);
    VerticalGradient(img, 0, 240, Rgb(22, 26, 54), Rgb(14, 16, 34));
    Panel(img, 4, 3, 312, 20, Rgb(40, 48, 96), P('y'));
    SetTextPixelSize(12);
    DrawTextCentred(img, 160, 6, "あそびかた  How to play", P('w'));

    // The goal, with the things it names.
    BlitScaled(img, SheetSprite(sheet, SET_OBJECTS, 3), 10, 28, 1);
    BlitScaled(img, SheetSprite(sheet, SET_OBJECTS, 4), 28, 28, 1);
    SetTextPixelSize(12);
    DrawText(img, 48, 27, "ぽむりを斬ると くりが出る。全部とればクリア！", P('Y'));
    SetTextPixelSize(10);
    DrawText(img, 48, 41, "Strike pomuri for chestnuts; take them all to clear.", P('G'));

    const struct {
        const char* key;
        int keyWidth;
        const char* japanese;
        const char* english;
    } rows[] = {
        {"← →", 32, "あるく", "walk"},
        {"X", 18, "ジャンプ", "jump (hold: higher)"},
        {"Z", 18, "剣をふる", "swing the sword"},
        {"↑", 18, "看板を読む", "read a sign"},
        {"X", 18, "空中で飛行 *", "in the air: fly *"},
        {"↑ ↓", 32, "飛行中の上下", "steer while flying"},
        {"A", 18, "すぐリトライ", "retry / skip the intro"},
        {"F8", 22, "タイトルへ", "back to the title"},
        {"F12", 26, "fps 表示", "frame rate"},
        {"Esc", 26, "おわる", "quit"},
    };
    for (int i = 0; i < 10; ++i) {
        int x = 8 + (i / 5) * 156, y = 56 + (i % 5) * 29;
        KeyCap(img, x, y + 3, rows[i].keyWidth, rows[i].key);
        int tx = x + 38;
        SetTextPixelSize(12);
        DrawText(img, tx, y, rows[i].japanese, P('w'));
        SetTextPixelSize(10);
        DrawText(img, tx, y + 14, rows[i].english, P('c'));
    }
    SetTextPixelSize(10);
    DrawText(img, 8, 202, "X・Z 決定、看板を閉じる (confirm, close a sign)", P('c'));
    DrawText(img, 8, 216, "* 剣が目覚めてから (once the sword has awakened)", P('G'));
    return img;
}

namespace {

// The play screen's message lines rise from y 160 through the middle columns (x 64 to 255), so
// the retry and clear banners lie low, between the lines' entry and the retry prompt at y 200,
// and their ornaments stand on the banner's ends, outside those columns.
constexpr int RIBBON_TOP = 172;
constexpr int RIBBON_HEIGHT = 24;

// One folded-back end of a ribbon: a panel of outline, border and fill like the ribbon's own,
// with a V notch cut into its outer end.
void RibbonEnd(Image& img, int x, int y, bool left, uint32_t fill, uint32_t border) {
    constexpr int W = 32, H = RIBBON_HEIGHT, NOTCH = 8;
    auto inside = [](int u, int v, int inset) {
        const double middle = (H - 1) / 2.0;
        int notch = int(std::lround(NOTCH * (1.0 - std::abs(v - middle) / middle)));
        return v >= inset && v < H - inset && u >= notch + inset + inset / 2 && u < W - inset;
    };
    const struct {
        int inset;
        uint32_t colour;
    } layers[] = {{0, P('k')}, {1, border}, {3, fill}};
    for (const auto& layer : layers)
        for (int v = 0; v < H; ++v)
            for (int u = 0; u < W; ++u)
                if (inside(u, v, layer.inset))
                    img.Set(left ? x + u : x + W - 1 - u, y + v, layer.colour);
}

// A ribbon: a long panel whose two ends fold back behind it, a shade darker, each cut with a
// notch; the Japanese and the English side by side on it.
Image Ribbon(const char* japanese, const char* english, uint32_t fill, uint32_t border,
             uint32_t fold) {
    Image img(320, 240);
    RibbonEnd(img, 2, RIBBON_TOP - 8, true, fold, border);
    RibbonEnd(img, 286, RIBBON_TOP - 8, false, fold, border);
    Panel(img, 14, RIBBON_TOP, 292, RIBBON_HEIGHT, fill, border);
    SetTextPixelSize(16);
    const int japaneseWidth = TextWidth(japanese);
    SetTextPixelSize(12);
    const int englishWidth = TextWidth(english);
    const int gap = 12, left = 160 - (japaneseWidth + gap + englishWidth) / 2;
    DrawOutlinedTextCentred(img, left + japaneseWidth + gap + englishWidth / 2, RIBBON_TOP + 7,
                            english, P('Y'), P('k'));
    SetTextPixelSize(16);
    DrawOutlinedTextCentred(img, left + japaneseWidth / 2, RIBBON_TOP + 4, japanese, P('w'),
                            P('k'));
    return img;
}

void Sparkle(Image& img, int x, int y) {
    FillRect(img, x - 3, y, 7, 1, P('Y'));
    FillRect(img, x, y - 3, 1, 7, P('Y'));
    img.Set(x, y, P('w'));
}

// The fallen player on the ribbon's left end, the sword stuck upright on its right end.
Image FallenRibbon(const char* japanese, const char* english, uint32_t fill, uint32_t border,
                   uint32_t fold, const Image& sheet) {
    Image img = Ribbon(japanese, english, fill, border, fold);
    BlitScaled(img, SheetSprite(sheet, SET_PLAYER, 7), 22, RIBBON_TOP - 32, 2);
    BlitScaled(img, FlipHorizontal(SheetSprite(sheet, SET_SWORD, 5)), 266, RIBBON_TOP - 32, 2);
    return img;
}

}  // namespace

Image MakeRetryPicture(const Image& sheet) {
    return FallenRibbon("やられた…", "You were beaten...", P('r'), P('R'), Rgb(92, 20, 32), sheet);
}

// Never drawn by the game (there is no game over), but kept in the set's own style.
Image MakeGameOverPicture(const Image& sheet) {
    return FallenRibbon("ゲームオーバー", "GAME OVER", P('K'), P('g'), Rgb(40, 36, 52), sheet);
}

Image MakeClearPicture(const Image& sheet) {
    Image img = Ribbon("ステージクリア！", "STAGE CLEAR!", P('o'), P('y'), Rgb(190, 90, 30));
    // A pile of six chestnuts on each end, and sparkles above them.
    const Image chestnut = SheetSprite(sheet, SET_OBJECTS, 4);
    for (int left : {16, 256})
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3 - row; ++k)
                Blit(img, chestnut, left + 8 * row + 16 * k, RIBBON_TOP - 16 - 14 * row);
    const int sparkles[][2] = {{14, 118}, {56, 104}, {30, 92}, {262, 96}, {304, 112}, {286, 88}};
    for (const auto& s : sparkles) Sparkle(img, s[0], s[1]);
    return img;
}

namespace {

void Caption(Image& img, int top, const char* japanese, const char* english) {
    SetTextPixelSize(12);
    DrawOutlinedTextCentred(img, 200, top + 204, japanese, P('w'), P('k'));
    SetTextPixelSize(10);
    DrawOutlinedTextCentred(img, 200, top + 221, english, P('Y'), P('k'));
}

void Stars(Image& img, int top, int count, uint32_t seed) {
    for (int k = 0; k < count; ++k) {
        int x = int(Hash(k, seed) % 320), y = top + int(Hash(k, seed + 1) % 150);
        img.Set(x, y, k % 5 ? Rgb(200, 200, 230) : P('w'));
    }
}

void Hills(Image& img, int top, int base, uint32_t colour, uint32_t seed) {
    for (int x = 0; x < 320; ++x) {
        int h = base + int(18 * Noise1(x / 40.0, seed));
        for (int y = h; y < 240; ++y) img.Set(x, top + y, colour);
    }
}

}  // namespace

Image MakeEndingStrip(const Image& sheet) {
    Image img(320, 1200, 0);
    auto sprite = [&sheet](int set, int m) { return SheetSprite(sheet, set, m); };

    // 1: dawn after the battle; the count's husk lies still, the hero stands.
    int top = 0;
    for (int y = 0; y < 240; ++y)
        FillRect(img, 0, top + y, 320, 1, Mix(Rgb(60, 60, 110), Rgb(250, 170, 110), y / 239.0));
    FillCircle(img, 250, top + 150, 26, Rgb(255, 220, 150));
    Hills(img, top, 150, Rgb(60, 70, 80), 21);
    Hills(img, top, 176, Rgb(34, 52, 46), 22);
    BlitScaled(img, sprite(SET_BOSS, 0), 214, top + 126, 1);
    BlitScaled(img, sprite(SET_PLAYER, 14), 100, top + 134, 3);
    BlitScaled(img, sprite(SET_SWORD_AWAKENED, 0), 108, top + 92, 2);
    Caption(img, top, "伯爵は しずかに森へ還った。", "The count returned quietly to the forest.");

    // 2: the way home through the forest, chestnuts in arms, pomuri following.
    top = 240;
    Blit(img, MakeForestBackground(false), 0, top, false);
    for (int x = 0; x < 320; ++x) FillRect(img, x, top + 186, 1, 54, Rgb(70, 56, 40));
    FillRect(img, 0, top + 186, 320, 2, Rgb(110, 90, 60));
    BlitScaled(img, sprite(SET_PLAYER, 1), 200, top + 138, 3);
    for (int k = 0; k < 3; ++k) BlitScaled(img, sprite(SET_OBJECTS, 4), 204 + k * 12, top + 168, 1);
    for (int k = 0; k < 3; ++k)
        BlitScaled(img, sprite(SET_OBJECTS, 3), 90 + k * 36, top + 154 + (k % 2) * 2, 2);
    Caption(img, top, "くりをかかえて 家路につく。", "Home again, arms full of chestnuts.");

    // 3: a night of roast chestnuts round a fire.
    top = 480;
    VerticalGradient(img, top, top + 240, Rgb(14, 14, 34), Rgb(40, 26, 40));
    Stars(img, top, 90, 31);
    Hills(img, top, 160, Rgb(24, 30, 30), 32);
    for (int r = 60; r > 0; r -= 6)
        FillCircle(img, 160, top + 176, r, Mix(Rgb(40, 26, 40), Rgb(150, 80, 40), 1.0 - r / 66.0));
    FillRect(img, 140, top + 182, 40, 5, P('n'));
    for (int k = 0; k < 3; ++k)
        BlitScaled(img, sprite(SET_BULLET, k), 144 + (k - 1) * 10, top + 150, 1);
    BlitScaled(img, sprite(SET_PLAYER, 9), 80, top + 146, 3);
    BlitScaled(img, sprite(SET_OBJECTS, 3), 206, top + 156, 2);
    BlitScaled(img, sprite(SET_OBJECTS, 3), 246, top + 160, 2);
    for (int k = 0; k < 4; ++k) BlitScaled(img, sprite(SET_OBJECTS, 4), 126 + k * 18, top + 186, 1);
    Caption(img, top, "焼きぐりの夜。", "A night of roast chestnuts.");

    // 4: the cursed sword asleep on a pedestal of the forest museum.
    top = 720;
    for (int y = 0; y < 240; y += 16)
        for (int x = 0; x < 320; x += 16)
            Blit(img, sprite(SET_TILES, y < 176 ? 5 : 7), x, top + y, false);
    FillRect(img, 0, top + 176, 320, 64, Rgb(60, 36, 30));
    for (int y = 128; y < 176; y += 16)
        for (int x = 144; x < 176; x += 16) Blit(img, sprite(SET_TILES, 4), x, top + y);
    for (int r = 40; r > 0; r -= 5)
        FillCircle(img, 160, top + 90, r, Mix(P('r'), Rgb(200, 120, 140), 1.0 - r / 44.0));
    BlitScaled(img, sprite(SET_SWORD, 5), 136, top + 66, 3);
    Blit(img, sprite(SET_TILES, 6), 152, top + 176);
    Caption(img, top, "呪いの剣は 博物館でねむる。", "The cursed sword sleeps in the museum.");

    // 5: the end, under a big moon.
    top = 960;
    VerticalGradient(img, top, top + 240, Rgb(10, 12, 40), Rgb(40, 50, 90));
    Stars(img, top, 140, 41);
    FillCircle(img, 230, top + 70, 34, Rgb(250, 240, 200));
    FillCircle(img, 220, top + 62, 8, Rgb(230, 220, 180));
    Hills(img, top, 170, Rgb(20, 26, 40), 42);
    BlitScaled(img, sprite(SET_PLAYER, 0), 120, top + 130, 3);
    BlitScaled(img, sprite(SET_SWORD, 5), 128, top + 96, 3);
    BlitScaled(img, sprite(SET_OBJECTS, 3), 180, top + 146, 2);
    SetTextPixelSize(24);
    DrawOutlinedTextCentred(img, 200, top + 186, "おしまい", P('w'), P('k'));
    SetTextPixelSize(12);
    DrawOutlinedTextCentred(img, 200, top + 216, "The End", P('Y'), P('k'));
    return img;
}
