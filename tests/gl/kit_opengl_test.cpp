// The kit's draws on SDL's OpenGL renderer, the one a desktop player gets, against the software
// renderer every other test draws with: the same scene drawn both ways, read back from the back
// buffer and compared cell by cell. Needs an X display with OpenGL (scripts/xvfb-run-test.sh
// starts Xvfb, where Mesa's llvmpipe answers).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actors/actor.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/flow/game_driver.h"
#include "tests/support/headless_start.h"
#include "tests/support/test_files.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;
constexpr uint32_t KEY = 0x476C6C;  // (71, 108, 108), the game's key colour
using Frame = std::vector<uint32_t>;

// Both renderers draw through the real kit under its seam; only the video and render drivers
// differ. The hints override the seam's environment and go with SDL_Quit.
bool StartKit(bool opengl, const char* directory) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, opengl ? "x11" : "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, opengl ? "opengl" : "software",
                            SDL_HINT_OVERRIDE);
    return StartHeadlessKit(W, H, directory);
}

// The name of the renderer of the kit's window ("opengl", "software"); SDL numbers windows
// from 1 after each start.
std::string RendererName() {
    for (Uint32 id = 1; id <= 16; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        SDL_Renderer* renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
        SDL_RendererInfo info{};
        if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) return info.name;
    }
    return "none";
}

