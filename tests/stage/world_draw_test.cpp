// The world draws on the real kit (headless, software renderer): cells and their tiles, the
// shake offset, glows with their additive fade and scale, puffs and debris; and the grid's
// questions (on screen, sign under a point).
#include <gtest/gtest.h>

#include <cstdint>

#include "actors/effects.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/assets.h"
#include "stage/world_draw.h"
#include "tests/stage/world_fixture.h"

namespace {

// One solid 16x16 image is loaded for each tile slot from 0 to 7.
constexpr int TILE_IMAGES = 8;

// Tile image t is a solid colour of red 10 + 20t, so a pixel says which tile was drawn.
uint32_t TileColour(int t) {
    return static_cast<uint32_t>((10 + 20 * t) << 16 | 0x4020);
}

// SetUp loads the eight tiles into the tile sprite table and a 64x64 white image. It then draws to
// the back buffer with blending off, on a cleared target. If the base setup failed fatally, it
// returns early.
class WorldDraw : public WorldKitTest {
   protected:
    void SetUp() override {
        WorldKitTest::SetUp();
        if (HasFatalFailure()) return;
        for (int t = 0; t < TILE_IMAGES; ++t) {
            std::string name = "world_tile_" + std::to_string(t) + ".bmp";
            tiles[t] = ReadGraphFile(
                WriteSolidBmpForTest(scratch_, name.c_str(), 16, 16, 10 + 20 * t, 0x40, 0x20).c_str(), 0);
            ASSERT_NE(tiles[t], -1);
            spriteHandles[SPRITES_TILES][t] = tiles[t];
        }
        white = ReadGraphFile(
            WriteSolidBmpForTest(scratch_, "world_white.bmp", 64, 64, 255, 255, 255).c_str(), 0);
        ASSERT_NE(white, -1);
        SelectDrawTarget(DRAW_TARGET_BACK);
        SetBlendState(BLEND_NONE, 0);
        ClearDrawTarget();
    }
    // Sets every handle the tests installed back to -1 before the base TearDown runs, so the
    // shared tables keep none of this fixture's images.
    void TearDown() override {
        for (int& handle : spriteHandles[SPRITES_TILES]) handle = -1;
        spriteHandles[SPRITES_PUFF][2] = -1;
        spriteHandles[SPRITES_DEBRIS][5] = -1;
        glowImage = -1;
        WorldKitTest::TearDown();
    }
    int tiles[TILE_IMAGES] = {};
    int white = -1;
};

struct TileCase {
    int cell;
    int tile;  // -1: nothing drawn
};

// Case i goes into the cell at column i % MAP_COLUMNS, row i / MAP_COLUMNS. The pixels at the
// cell's top-left and bottom-right corners must both show the tile's colour, or black where
// nothing is drawn. That includes the out-of-range values 20 and -1.
TEST_F(WorldDraw, EachCellValueDrawsItsTile) {
    const TileCase cases[] = {
        {CELL_EMPTY, -1},
        {CELL_WALL, 0},
        {CELL_SIGN_0, 1},
        {CELL_SIGN_1, 1},
        {CELL_CHOICE_WALL, 0},
        {CELL_BLAST_BLOCK, 2},
        {CELL_BREAKABLE, 0},
        {CELL_HIDDEN_TRAP, -1},
        {CELL_TRAP, 3},
        {CELL_SIGN_2, 1},
        {CELL_SIGN_4, 1},
        {CELL_PLAQUE_0, 6},
        {CELL_PLAQUE_4, 6},
        {CELL_PEDESTAL, 4},
        {CELL_BACKDROP, 5},
        {CELL_HALL_WALL, 7},
        {20, -1},
        {-1, -1},
    };
    int i = 0;
    for (const TileCase& c : cases) {
        cellGrid[i / MAP_COLUMNS][i % MAP_COLUMNS] = c.cell;
        ++i;
    }
    DrawCells();
    i = 0;
    for (const TileCase& c : cases) {
        int x = (i % MAP_COLUMNS) * 16;
        int y = (i / MAP_COLUMNS) * 16;
        uint32_t want = c.tile < 0 ? 0u : TileColour(c.tile);
        EXPECT_EQ(KitSeamReadPixel(x, y), want) << "cell value " << c.cell;
        EXPECT_EQ(KitSeamReadPixel(x + 15, y + 15), want) << "cell value " << c.cell;
        ++i;
    }
}

TEST_F(WorldDraw, ShakeOffsetShiftsTheCells) {
    cellGrid[0][0] = CELL_WALL;
    gameState.shakeX = 3;
    gameState.shakeY = -2;
    // A positive shakeX moves the tiles left and a negative shakeY moves them down. The 16x16 tile
    // therefore covers x 0 to 12 and y 2 to 17.
    DrawCells();
    // The tile's top-left corner lands on (-3, 2).
    EXPECT_EQ(KitSeamReadPixel(0, 2), TileColour(0));
    EXPECT_EQ(KitSeamReadPixel(12, 17), TileColour(0));
    EXPECT_EQ(KitSeamReadPixel(13, 17), 0u);
    EXPECT_EQ(KitSeamReadPixel(5, 1), 0u);
    EXPECT_EQ(KitSeamReadPixel(5, 18), 0u);
}

// Renders with mirror flag 0, then renders the plain draw on a cleared target. The two back
// buffers must be identical.
TEST_F(WorldDraw, MirroredWithoutMirrorEqualsThePlainDraw) {
    DrawWorldImageMirrored(10, 10, tiles[2], 0);
    uint32_t plain[320 * 240];
    ASSERT_TRUE(KitSeamReadBackBuffer(plain, 320, 240));
    ClearDrawTarget();
    DrawWorldImage(10, 10, tiles[2], 1);
    static uint32_t again[320 * 240];
    ASSERT_TRUE(KitSeamReadBackBuffer(again, 320, 240));
    EXPECT_EQ(std::memcmp(plain, again, sizeof again), 0);
    EXPECT_EQ(KitSeamReadPixel(10, 10), TileColour(2));
}

// The glow of a white 64x64 image on black: its centre is the blend parameter in every channel
// and its width is the scale times 64.
struct GlowCase {
    int age;
    double size;
    int parameter;
    double scale;  // 0: not drawn
};

// Age 16 at size 128 expects a scale of 2 * (12/32)^2 = 0.28125, about 18 pixels wide. Age 28
// draws nothing, while age 29 with a huge size is still drawn, 16 pixels wide.
TEST_F(WorldDraw, GlowFadesAndShrinksWithAge) {
    glowImage = white;
    const GlowCase cases[] = {
        {0, 64.0, 255, (28.0 / 32) * (28.0 / 32)},
        {1, 64.0, 247, (27.0 / 32) * (27.0 / 32)},
        {16, 128.0, 127, 2 * (12.0 / 32) * (12.0 / 32)},
        {28, 64.0, 31, 0.0},
        {29, 64.0 * 256, 23, 256 * (1.0 / 32) * (1.0 / 32)},
    };
    for (const GlowCase& c : cases) {
        ClearDrawTarget();
        ResetActorPools();
        SpawnGlow(160.0, 120.0, 0.0, 0.0, c.size);
        glowPool.Head()->animCounter = c.age;
        DrawGlows();
        uint32_t centre = KitSeamReadPixel(160, 120);
        if (c.scale == 0.0) {
            EXPECT_EQ(centre, 0u) << "age " << c.age;
            continue;
        }
        int level = static_cast<int>(centre & 0xFF);
        EXPECT_NEAR(level, c.parameter, 1) << "age " << c.age;
        // The red byte must equal the blue byte, so the glow is grey on the black target.
        EXPECT_EQ(centre >> 16, centre & 0xFF);
        int width = 0;
        // Counts the non-black pixels along the centre row as the drawn width.
        for (int x = 0; x < 320; ++x) width += KitSeamReadPixel(x, 120) != 0;
        EXPECT_NEAR(width, c.scale * 64, 2.0) << "age " << c.age;
    }
    // Blending is off again after the glows.
    DrawWorldImage(0, 0, tiles[3], 1);
    // Drawing the same tile twice would add the reds under additive blending. An exact tile colour
    // therefore shows that plain drawing is back.
    DrawWorldImage(0, 0, tiles[3], 1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), TileColour(3));
}

