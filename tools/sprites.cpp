// Painting the sprite sheet. Grids come from the text source; swords, puffs, bullets, the fuse
// countdown, the two cannons and the boss are drawn from shapes, so their many frames stay
// consistent (a sword at any angle, a cloud at any size).
#include "tools/sprites.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "tools/sheet_layout.h"

namespace {

constexpr double PI = 3.141592653589793;

// The palette that every drawing step reads through P and PaletteColour. ReadGrids fills it from
// the source's palette block and MakeSpriteSheet clears it first, so a lookup made before a source
// has been read gets PaletteColour's fallback.
std::map<char, uint32_t> palette;

// One hand-drawn image from the source. set indexes sheetSets and index is the image within that
// set. Once ReadGrids has closed the grid, rows holds exactly h strings of w palette characters.
struct Grid {
    int set = 0, index = 0;
    bool outlined = true;
    std::vector<std::string> rows;
};

// Prints the place and the problem and returns false, so a parser can report and give up in a
// single `return Fail(...)`.
bool Fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "make_data: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// Only these five sets can be named in the source; the other sets are painted in code. Any other
// name gives -1, which ReadGrids rejects on a "sprite" line.
int SetByName(const std::string& name) {
    static const std::map<std::string, int> names = {{"player", SET_PLAYER},
                                                     {"tiles", SET_TILES},
                                                     {"objects", SET_OBJECTS},
                                                     {"debris", SET_DEBRIS},
                                                     {"pip", SET_LIFE_PIP}};
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

// Works as a line-driven state machine. While a grid is open, every line is one of its rows, so
// blank or '#' lines are not allowed inside a grid. Otherwise a line belongs to a palette block up
// to "end", is a "sprite" header that opens a grid, or is a "copy". Rows are checked against the
// palette as they are read, so the palette must come before any grid that uses its characters.
bool ReadGrids(const std::string& path, std::vector<Grid>& grids) {
    std::ifstream file(path);
    if (!file) return Fail(path, "cannot open");
    std::string line;
    int lineNo = 0;
    bool inPalette = false;
    Grid* open = nullptr;
    while (std::getline(file, line)) {
        ++lineNo;
        std::string where = path + ":" + std::to_string(lineNo);
        if (open) {
            const SheetSet& s = sheetSets[open->set];
            // Each row must be exactly the set's width, e.g. 16 characters for a player image.
            if (int(line.size()) != s.w) return Fail(where, "grid row of the wrong width");
            for (char c : line)
                if (!palette.count(c))
                    return Fail(where, std::string("colour not in palette: ") + c);
            open->rows.push_back(line);
            // The grid closes by itself after h rows; no end marker follows it.
            if (int(open->rows.size()) == s.h) open = nullptr;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (inPalette) {
            if (word == "end") {
                inPalette = false;
                continue;
            }
            int r, g, b;
            // A palette line is one character followed by red, green and blue as integers.
            if (word.size() != 1 || !(in >> r >> g >> b)) return Fail(where, "bad palette line");
            palette[word[0]] = Rgb(r, g, b);
        } else if (word == "palette") {
            inPalette = true;
        } else if (word == "sprite") {
            // The word after the index is optional. Only "bare" turns the outline off; a missing
            // word leaves extra empty, so the image is outlined.
            std::string setName, extra;
            Grid g;
            in >> setName >> g.index >> extra;
            g.set = SetByName(setName);
            if (g.set < 0 || g.index < 0 || g.index >= sheetSets[g.set].count)
                return Fail(where, "no such sprite");
            g.outlined = extra != "bare";
            grids.push_back(g);
            // The pointer into grids stays valid because nothing is added to the vector until this
            // grid has all its rows: every line in between is taken by the branch at the top of
            // the loop.
            open = &grids.back();
        } else if (word == "copy") {
            // Read as "copy SET RANGE WORD DEST WORD" followed by pairs of single characters. The
            // two words are read but not checked, and a pair with a part longer than one character
            // is dropped.
            std::string setName, range, to, swapWord, from, into;
            int dest;
            in >> setName >> range >> to >> dest >> swapWord;
            int set = SetByName(setName);
            int first = std::atoi(range.c_str());
            size_t dash = range.find('-');
            // A range without a dash is a single image: "3" gives first = last = 3.
            int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
            std::map<char, char> swap;
            while (in >> from >> into)
                if (from.size() == 1 && into.size() == 1) swap[from[0]] = into[0];
            std::vector<Grid> copies;
            // Only grids read before this line are copied, so a copy must follow its sources in
            // the file. The copies are collected first and appended afterwards, so the loop never
            // walks the grids it adds.
            for (const Grid& g : grids)
                if (g.set == set && g.index >= first && g.index <= last) {
                    Grid c = g;
                    // Images keep their offsets from first: copying 7-15 to 27 puts image 9 at 29.
                    c.index = dest + g.index - first;
                    // Each character is looked up once against the original, so the pairs "a b"
                    // and "b a" exchange the two colours instead of turning both into one.
                    for (auto& row : c.rows)
                        for (char& ch : row)
                            if (swap.count(ch)) ch = swap[ch];
                    copies.push_back(c);
                }
            grids.insert(grids.end(), copies.begin(), copies.end());
        } else {
            return Fail(where, "unexpected " + word);
        }
    }
    // A file that ends in the middle of a grid is an error even though every row read was valid.
    if (open) return Fail(path, "grid cut short at the end");
    return true;
}

// Short name used by the painters; an unknown character gives PaletteColour's fallback colour.
uint32_t P(char c) {
    return PaletteColour(c);
}

// ---- Swords -------------------------------------------------------------------------------

struct SwordLook {
    // One colour for each region that DrawSword classifies; length and width are in pixels.
    uint32_t edge, blade, guard, gem, grip;
    double length;  // pommel to tip, pixels
    double width;   // blade half-width
};

// A sword centred on the image, its tip pointing at `degrees` (0 right, 90 down). Each pixel
// is classified by its place along and across the sword's axis.
Image DrawSword(int size, double degrees, const SwordLook& look, bool ghost) {
    Image img(size, size);
    double a = degrees * PI / 180.0, ux = std::cos(a), uy = std::sin(a);
    // half is the distance from the centre to either end, and the guard sits 30% of the length
    // from the pommel. For example, length 14.5 gives half 7.25 and guardAt -2.9.
    double c = size / 2.0, half = look.length / 2.0;
    double guardAt = -half + look.length * 0.3;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Each pixel is sampled at its centre and rotated into u (along the axis toward the
            // tip) and v (across it), so one set of tests draws the sword at any angle.
            double px = x + 0.5 - c, py = y + 0.5 - c;
            double u = px * ux + py * uy, v = -px * uy + py * ux;
            double av = std::fabs(v);
            uint32_t col = KEY_COLOUR;
            // The regions are tested in order and the first match wins: blade, point, crossguard
            // with the gem at its middle, thin grip, then a round pommel 1 pixel in from the back
            // end.
            if (u > guardAt && u < half - 1.0 && av < look.width) {
                col = v < 0 ? look.edge : look.blade;  // the lit edge and the flat
            } else if (u >= half - 1.0 && u < half + 0.6 && av < look.width * (half + 0.6 - u)) {
                col = look.edge;  // the point
            } else if (std::fabs(u - guardAt) < 0.9 && av < look.width * 3.2) {
                col = av < 1.0 ? look.gem : look.guard;
            } else if (u > -half + 1.5 && u <= guardAt && av < 0.8) {
                col = look.grip;
            } else if (std::hypot(u + half - 1.0, v) < 1.3) {
                col = look.guard;
            }
            img.Set(x, y, col);
        }
    // The ghost colour is chosen by comparing gems. The plain sword's gem is P('R'), so its ghosts
    // use P('C'); the awakened sword's ghosts use P('M'). Ghosts skip the outline.
    if (ghost) {
        // After-images are a single pale silhouette: the alpha trail reads as a streak.
        for (auto& p : img.pixels)
            if (p != KEY_COLOUR) p = look.gem == P('R') ? P('C') : P('M');
        return img;
    }
    Outline(img, P('k'));
    return img;
}

void PaintSwords(Image& sheet) {
    const SheetSet& plain = sheetSets[SET_SWORD];
    const SwordLook plainLook{P('w'), P('G'), P('P'), P('R'), P('n'), 14.5, 1.05};
    // Rest points down over the head; the wind-up is raised behind; 1-4 sweep down in front.
    const struct {
        int frame;
        double degrees;
    } plainFrames[] = {{1, -60}, {2, -15}, {3, 25}, {4, 60}, {5, 90}, {6, -125}};
    // Each frame except 6 also gets a ghost at frame + 10. The painted images are therefore 1-6
    // and 11-15, which is exactly the set's drawn list.
    for (const auto& f : plainFrames) {
        Blit(sheet, DrawSword(16, f.degrees, plainLook, false), SpriteX(plain, f.frame),
             SpriteY(plain, f.frame));
        if (f.frame <= 5)
            Blit(sheet, DrawSword(16, f.degrees, plainLook, true), SpriteX(plain, f.frame + 10),
                 SpriteY(plain, f.frame + 10));
    }
    const SheetSet& woke = sheetSets[SET_SWORD_AWAKENED];
    const SwordLook wokeLook{P('M'), P('m'), P('v'), P('y'), P('r'), 28.0, 1.9};
    // 0 rests pointing up and is spun about its middle; 3-4 and 5-6 are the two swing styles.
    const struct {
        int frame;
        double degrees;
    } wokeFrames[] = {{0, -90}, {2, -130}, {3, -35}, {4, 40}, {5, 50}, {6, -40}};
    // Here every frame gets a ghost at frame + 10, so 0, 2-6, 10 and 12-16 are painted, matching
    // the drawn list. Frame 12, for example, lands at x = 0 + 2*32 = 64, y = 448 + 32 = 480.
    for (const auto& f : wokeFrames) {
        Blit(sheet, DrawSword(32, f.degrees, wokeLook, false), SpriteX(woke, f.frame),
             SpriteY(woke, f.frame));
        Blit(sheet, DrawSword(32, f.degrees, wokeLook, true), SpriteX(woke, f.frame + 10),
             SpriteY(woke, f.frame + 10));
    }
}

// ---- Puffs, bullets, fuse -------------------------------------------------------------------

void PaintPuffs(Image& sheet) {
    const SheetSet& s = sheetSets[SET_PUFF];
    // Five frames: a cloud that swells, then thins out (an even screen of holes) as it fades.
    const double radius[5] = {5.0, 8.0, 10.5, 12.0, 13.0};
    // Image 5 of the six-image set is left unpainted; the game draws only 0-4.
    for (int f = 0; f < 5; ++f) {
        Image img(32, 32);
        double r = radius[f];
        const double lobes[4][2] = {{-0.45, 0.15}, {0.45, 0.2}, {0.0, -0.4}, {0.05, 0.35}};
        uint32_t light = f < 3 ? P('w') : P('G'), mid = f < 3 ? P('G') : P('g');
        // The mid-tone lobes go down first at 0.62 r. Lighter lobes follow at 0.5 r, shifted 0.7
        // pixels up and left, which leaves a shaded rim at the lower right. At frame 4 (r 13), a
        // mid lobe has radius 8.06.
        for (const auto& l : lobes) FillCircle(img, 16 + l[0] * r, 16 + l[1] * r, r * 0.62, mid);
        for (const auto& l : lobes)
            FillCircle(img, 15.3 + l[0] * r, 15.3 + l[1] * r, r * 0.5, light);
        // Only the first three frames are outlined; the two fading frames also switch to the
        // darker colour pair.
        if (f < 3) Outline(img, P('g'));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Holes are cut after the outline, so the outline thins out too. Frame 3 removes
                // every other pixel in a checkerboard; frame 4 keeps only the pixels where x and y
                // are both even, one in four.
                bool hole = f == 3 ? (x + y) % 2 == 1 : f == 4 ? (x % 2 || y % 2) : false;
                if (hole) img.Set(x, y, KEY_COLOUR);
            }
        Blit(sheet, img, SpriteX(s, f), SpriteY(s, f));
    }
}

void PaintBullets(Image& sheet) {
    const SheetSet& s = sheetSets[SET_BULLET];
    for (int f = 0; f < 4; ++f) {
        Image img(32, 32);
        // Eight flame tongues around a hot core, turning a little each frame.
        for (int k = 0; k < 8; ++k) {
            // Each frame turns the ring by half a tongue spacing (22.5 degrees), and the
            // long/short pattern flips with f. A fifth frame would therefore equal the first, and
            // the four frames loop without a jump.
            double a = (k + f * 0.5) * PI / 4.0;
            double len = (k + f) % 2 ? 9.0 : 7.0;
            // Tongue centres sit at 0.55 of their length from the middle, 4.95 or 3.85 pixels. The
            // core circles drawn next cover the centres, so only the outer parts of the tongues
            // show.
            FillCircle(img, 16 + std::cos(a) * len * 0.55, 16 + std::sin(a) * len * 0.55, 3.2,
                       P('R'));
        }
        FillCircle(img, 16, 16, 6.2, P('o'));
        FillCircle(img, 16, 16, 4.2, P('y'));
        FillCircle(img, 15.5, 15.5, 2.2, P('Y'));
        Outline(img, P('r'));
        Blit(sheet, img, SpriteX(s, f), SpriteY(s, f));
    }
}

// 3x5 digits, scaled up, for the fuse countdown.
const char* const digitRows[4][5] = {{"###", "#.#", "#.#", "#.#", "###"},
                                     {".#.", "##.", ".#.", ".#.", "###"},
                                     {"###", "..#", "###", "#..", "###"},
                                     {"###", "..#", ".##", "..#", "###"}};

void PaintFuse(Image& sheet) {
    const SheetSet& s = sheetSets[SET_FUSE];
    // A speech-bubble badge counting down 3, 2, 1 above a lit bomb; more red as it nears 0.
    const char ring[4] = {'R', 'R', 'o', 'y'};
    // Frame f uses ring colour ring[f] and glyph digitRows[f]. Frame 0 is painted even though the
    // game draws only 1-3.
    for (int f = 0; f < 4; ++f) {
        Image img(32, 32);
        FillCircle(img, 16, 14, 11.5, P(ring[f]));
        FillCircle(img, 16, 14, 9.5, P('w'));
        // The bubble's tail is five one-pixel rows below the badge, narrowing from 4 pixels wide
        // to none and stepping left every second row.
        for (int t = 0; t < 5; ++t) FillRect(img, 14 - t / 2, 25 + t, 4 - t, 1, P(ring[f]));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                if (digitRows[f][y][x] == '#') FillRect(img, 13 + 2 * x, 9 + 2 * y, 2, 2, P('k'));
        Outline(img, P('k'));
        Blit(sheet, img, SpriteX(s, f), SpriteY(s, f));
    }
}

// ---- Cannons --------------------------------------------------------------------------------

// A cannon on a carriage, facing left, its wheels on the image's bottom edge and its muzzle
// opening at (14, 96) where the game fires from.
Image DrawCannon(bool big, int state) {
    Image img(128, 128);
    // The trap and the big cannon share one shape and differ only in these four shades and the
    // decoration further down.
    uint32_t dark = big ? P('n') : P('k'), body = big ? P('b') : P('K'),
             lit = big ? P('B') : P('g'), shine = big ? P('t') : P('G');
    // Carriage and wheels.
    FillRect(img, 44, 100, 66, 16, P('n'));
    FillRect(img, 44, 100, 66, 3, P('b'));
    // The wheels have radius 13.5 around y 114, so they reach the bottom row of the 128-pixel
    // image. Carriage and wheels are drawn before the barrel so that it covers their tops.
    for (int wx : {58, 96}) {
        FillCircle(img, wx, 114, 13.5, P('k'));
        FillCircle(img, wx, 114, 11.0, P('b'));
        FillCircle(img, wx, 114, 4.0, P('n'));
        for (int k = 0; k < 8; ++k) {
            double a = k * PI / 4;
            DrawLine(img, wx, 114, wx + int(std::lround(std::cos(a) * 10)),
                     114 + int(std::lround(std::sin(a) * 10)), P('n'));
        }
    }
    // Barrel: a tapering cylinder from the breech at the right to the muzzle at the left.
    int r0 = big ? 17 : 14;
    for (int x = 14; x < 112; ++x) {
        // The radius tapers toward the muzzle, always around y 96. At x = 14 it is 14 - 98*0.05 =
        // 9.1 for the trap and 17 - 98*0.06 = 11.12 for the big cannon.
        double r = r0 - (112 - x) * (big ? 0.06 : 0.05);
        for (int y = int(96 - r); y <= int(96 + r); ++y) {
            double t = (y - (96 - r)) / (2 * r);
            // Each column is shaded by its place across the barrel: the top fifth gets shine, lit
            // runs to 45%, body to 85%, and dark fills the bottom, so the barrel reads as a
            // cylinder lit from above.
            uint32_t c = t < 0.2 ? shine : t < 0.45 ? lit : t < 0.85 ? body : dark;
            img.Set(x, y, c);
        }
    }
    FillCircle(img, 110, 96, r0 + 1.5, body);
    FillCircle(img, 108, 92, r0 * 0.45, lit);
    // Reinforcing bands and the muzzle ring.
    for (int bx : {34, 62, 90}) FillRect(img, bx, 96 - r0 - 1, 4, 2 * r0 + 3, dark);
    FillRect(img, 10, 96 - r0 + 1, 8, 2 * r0 - 1, dark);
    FillRect(img, 11, 96 - r0 + 3, 5, 2 * r0 - 5, lit);
    FillEllipse(img, 12, 96, 3.0, r0 * 0.55, P('k'));
    if (!big) {
        // The trap: a grinning face on the breech; asleep its eyes are shut, awake they glow.
        FillRect(img, 96, 82, 5, state ? 4 : 1, state ? P('R') : P('k'));
        FillRect(img, 106, 82, 5, state ? 4 : 1, state ? P('R') : P('k'));
        for (int tx = 94; tx < 114; tx += 4) {
            FillRect(img, tx, 100, 3, 3, P('w'));
            FillRect(img, tx, 103, 3, 1, P('k'));
        }
        if (state) {
            FillEllipse(img, 8, 96, 5.0, 9.0, P('o'));
            FillEllipse(img, 7, 96, 3.0, 6.0, P('y'));
            FillRect(img, 92, 76, 24, 2, P('R'));
        } else {
            // Z-shapes of sleep above the breech.
            for (int z = 0; z < 2; ++z) {
                int zx = 100 + z * 10, zy = 60 - z * 12, n = 5 + z;
                FillRect(img, zx, zy, n, 1, P('C'));
                DrawLine(img, zx + n - 1, zy, zx, zy + n - 1, P('C'));
                FillRect(img, zx, zy + n - 1, n, 1, P('C'));
            }
        }
    } else {
        // A proud crest on the bronze breech.
        FillCircle(img, 104, 96, 6.0, P('y'));
        FillCircle(img, 104, 96, 3.5, P('R'));
        if (state) {
            // Breaking up: cracks across the barrel, chunks knocked out, smoke above.
            const int cracks[][4] = {{30, 82, 44, 110}, {44, 110, 50, 100}, {70, 80, 64, 96},
                                     {64, 96, 76, 112}, {92, 78, 100, 98},  {100, 98, 96, 114}};
            for (const auto& c : cracks) DrawLine(img, c[0], c[1], c[2], c[3], P('k'));
            // The chunks are cut back to the key colour before the final outline, so the holes get
            // outlined edges like the rest of the cannon.
            FillCircle(img, 52, 80, 6.0, KEY_COLOUR);
            FillCircle(img, 84, 113, 5.0, KEY_COLOUR);
            FillCircle(img, 20, 110, 4.0, KEY_COLOUR);
            for (int k = 0; k < 5; ++k)
                FillCircle(img, 30 + k * 18, 66 - (k % 2) * 8, 7 + k % 3, k % 2 ? P('g') : P('G'));
            FillCircle(img, 60, 90, 4.0, P('o'));
            FillCircle(img, 88, 88, 3.0, P('y'));
        }
    }
    Outline(img, P('k'));
    return img;
}

// ---- Boss -----------------------------------------------------------------------------------

// The count of the forest: a giant crowned pomuri (form 1), then burst open into a dark,
// spiked husk with a burning eye (form 2). The flash images are the same shapes, blanched.
Image DrawBoss(int form, bool flash) {
    // form 0 draws the crowned body and any other value draws the husk. MakeSpriteSheet passes m /
    // 2 and m % 2, so images 0 and 1 are the first form, plain then flashed, and images 2 and 3
    // are the second.
    Image img(64, 64);
    if (form == 0) {
        // Sixteen bumps around the rim are drawn first, so the body covers their inner halves and
        // leaves a scalloped edge.
        for (int k = 0; k < 16; ++k) {
            double a = k * PI / 8;
            FillCircle(img, 32 + std::cos(a) * 23, 36 + std::sin(a) * 21, 4.0, P('d'));
        }
        FillEllipse(img, 32, 36, 24, 22, P('e'));
        FillEllipse(img, 29, 32, 17, 15, P('E'));
        FillEllipse(img, 24, 26, 6, 4, P('l'));
        for (int ex : {23, 41}) {
            FillEllipse(img, ex, 38, 4.5, 5.5, P('w'));
            FillEllipse(img, ex + 1, 39, 2.2, 3.2, P('k'));
        }
        FillRect(img, 26, 49, 12, 2, P('k'));
        FillRect(img, 24, 48, 2, 2, P('k'));
        FillRect(img, 38, 48, 2, 2, P('k'));
        // Crown with three chestnut jewels.
        FillRect(img, 19, 8, 26, 9, P('y'));
        for (int cx : {19, 29, 39}) FillRect(img, cx, 3, 6, 6, P('y'));
        FillRect(img, 19, 15, 26, 2, P('o'));
        for (int cx : {22, 32, 42}) FillCircle(img, cx, 11.5, 2.2, P('b'));
        // Moustache of a count.
        FillEllipse(img, 27, 45, 5, 1.6, P('n'));
        FillEllipse(img, 37, 45, 5, 1.6, P('n'));
    } else {
        for (int k = 0; k < 12; ++k) {
            double a = k * PI / 6 + 0.26;
            // Each of the twelve spikes is a row of nine circles, 21 to 29 pixels out, shrinking
            // from 3.2 to 0.4 pixels so the spike tapers.
            for (int t = 0; t < 9; ++t) {
                double r = 21 + t, w = 3.2 - t * 0.35;
                FillCircle(img, 32 + std::cos(a) * r, 32 + std::sin(a) * r, w, P('v'));
            }
        }
        FillCircle(img, 32, 32, 22, P('v'));
        FillCircle(img, 32, 32, 19, P('p'));
        FillCircle(img, 29, 29, 11, P('P'));
        FillCircle(img, 32, 33, 10.5, P('k'));
        FillCircle(img, 32, 33, 8.0, P('R'));
        FillCircle(img, 32, 33, 5.0, P('o'));
        FillCircle(img, 32, 33, 2.5, P('y'));
        for (int k = 0; k < 5; ++k) FillRect(img, 22 + k * 4, 47, 2, 4, P('w'));
        FillRect(img, 21, 46, 22, 1, P('k'));
    }
    Outline(img, P('k'));
    // The blend runs after the outline, so the outline blanches too. Key pixels are skipped, so
    // the shape stays cut out.
    if (flash)
        for (auto& p : img.pixels)
            if (p != KEY_COLOUR) p = Mix(p, P('w'), 0.72);
    return img;
}

}  // namespace

uint32_t PaletteColour(char c) {
    auto it = palette.find(c);
    // A character with no palette entry, or any lookup before a source is read, gives Rgb(255, 0,
    // 255).
    return it == palette.end() ? Rgb(255, 0, 255) : it->second;
}

Image SheetSprite(const Image& sheet, int set, int m) {
    const SheetSet& s = sheetSets[set];
    // Cuts with the same SpriteX/SpriteY placement the painters used, so it returns exactly what
    // was blitted for that image.
    return Crop(sheet, SpriteX(s, m), SpriteY(s, m), s.w, s.h);
}

bool MakeSpriteSheet(const std::string& sourcePath, Image& sheet) {
    std::vector<Grid> grids;
    // Cleared first so a second call does not keep colours from an earlier source.
    palette.clear();
    if (!ReadGrids(sourcePath, grids)) return false;
    // '.' must map to the key colour so that empty grid cells come out transparent in the sheet.
    if (!palette.count('.') || palette['.'] != KEY_COLOUR)
        return Fail(sourcePath, "'.' must be the key colour");
    sheet = Image(SHEET_WIDTH, SHEET_HEIGHT);
    // Hand-drawn grids go down first. The painted sets follow and would overwrite any grid placed
    // at the same spot.
    for (const Grid& g : grids) {
        const SheetSet& s = sheetSets[g.set];
        Image img(s.w, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) img.Set(x, y, palette[g.rows[y][x]]);
        if (g.outlined) Outline(img, P('k'));
        Blit(sheet, img, SpriteX(s, g.index), SpriteY(s, g.index), false);
    }
    PaintSwords(sheet);
    PaintPuffs(sheet);
    PaintBullets(sheet);
    PaintFuse(sheet);
    const SheetSet& trap = sheetSets[SET_TRAP_CANNON];
    const SheetSet& big = sheetSets[SET_BIG_CANNON];
    // Image 0 of each cannon set is the calm state; image 1 is the awake trap or the breaking big
    // cannon.
    for (int m = 0; m < 2; ++m) {
        Blit(sheet, DrawCannon(false, m), SpriteX(trap, m), SpriteY(trap, m));
        Blit(sheet, DrawCannon(true, m), SpriteX(big, m), SpriteY(big, m));
    }
    const SheetSet& boss = sheetSets[SET_BOSS];
    for (int m = 0; m < 4; ++m)
        Blit(sheet, DrawBoss(m / 2, m % 2), SpriteX(boss, m), SpriteY(boss, m));
    return true;
}

Image MakeGlowImage() {
    // Drawn additively and scaled by the game: black adds nothing, so the spark needs no key.
    Image img(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // d is the distance from the centre in units of the 32-pixel radius.
            double dx = x + 0.5 - 32, dy = y + 0.5 - 32, d = std::hypot(dx, dy) / 32.0;
            double core = std::exp(-d * d * 9.0), halo = std::exp(-d * d * 3.2) * 0.55;
            // The star term is strong only near the axes, where |dx*dy| is small, which gives a
            // four-pointed cross that fades with d. On a diagonal at d 0.5 it is near zero.
            double star = std::exp(-std::fabs(dx * dy) / 6.0) * std::max(0.0, 1.0 - d) * 0.5;
            double v = std::min(1.0, core + halo + star);
            // Everything outside the circle is cut to black, so the square's corners add nothing.
            if (d >= 1.0) v = 0.0;
            // Blue follows v^1.3, which falls faster than red and green, so faint edges are warmer
            // than the centre. Full strength gives (255, 240, 200). The pixel at (48, 32), with d
            // ≈ 0.52, sums to v ≈ 0.39.
            img.Set(x, y, Rgb(int(255 * v), int(240 * v), int(200 * std::pow(v, 1.3))));
        }
    return img;
}