// With KIT_OPENGL_DUMP=prefix, a frame goes to prefix-name.ppm for a look at the differences.
void DumpFrame(const std::string& name, const Frame& frame) {
    const char* prefix = std::getenv("KIT_OPENGL_DUMP");
    if (prefix == nullptr) return;
    FILE* file = std::fopen((std::string(prefix) + "-" + name + ".ppm").c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6 %d %d 255\n", W, H);
    for (uint32_t p : frame) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

int Channel(uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

// A 24 x 16 picture of many colours with a key-coloured border and a key-coloured hole, so keyed
// and opaque draws, mirroring, cutting and turning all show.
uint32_t SheetPixel(int x, int y) {
    if (x == 0 || y == 0 || x == 23 || y == 15 || (x >= 10 && x < 13 && y >= 6 && y < 9)) {
        return KEY;
    }
    return static_cast<uint32_t>((x * 10 + 15) << 16 | (y * 15 + 10) << 8 | ((x * y * 7) & 0xFF));
}

// One cell of the comparison grid (64 x 48 each, 5 x 5 over the screen) and how far the two
// renderers may part in it.
enum class Match { EXACT, BLEND, TURNED };

struct Cell {
    const char* name;
    Match match;
    int maxGap = 0;      // for BLEND: the largest channel gap
    double angle = 0.0;  // for TURNED: the turn, scale and mirror drawn
    double scale = 1.0;
    int mirror = 0;
};

// Every draw in its own cell. EXACT, pixel for pixel: boxes, opaque and keyed copies, cuts,
// mirrors, quarter turns, whole-number scales, stretches, parts and drawable targets, all pure
// copies of texels on both renderers. BLEND, each channel within 2 steps: SDL's software
// blitter truncates its two products separately (as the software tests note), OpenGL rounds
// once; text, whose glyph edges carry their coverage in per-pixel alpha, within 3 (measured: 3,
// the software blitter's per-pixel alpha path rounding once more). TURNED, a free angle: the
// picture's colours name their texel, so each drawn pixel is checked against the point of the
// picture that the turn maps its centre to. OpenGL takes the nearest texel (within half a texel);
// SDL's software rotator lays its grid about half a texel off and truncates, landing up to 1.2
// texels away (measured: 1.17 at most), so the two differ in most pixels of a picture whose every
// texel differs from its neighbours. Both must show nothing but the sheet's own colours (no
// filtering) and cover the same pixels within 2% (the outline's rounding).
const Cell CELLS[] = {
    {"filled and outline boxes", Match::EXACT},
    {"opaque picture", Match::EXACT},
    {"keyed picture", Match::EXACT},
    {"cut part, keyed", Match::EXACT},
    {"mirrored, keyed", Match::EXACT},
    {"quarter turns, keyed", Match::EXACT},
    {"half turn, scale 2", Match::EXACT},
    {"stretched x2 x2", Match::EXACT},
    {"part of a picture, mirrored", Match::EXACT},
    {"drawable image as target", Match::EXACT},
    {"text in two colours", Match::BLEND, 3},
    {"alpha 128 box and picture", Match::BLEND, 2},
    {"alpha 77 keyed picture", Match::BLEND, 2},
    {"additive 200 box and picture", Match::BLEND, 2},
    {"additive 255 saturating", Match::BLEND, 2},
    {"keyed picture under alpha", Match::BLEND, 2},
    {"turned 0.7 rad", Match::TURNED, 0, 0.7, 1.0, 0},
    {"turned 2.5 rad, scale 1.5", Match::TURNED, 0, 2.5, 1.5, 0},
    {"turned -0.3 rad, mirrored", Match::TURNED, 0, -0.3, 1.0, 1},
    {"turned 4 rad, scale 1.5, mirrored", Match::TURNED, 0, 4.0, 1.5, 1},
    {"unturned, scale 2.5", Match::TURNED, 0, 0.0, 2.5, 0},
};
constexpr int CELL_COUNT = sizeof CELLS / sizeof CELLS[0];
constexpr double OPENGL_TEXEL_REACH = 0.5 + 1e-9;
constexpr double SOFTWARE_TEXEL_REACH = 1.2;

// The sheet's texel a colour comes from: red and green count its column and row.
bool TexelOf(uint32_t colour, int* column, int* row) {
    const int r = Channel(colour, 16) - 15;
    const int g = Channel(colour, 8) - 10;
    if (r < 0 || g < 0 || r % 10 != 0 || g % 15 != 0) return false;
    *column = r / 10;
    *row = g / 15;
    return *column < 24 && *row < 16 && SheetPixel(*column, *row) == colour;
}

// How far (in texels, the larger of the two axes) the texel shown at pixel (x, y) lies from the
// point of the sheet that a turn by `cell` about the centre of its cell maps the pixel's centre
// to; -1 for a pixel that shows no texel of the sheet.
double TexelDistance(const Cell& cell, int cellX, int cellY, int x, int y, uint32_t colour) {
    int column;
    int row;
    if (!TexelOf(colour, &column, &row)) return -1.0;
    // The kit's destination: w x h, rounded, with its top-left at the centre less half of each.
    const int w = static_cast<int>(std::lround(24 * cell.scale));
    const int h = static_cast<int>(std::lround(16 * cell.scale));
    const double centreX = cellX + 32 - w / 2 + w / 2.0;
    const double centreY = cellY + 24 - h / 2 + h / 2.0;
    const double px = x + 0.5 - centreX;
    const double py = y + 0.5 - centreY;
    // Turn back (clockwise on screen is positive), then scale back to the sheet.
    const double ux = px * std::cos(cell.angle) + py * std::sin(cell.angle);
    const double uy = -px * std::sin(cell.angle) + py * std::cos(cell.angle);
    double u = (ux + w / 2.0) / cell.scale;
    const double v = (uy + h / 2.0) / cell.scale;
    if (cell.mirror) u = 24 - u;
    return std::max(std::fabs(column + 0.5 - u), std::fabs(row + 0.5 - v));
}

int ChannelGap(uint32_t a, uint32_t b) {
    int gap = 0;
    for (int shift : {16, 8, 0})
        gap = std::max(gap, std::abs(Channel(a, shift) - Channel(b, shift)));
    return gap;
}

void DrawCell(int index, int x, int y, int sheet, int part, int drawable) {
    SetBlendState(BLEND_NONE, 0);
    const int cx = x + 32;
    const int cy = y + 24;
    switch (index) {
        case 0:
            PutBox(x + 2, y + 2, x + 30, y + 20, MakeColorValue(200, 40, 90), 1);
            PutBox(x + 20, y + 10, x + 60, y + 44, MakeColorValue(30, 220, 140), 0);
            PutBox(x + 40, y + 4, x + 41, y + 5, MakeColorValue(255, 255, 255), 1);
            break;
        case 1: PutGraph(x + 3, y + 5, sheet, 0); break;
        case 2:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(90, 20, 20), 1);
            PutGraph(x + 5, y + 3, sheet, 1);
            break;
        case 3: PutGraph(x + 7, y + 9, part, 1); break;
        case 4: PutGraphMirrored(x + 2, y + 2, sheet, 1); break;
        case 5:
            PutGraphRotated(x + 16, y + 16, 1.0, M_PI / 2, sheet, 1, 0);
            PutGraphRotated(x + 44, y + 30, 1.0, 3 * M_PI / 2, sheet, 1, 0);
            break;
        case 6: PutGraphRotated(cx, cy, 2.0, M_PI, sheet, 1, 0); break;
        case 7: PutGraphStretched(x + 8, y + 8, x + 56, y + 40, sheet, 1); break;
        case 8: PutGraphPart(x + 4, y + 4, 5, 2, 14, 12, sheet, 1, 1); break;
        case 9: PutGraph(x + 6, y + 6, drawable, 0); break;
        case 10:
            PutText(x + 1, y + 2, "ぽむりこね", MakeColorValue(255, 255, 255), 0);
            PutText(x + 1, y + 20, "fps:40.0", MakeColorValue(255, 200, 0), 0);
            break;
        case 11:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(100, 200, 50), 1);
            SetBlendState(BLEND_ALPHA, 128);
            PutBox(x + 4, y + 4, x + 30, y + 40, MakeColorValue(200, 50, 10), 1);
            PutGraph(x + 34, y + 10, sheet, 0);
            break;
        case 12:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(10, 60, 250), 1);
            SetBlendState(BLEND_ALPHA, 77);
            PutGraph(x + 8, y + 8, sheet, 1);
            break;
        case 13:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(100, 20, 50), 1);
            SetBlendState(BLEND_ADD, 200);
            PutBox(x + 4, y + 4, x + 30, y + 40, MakeColorValue(90, 60, 10), 1);
            PutGraph(x + 34, y + 10, sheet, 1);
            break;
        case 14:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(200, 180, 50), 1);
            SetBlendState(BLEND_ADD, 255);
            PutBox(x + 4, y + 4, x + 60, y + 44, MakeColorValue(120, 100, 90), 1);
            break;
        case 15:
            PutBox(x, y, x + 64, y + 48, MakeColorValue(250, 250, 250), 1);
            SetBlendState(BLEND_ALPHA, 200);
            PutGraphRotated(cx, cy, 2.0, M_PI / 2, sheet, 1, 1);
            break;
        default: {
            const Cell& cell = CELLS[index];
            PutGraphRotated(cx, cy, cell.scale, cell.angle, sheet, 1, cell.mirror);
            break;
        }
    }
    SetBlendState(BLEND_NONE, 0);
}