// Each sprite's top-left corner is its position minus half its box, truncated to an integer. For
// debris kind 13 that is (200.5 - 8, 150.7 - 8), which gives (192, 142), and the 16x16 tile then
// covers up to (207, 157).
TEST_F(WorldDraw, PuffsAndDebrisAreCentredOnTheirPosition) {
    spriteHandles[SPRITES_PUFF][2] = white;  // 64 wide: its left 32 columns cover the puff box
    spriteHandles[SPRITES_DEBRIS][5] = tiles[4];
    SpawnPuff(100.9, 50.2, 0.0, 0.0);
    puffPool.Head()->frame = 2;
    SpawnDebris(200.5, 150.7, 0.0, 0.0, 13);
    DrawPuffsAndDebris();
    // Puff: top-left at (100.9 - 16, 50.2 - 16) truncated, (84, 34).
    EXPECT_EQ(KitSeamReadPixel(84, 34), 0xFFFFFFu);
    EXPECT_EQ(KitSeamReadPixel(83, 34), 0u);
    EXPECT_EQ(KitSeamReadPixel(84, 33), 0u);
    // Debris image 13 shows image 5; top-left at (192, 142).
    EXPECT_EQ(KitSeamReadPixel(192, 142), TileColour(4));
    EXPECT_EQ(KitSeamReadPixel(207, 157), TileColour(4));
    EXPECT_EQ(KitSeamReadPixel(191, 142), 0u);
    EXPECT_EQ(KitSeamReadPixel(208, 157), 0u);
}

