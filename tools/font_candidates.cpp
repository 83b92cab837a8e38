// The font candidates side by side, to choose the game's text face from pictures: each face at
// the game's text size, one-bit and anti-aliased, drawing the game's own texts the way the game
// draws them (plain, or black at four offsets and then coloured) over a dark and a light
// background, at 1x and a few telling lines magnified 3x. Rendered through SDL_ttf as the kit
// renders. Not part of the game.
// Usage: font_candidates OUTPUT.png (docs/fonts/candidates.png)
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "tools/image.h"

namespace {

struct Candidate {
    const char* label;
    const char* file;
    int size;  // the game's size 10; the Misaki faces are drawn on an 8-pixel grid
    bool antiAliased;
    int hinting;
    // FreeType's own settings; "full" hinting is the classic TrueType interpreter, which moves
    // stems sideways onto whole pixels too (the newer one only moves them up and down).
    bool fullHinting;
    bool doubled;  // coverage doubled and capped, as the game draws its text
};

constexpr const char* IPA_MINCHO = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
constexpr const char* IPAEX_MINCHO = "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf";
constexpr const char* KOMATUNA = "/usr/share/fonts/truetype/komatuna/komatuna.ttf";
constexpr const char* VL_GOTHIC = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
constexpr const char* MISAKI_GOTHIC = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";
constexpr const char* MISAKI_MINCHO = "/usr/share/fonts/truetype/misaki/misaki_mincho.ttf";

const Candidate candidates[] = {
    {"IPAMincho 10, one-bit (before) - fonts-ipafont-mincho", IPA_MINCHO, 10, false,
     TTF_HINTING_MONO, false, false},
    {"IPAMincho 10, anti-aliased, light hinting - fonts-ipafont-mincho", IPA_MINCHO, 10, true,
     TTF_HINTING_LIGHT, false, false},
    {"IPAMincho 10, anti-aliased, full hinting - fonts-ipafont-mincho", IPA_MINCHO, 10, true,
     TTF_HINTING_NORMAL, true, false},
    {"IPAexMincho 10, one-bit - fonts-ipaexfont-mincho", IPAEX_MINCHO, 10, false, TTF_HINTING_MONO,
     false, false},
    {"IPAexMincho 10, anti-aliased, light hinting - fonts-ipaexfont-mincho", IPAEX_MINCHO, 10, true,
     TTF_HINTING_LIGHT, false, false},
    {"IPAexMincho 10, anti-aliased, full hinting - fonts-ipaexfont-mincho", IPAEX_MINCHO, 10, true,
     TTF_HINTING_NORMAL, true, false},
    {"Komatuna 10, one-bit (its own 10-pixel bitmaps; anti-aliased draws the same) - "
     "fonts-komatuna",
     KOMATUNA, 10, false, TTF_HINTING_MONO, false, false},
    {"VL Gothic 10, one-bit (its own 10-pixel bitmaps) - fonts-vlgothic", VL_GOTHIC, 10, false,
     TTF_HINTING_MONO, false, false},
    {"VL Gothic 10, anti-aliased - fonts-vlgothic", VL_GOTHIC, 10, true, TTF_HINTING_NORMAL, false,
     false},
    {"VL Gothic 10, anti-aliased, coverage doubled (chosen) - fonts-vlgothic", VL_GOTHIC, 10, true,
     TTF_HINTING_NORMAL, false, true},
    {"Misaki Gothic 8 (pixel font), one-bit - fonts-misaki", MISAKI_GOTHIC, 8, false,
     TTF_HINTING_MONO, false, false},
    {"Misaki Mincho 8 (pixel font), one-bit - fonts-misaki", MISAKI_MINCHO, 8, false,
     TTF_HINTING_MONO, false, false},
};

const char* const LABEL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The game's colours (its colour table) that its texts use.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t LIGHT_RED = 0xFF4040;
constexpr uint32_t DARK_RED = 0xC00000;

constexpr uint32_t DARK = 0x101428;
constexpr uint32_t LIGHT = 0xD6E4EC;

// How a line is drawn: plain in the panel's text colour (white on dark, black on light), or as
// the game draws its outlined texts and messages, black at four offsets and then its colour.
struct Line {
    const char* text;
    bool outlined;
    uint32_t colour;  // for outlined lines
    bool large;       // the help picture's 12-pixel lines
};

const Line lines[] = {
    {"迷宮ほうきの伯爵奇譚", false, 0, false},
    {"* ぽむりこね *   press x to start", false, 0, false},
    {"あそびかた  How to play", false, 0, true},
    {"ぽむりを斬ると くりが出る。全部とればクリア！", false, 0, true},
    {"Strike pomuri for chestnuts; take them all to clear.", false, 0, false},
    {"飛行中の上下", false, 0, true},
    {"jump (hold: higher)   steer while flying", false, 0, false},
    {"X・Z 決定、看板を閉じる (confirm, close a sign)", false, 0, false},
    {"[回転うし]", false, 0, false},
    {"その回転の力は、ものすごく、はかりしれない。", false, 0, false},
    {"頻繁に謎のダンゴを敵に投げつける、矛盾した存在だった。", false, 0, false},
    {"↑を押すと読む   デストラップだ。", false, 0, false},
    {"妖刀『ランレンジャ』が目を覚ました！", true, LIGHT_RED, false},
    {"タマシイを欲している！", true, LIGHT_RED, false},
    {"――ッ！　これは痛い！", true, DARK_RED, false},
    {"ガンマ線バーストだ！", true, LIGHT_RED, false},
    {"くりゲットだ！   *** クリア ***", true, YELLOW, false},
    {"KURI : 10/10", true, WHITE, false},
    {"fps:40.0 (a:25ms)", false, 0, false},
    {"Push X or A to retry, F8 to return to title.", true, WHITE, false},
    {"*** CONGRATULATIONS ***   You have won the game!", false, 0, false},
    {"  音楽素材提供    ザ・コトリノート", false, 0, false},
    {"  プログラム制作    Lumo17", false, 0, false},
    {"THANK YOU FOR PLAYING!!   Your Zanki == 3", true, WHITE, false},
    {"爵 譚 殺 欲 望 感 ぽ", false, 0, false},
};

// The lines that tell the faces apart, magnified: on dark, then on light.
const Line closeUps[] = {
    {"fps:40.0 (a:25ms)", false, 0, false},
    {"jump (hold: higher)", false, 0, false},
    {"爵 譚 殺 欲 望 感 ぽ", false, 0, false},
    {"妖刀『ランレンジャ』が目を覚ました！", true, LIGHT_RED, false},
    {"爵 譚 殺 欲 望 感 ぽ", false, 0, false},
};
constexpr int CLOSE_UPS_ON_DARK = 3;

constexpr int PANEL_WIDTH = 300;
constexpr int CLOSE_UP_WIDTH = 200;
constexpr int MAGNIFY = 3;
constexpr int GAP = 8;
constexpr int LABEL_HEIGHT = 18;

void Composite(Image& img, int x, int y, uint32_t colour, int alpha) {
    if (!img.Inside(x, y) || alpha == 0) return;
    img.Set(x, y, Mix(img.Get(x, y), colour, alpha / 255.0));
}

// Draws text with its top-left corner at (x, y) as the kit does: one-bit glyphs keep exactly
// the colour, anti-aliased ones are blended by their coverage.
// How a candidate's text is drawn: one-bit, anti-aliased, or anti-aliased with its coverage
// doubled and capped.
enum class Shade { ONE_BIT, ANTI_ALIASED, DOUBLED };

Shade ShadeOf(const Candidate& c) {
    if (!c.antiAliased) return Shade::ONE_BIT;
    return c.doubled ? Shade::DOUBLED : Shade::ANTI_ALIASED;
}

void Draw(Image& img, TTF_Font* font, Shade shade, int x, int y, const char* text,
          uint32_t colour) {
    const SDL_Color fg{Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255};
    SDL_Surface* surface = shade != Shade::ONE_BIT ? TTF_RenderUTF8_Blended(font, text, fg)
                                                   : TTF_RenderUTF8_Solid(font, text, fg);
    if (surface == nullptr) return;
    SDL_LockSurface(surface);
    for (int row = 0; row < surface->h; ++row) {
        const auto* line = static_cast<const Uint8*>(surface->pixels) + row * surface->pitch;
        for (int col = 0; col < surface->w; ++col) {
            if (shade != Shade::ONE_BIT) {
                const int a = int(reinterpret_cast<const Uint32*>(line)[col] >> 24);
                const int doubled = a >= 128 ? 255 : 2 * a;
                Composite(img, x + col, y + row, colour, shade == Shade::DOUBLED ? doubled : a);
            } else if (line[col] != 0) {
                img.Set(x + col, y + row, colour);
            }
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

void DrawGameLine(Image& img, TTF_Font* font, Shade shade, int x, int y, const Line& line,
                  uint32_t plain) {
    if (!line.outlined) {
        Draw(img, font, shade, x, y, line.text, plain);
        return;
    }
    static const int dx[4] = {-1, 0, 1, 0};
    static const int dy[4] = {0, -1, 0, 1};
    for (int k = 0; k < 4; ++k) Draw(img, font, shade, x + dx[k], y + dy[k], line.text, 0);
    Draw(img, font, shade, x, y, line.text, line.colour);
}

TTF_Font* Open(const Candidate& c, int size) {
    TTF_Font* font = TTF_OpenFont(c.file, size);
    if (font != nullptr) TTF_SetFontHinting(font, c.hinting);
    return font;
}

int LinePitch(const Candidate& c, bool large) {
    if (c.size < 10) return 11;
    return large ? 15 : 13;
}

int PanelHeight(const Candidate& c) {
    int h = 4;
    for (const Line& line : lines) h += LinePitch(c, line.large);
    return h;
}

int CloseUpHeight(const Candidate& c) {
    return 2 + (LinePitch(c, false) + 1) * int(std::size(closeUps));
}

int RowHeight(const Candidate& c) {
    return LABEL_HEIGHT + std::max(PanelHeight(c), CloseUpHeight(c) * MAGNIFY) + GAP;
}

// One candidate's row: its label, both 1x panels, and the close-ups at 3x.
void DrawCandidate(Image& out, int top, const Candidate& c, TTF_Font* label) {
    Draw(out, label, Shade::ANTI_ALIASED, GAP, top + 2, c.label, WHITE);
    TTF_Font* normal = Open(c, c.size);
    // The help picture's larger lines; the pixel faces stay on their grid.
    TTF_Font* large = Open(c, c.size < 10 ? c.size : 12);
    const int y0 = top + LABEL_HEIGHT;
    if (normal == nullptr || large == nullptr) {
        Draw(out, label, Shade::ANTI_ALIASED, GAP, y0, "(not installed)", LIGHT_RED);
        if (normal != nullptr) TTF_CloseFont(normal);
        if (large != nullptr) TTF_CloseFont(large);
        return;
    }
    const int height = PanelHeight(c);
    const uint32_t backgrounds[2] = {DARK, LIGHT};
    const uint32_t plain[2] = {WHITE, BLACK};
    for (int side = 0; side < 2; ++side) {
        const int x0 = GAP + side * PANEL_WIDTH;
        FillRect(out, x0, y0, PANEL_WIDTH, height, backgrounds[side]);
        int y = y0 + 2;
        for (const Line& line : lines) {
            DrawGameLine(out, line.large ? large : normal, ShadeOf(c), x0 + 4, y, line,
                         plain[side]);
            y += LinePitch(c, line.large);
        }
    }
    const int pitch = LinePitch(c, false) + 1;
    Image strip(CLOSE_UP_WIDTH, CloseUpHeight(c), DARK);
    FillRect(strip, 0, 2 + pitch * CLOSE_UPS_ON_DARK, CLOSE_UP_WIDTH, strip.height, LIGHT);
    for (int i = 0; i < int(std::size(closeUps)); ++i) {
        const bool dark = i < CLOSE_UPS_ON_DARK;
        DrawGameLine(strip, normal, ShadeOf(c), 3, 2 + pitch * i, closeUps[i],
                     dark ? WHITE : BLACK);
    }
    BlitScaled(out, strip, GAP + 2 * PANEL_WIDTH + GAP, y0, MAGNIFY, false);
    TTF_CloseFont(normal);
    TTF_CloseFont(large);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_candidates OUTPUT.png\n");
        return 2;
    }
    int height = GAP;
    for (const Candidate& c : candidates) height += RowHeight(c);
    Image out(GAP * 3 + 2 * PANEL_WIDTH + CLOSE_UP_WIDTH * MAGNIFY, height, 0x303038);
    int top = GAP;
    for (const Candidate& c : candidates) {
        // FreeType reads its settings when the font engine starts: one start per candidate.
        setenv(
            "FREETYPE_PROPERTIES",
            c.fullHinting ? "truetype:interpreter-version=35" : "truetype:interpreter-version=40",
            1);
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "font_candidates: %s\n", TTF_GetError());
            return 1;
        }
        TTF_Font* label = TTF_OpenFont(LABEL_FONT, 12);
        if (label == nullptr) {
            std::fprintf(stderr, "font_candidates: no label font %s\n", LABEL_FONT);
            return 1;
        }
        DrawCandidate(out, top, c, label);
        top += RowHeight(c);
        TTF_CloseFont(label);
        TTF_Quit();
    }
    if (!WritePng(argv[1], out)) {
        std::fprintf(stderr, "font_candidates: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