// Draws every cell on a grey ground with the given renderer and reads the back buffer back.
Frame DrawScene(bool opengl, const std::string& directory, std::string* renderer) {
    Frame frame(W * H, 0);
    if (!StartKit(opengl, directory.c_str())) {
        ADD_FAILURE() << "the kit does not start on " << (opengl ? "OpenGL" : "software");
        return frame;
    }
    *renderer = RendererName();
    SetKeyColor(71, 108, 108);
    const int sheet = ReadGraphFile("sheet.bmp", 0);
    const int part = CutGraphPart(4, 3, 12, 9, sheet);
    SetDrawableCreateFlag(1);
    const int drawable = MakeDrawableGraph(40, 30, 0);
    SetDrawableCreateFlag(0);
    EXPECT_GE(sheet, 0);
    EXPECT_GE(part, 0);
    EXPECT_GE(drawable, 0);
    SelectDrawTarget(drawable);
    ClearDrawTarget();
    PutBox(2, 2, 38, 28, MakeColorValue(60, 70, 200), 1);
    PutGraph(10, 8, sheet, 1);
    SelectDrawTarget(DRAW_TARGET_BACK);
    ClearDrawTarget();
    PutBox(0, 0, W, H, MakeColorValue(128, 128, 128), 1);
    for (int i = 0; i < CELL_COUNT; ++i)
        DrawCell(i, (i % 5) * 64, (i / 5) * 48, sheet, part, drawable);
    EXPECT_TRUE(KitSeamReadBackBuffer(frame.data(), W, H));
    PresentBackBuffer();  // the present must leave the back buffer as it was
    Frame after(W * H, 0);
    EXPECT_TRUE(KitSeamReadBackBuffer(after.data(), W, H));
    EXPECT_EQ(after, frame) << "the present changed the back buffer";
    EndMediaSystem();
    return frame;
}

class KitOpenGlTest : public ::testing::Test {
   protected:
    void SetUp() override {
        directory = MakeScratchFolder("kit-opengl");
        WriteFileBytes(directory + "/sheet.bmp", BmpBytes(24, 16, SheetPixel));
    }
    void TearDown() override { RemoveFolder(directory); }
    std::string directory;
};