// The screen is half-open: x in [0, 320) and y in [0, 240).
TEST(WorldQueries, IsOnScreenEdges) {
    struct Case {
        double x, y;
        int on;
    };
    const Case cases[] = {{320.0, 0.0, 0},  {0.0, 240.0, 0},  {319.999, 239.999, 1}, {0.0, 0.0, 1},
                          {-0.001, 5.0, 0}, {5.0, -0.001, 0}, {-1e9, -1e9, 0}};
    for (const Case& c : cases) EXPECT_EQ(IsOnScreen(c.x, c.y), c.on) << c.x << ", " << c.y;
}

// One value per column on row 3. Both the first and last pixels of each cell must give the cell
// value for signs 0 to 1 and for sign 2 through plaque 4, and 0 for anything else. A point at x
// 320 lies off the grid and gives 0, even with a sign in column 19.
TEST(WorldQueries, SignCellAtGivesReadableSignsOnly) {
    ClearWorldForTest();
    const int values[] = {
        CELL_SIGN_0,   CELL_SIGN_1,   CELL_SIGN_2,   CELL_SIGN_3,      CELL_SIGN_4,
        CELL_PLAQUE_0, CELL_PLAQUE_1, CELL_PLAQUE_4, CELL_WALL,        CELL_TRAP,
        CELL_PEDESTAL, CELL_BACKDROP, CELL_EMPTY,    CELL_HIDDEN_TRAP, 25};
    int column = 0;
    for (int v : values) cellGrid[3][column++] = v;
    column = 0;
    for (int v : values) {
        bool readable =
            (v >= CELL_SIGN_0 && v <= CELL_SIGN_1) || (v >= CELL_SIGN_2 && v <= CELL_PLAQUE_4);
        EXPECT_EQ(SignCellAt(16.0 * column + 0.5, 48.0), readable ? v : 0) << v;
        EXPECT_EQ(SignCellAt(16.0 * column + 15.9, 63.9), readable ? v : 0) << v;
        ++column;
    }
    cellGrid[3][19] = CELL_SIGN_0;
    EXPECT_EQ(SignCellAt(320.0, 50.0), 0);
    EXPECT_EQ(SignCellAt(319.0, 50.0), CELL_SIGN_0);
}

// Arguments are column then row. Any cell off the grid is not solid. Among values -2 to 23, only
// the five wall-like values count as solid.
TEST(WorldQueries, IsSolidCellOffTheGridIsEmpty) {
    ClearWorldForTest();
    std::memset(cellGrid, 0, sizeof cellGrid);
    cellGrid[0][0] = CELL_WALL;
    EXPECT_EQ(IsSolidCell(0, 0), 1);
    EXPECT_EQ(IsSolidCell(-1, 0), 0);
    EXPECT_EQ(IsSolidCell(20, 14), 0);
    EXPECT_EQ(IsSolidCell(0, 15), 0);
    const int solid[] = {CELL_WALL, CELL_CHOICE_WALL, CELL_BLAST_BLOCK, CELL_BREAKABLE,
                         CELL_HALL_WALL};
    for (int v = -2; v < 24; ++v) {
        cellGrid[1][1] = v;
        bool want = std::find(std::begin(solid), std::end(solid), v) != std::end(solid);
        EXPECT_EQ(IsSolidCell(1, 1), want ? 1 : 0) << v;
    }
}

}  // namespace