TEST_F(KitOpenGlTest, DrawsEachCellAsTheSoftwareRendererDoes) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/xvfb-run-test.sh)";
    std::string softwareName;
    std::string openglName;
    const Frame software = DrawScene(false, directory, &softwareName);
    const Frame opengl = DrawScene(true, directory, &openglName);
    ASSERT_EQ(openglName, "opengl");
    ASSERT_EQ(softwareName, "software");

    int totalDiffering = 0;
    // The grid's cells past the last draw hold the plain ground, the same on both.
    for (int i = 0; i < 25; ++i) {
        const Cell cell = i < CELL_COUNT ? CELLS[i] : Cell{"empty cell", Match::EXACT};
        const int x0 = (i % 5) * 64;
        const int y0 = (i / 5) * 48;
        int differing = 0;
        int gap = 0;
        int drawn[2] = {0, 0};  // pixels unlike the grey ground: software, OpenGL
        double reach[2] = {0.0, 0.0};
        int foreign[2] = {0, 0};  // drawn pixels that are no texel of the sheet nor its key
        for (int y = y0; y < y0 + 48; ++y) {
            for (int x = x0; x < x0 + 64; ++x) {
                const uint32_t pixel[2] = {software[y * W + x], opengl[y * W + x]};
                for (int k = 0; k < 2; ++k) {
                    if (pixel[k] != 0x808080) ++drawn[k];
                    if (cell.match == Match::TURNED) {
                        const double d = TexelDistance(cell, x0, y0, x, y, pixel[k]);
                        reach[k] = std::max(reach[k], d);
                        if (d < 0 && pixel[k] != 0x808080 && pixel[k] != KEY) ++foreign[k];
                    }
                }
                if (pixel[0] == pixel[1]) continue;
                ++differing;
                gap = std::max(gap, ChannelGap(pixel[0], pixel[1]));
            }
        }
        totalDiffering += differing;
        if (i < CELL_COUNT) {
            EXPECT_GT(drawn[0], 20) << cell.name << ": nothing drawn to compare";
        }
        switch (cell.match) {
            case Match::EXACT: EXPECT_EQ(differing, 0) << cell.name << ": gap " << gap; break;
            case Match::BLEND: EXPECT_LE(gap, cell.maxGap) << cell.name << ": " << differing; break;
            case Match::TURNED:
                EXPECT_LE(reach[1], OPENGL_TEXEL_REACH) << cell.name;
                EXPECT_LE(reach[0], SOFTWARE_TEXEL_REACH) << cell.name;
                EXPECT_LE(std::abs(drawn[0] - drawn[1]) * 50, drawn[0]) << cell.name;
                EXPECT_EQ(foreign[0], 0) << cell.name << ": software";
                EXPECT_EQ(foreign[1], 0) << cell.name << ": OpenGL, filtered?";
                break;
        }
        std::printf("%-32s %4d/%4d pixels drawn, %4d differ, largest gap %3d", cell.name, drawn[0],
                    drawn[1], differing, gap);
        if (cell.match == Match::TURNED) {
            std::printf(", texels within %.2f/%.2f", reach[0], reach[1]);
        }
        std::printf("\n");
    }
    DumpFrame("cells-software", software);
    DumpFrame("cells-opengl", opengl);
    std::printf("%d of %d pixels differ in all\n", totalDiffering, W * H);
}

}  // namespace

namespace {

// The game's own frames, from the splash into stage 1's play, drawn both ways: the whole data
// set through the real scene draws with the same seed and keys. Each kept frame comes with the
// places of the player, its sword and every glow, puff and bit of debris then.
struct GameFrame {
    Frame pixels;
    std::vector<std::pair<int, int>> sprites;
};

std::vector<std::pair<int, int>> SpritePlaces() {
    std::vector<std::pair<int, int>> places;
    auto add = [&places](const Actor& a) {
        places.emplace_back(static_cast<int>(a.x), static_cast<int>(a.y));
    };
    add(playerActor);
    add(swordActor);
    for (const ActorPool* pool : {&glowPool, &puffPool, &debrisPool}) {
        for (const Actor& a : pool->records) {
            if (a.inUse && a.alive) add(a);
        }
    }
    return places;
}

std::vector<GameFrame> PlayFrames(bool opengl) {
    std::vector<GameFrame> frames;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, opengl ? "x11" : "dummy", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, opengl ? "opengl" : "software",
                            SDL_HINT_OVERRIDE);
    if (!StartGameHeadless(GAME_DATA_DIR, 1)) {
        ADD_FAILURE() << "the game does not start on " << (opengl ? "OpenGL" : "software");
        return frames;
    }
    EXPECT_EQ(RendererName(), opengl ? "opengl" : "software");
    auto keep = [&frames] {
        frames.push_back({Frame(W * H), SpritePlaces()});
        EXPECT_TRUE(KitSeamReadBackBuffer(frames.back().pixels.data(), W, H));
    };
    StepFrame(NO_KEYS);
    keep();  // splash
    Tap(Key(KEY_X));
    keep();  // title
    Tap(Key(KEY_C));
    keep();  // help
    Tap(Key(KEY_C));
    Tap(Key(KEY_X));
    keep();  // intro
    StepFrame(Key(KEY_A));
    StepFrame(NO_KEYS);
    keep();  // play, fading in
    for (int i = 0; i < 22; ++i) StepFrame(Key(KEY_RIGHT));
    keep();  // walking
    for (int i = 0; i < 8; ++i) {
        StepFrame(i == 0 ? Key(KEY_Z) : NO_KEYS);
        keep();  // the swing, frame by frame
    }
    for (int i = 0; i < 40; ++i) StepFrame(i % 12 == 0 ? Key(KEY_Z) : Key(KEY_RIGHT));
    keep();
    StepFrame(Key(KEY_X));
    StepFrames(6, NO_KEYS);
    keep();  // in the air
    EndMediaSystem();
    return frames;
}

// Whether a colour within `gap` steps of `colour` is in the frame at (x, y) or next to it.
bool NearColour(const Frame& frame, int x, int y, uint32_t colour, int gap) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < W && ny < H &&
                ChannelGap(frame[ny * W + nx], colour) <= gap) {
                return true;
            }
        }
    }
    return false;
}

// A whole frame of the game is made of the kit's draws, several blended over each other (text
// with its outline, the sword's trail, glows added on glows), and of sprites turned and scaled
// by free amounts (the sword, the glows). So each pixel must match the other renderer's within
// 5 steps a channel (up to three layered blends of 2) at its place or, for a turned or scaled
// sprite whose texel choice differs, at one of its eight neighbours. What is left is where
// additive glows, scaled by fractions, overlap: at most 0.5% of the screen (measured: 0.23% at
// most), and all of it within 48 pixels of the player, its sword or an effect.
constexpr int FRAME_GAP = 5;
constexpr int SPRITE_REACH = 48;
constexpr size_t STILL_SCREENS = 4;

bool NearSprite(const GameFrame& frame, int x, int y) {
    for (auto [sx, sy] : frame.sprites) {
        if (std::abs(x - sx) <= SPRITE_REACH && std::abs(y - sy) <= SPRITE_REACH) return true;
    }
    return false;
}

TEST(KitOpenGlGameTest, PlayFramesMatchTheSoftwareRenderer) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/xvfb-run-test.sh)";
    const std::vector<GameFrame> software = PlayFrames(false);
    const std::vector<GameFrame> opengl = PlayFrames(true);
    ASSERT_EQ(software.size(), 16u);
    ASSERT_EQ(opengl.size(), software.size());
    for (size_t k = 0; k < software.size(); ++k) {
        const Frame& a = software[k].pixels;
        const Frame& b = opengl[k].pixels;
        ASSERT_EQ(software[k].sprites, opengl[k].sprites) << "the game went its own way " << k;
        int differing = 0;
        int left = 0;
        int farLeft = 0;  // left over away from every sprite
        int gap = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t p = a[y * W + x];
                const uint32_t q = b[y * W + x];
                if (p == q) continue;
                ++differing;
                gap = std::max(gap, ChannelGap(p, q));
                if (ChannelGap(p, q) <= FRAME_GAP) continue;
                if (NearColour(b, x, y, p, FRAME_GAP) && NearColour(a, x, y, q, FRAME_GAP))
                    continue;
                ++left;
                if (!NearSprite(software[k], x, y)) ++farLeft;
            }
        }
        // The still screens (splash, title, help, intro) are copies and text only.
        if (k < STILL_SCREENS) {
            EXPECT_LE(gap, 3) << "frame " << k;
        }
        EXPECT_LE(left * 200, W * H) << "frame " << k;
        EXPECT_EQ(farLeft, 0) << "frame " << k;
        std::printf(
            "game frame %2zu: %5d differ (largest gap %3d), %3d past the rules, %d away from "
            "the sprites\n",
            k, differing, gap, left, farLeft);
        DumpFrame("game" + std::to_string(k) + "-software", a);
        DumpFrame("game" + std::to_string(k) + "-opengl", b);
    }
}

}  // namespace
