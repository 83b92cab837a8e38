// The kit's own copies on the software renderer: unturned, mirrored and turned draws at full
// strength are copied into the target's pixels by the kit, not blitted by SDL, and the rows it
// holds go back to the target before SDL draws again. Each must show exactly what SDL's way
// shows, over every edge, on the back buffer and on a drawable image, with the eight-at-once
// loops and without.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <vector>

#include "kit/blit.h"
#include "tests/kit/kit_test_support.h"

namespace kit_test {
namespace {

constexpr int W = 13;
constexpr int H = 9;

class KitOwnCopyTest : public KitTest {
   protected:
    void SetUp() override {
        KitTest::SetUp();
        std::vector<uint32_t> rgb(W * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                rgb[y * W + x] = (x + 2 * y) % 5 == 0 ? KEY : 0x2F1107u * (x + 1) + 0x0D3A61u * y;
            }
        }
        WriteBmp(PathOf("p.bmp"), W, H, rgb);
        // A picture with pixels of partial alpha, as a PNG may bring: SDL blends those itself.
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        for (int y = 0; y < H; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    y * surface->pitch);
            for (int x = 0; x < W; ++x) row[x] = (0x1Du * (x + 3 * y) % 256) << 24 | 0xF0C080u;
        }
        ASSERT_EQ(IMG_SavePNG(surface, PathOf("alpha.png").c_str()), 0);
        SDL_FreeSurface(surface);
        SetKeyColor(71, 108, 108);
        pictures[0] = ReadGraphFile("p.bmp", 0);
        pictures[1] = CutGraphPart(2, 1, 9, 7, pictures[0]);
        pictures[2] = ReadGraphFile("alpha.png", 0);
        for (int picture : pictures) ASSERT_NE(picture, -1);
    }
    void TearDown() override {
        KitSetOwnCopies(true);
        KitSetOwnCopiesAlways(false);
        KitSetWideLoops(true);
        KitTest::TearDown();
    }

    // Stripes of three colours, drawn by SDL.
    static void Background(int w, int h) {
        SetBlendState(BLEND_NONE, 0);
        ClearDrawTarget();
        for (int x = 0; x < w; x += 6) PutBox(x, 0, x + 3, h, 0x806040u, 1);
        for (int y = 0; y < h; y += 5) PutBox(0, y, w, y + 2, 0x2070A0u, 1);
    }

    static std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }

    int pictures[3] = {-1, -1, -1};  // keyed picture, a cut part of it, partial alpha
};

enum Kind { PLAIN, MIRRORED, PART, MIRRORED_PART, TURNED, TURNED_MIRRORED };

struct Way {
    int blend, param, trans;
};

// The ways the kit copies itself, and two it leaves to SDL (faded, added).
const Way ways[] = {
    {BLEND_NONE, 0, 1},    {BLEND_NONE, 0, 0},    {BLEND_ALPHA, 255, 1},
    {BLEND_ALPHA, 255, 0}, {BLEND_ALPHA, 128, 1}, {BLEND_ADD, 255, 1},
};

// Inside, partly over each edge and corner, and wholly off, in parts of the target's size.
struct Spot {
    double x, y;
};
const Spot spots[] = {
    {0.4, 0.3}, {0.0, 0.5}, {1.0, 0.5}, {0.5, 0.0},  {0.5, 1.0},  {0.0, 0.0}, {1.0, 1.0},
    {1.0, 0.0}, {0.0, 1.0}, {1.5, 0.5}, {-0.5, 0.5}, {0.5, -0.5}, {0.5, 1.5},
};

// Draws the picture this kind and way with its middle near the spot (corners reach over edges).
void DrawOne(Kind kind, const Way& way, const Spot& spot, int picture, int w, int h) {
    const int x = static_cast<int>(std::lround(spot.x * w)) - 5;
    const int y = static_cast<int>(std::lround(spot.y * h)) - 4;
    SetBlendState(way.blend, way.param);
    switch (kind) {
        case PLAIN: PutGraph(x, y, picture, way.trans); break;
        case MIRRORED: PutGraphMirrored(x, y, picture, way.trans); break;
        case PART: PutGraphPart(x, y, 3, 2, 8, 6, picture, way.trans, 0); break;
        case MIRRORED_PART: PutGraphPart(x, y, -2, 1, 9, 9, picture, way.trans, 1); break;
        case TURNED: PutGraphRotated(x + 5, y + 4, 1.7, 0.6, picture, way.trans, 0); break;
        case TURNED_MIRRORED: PutGraphRotated(x + 5, y + 4, 2.3, 4.2, picture, way.trans, 1); break;
    }
    SetBlendState(BLEND_NONE, 0);
}

constexpr Kind kinds[] = {PLAIN, MIRRORED, PART, MIRRORED_PART, TURNED, TURNED_MIRRORED};

// The three ways of drawing compared: SDL's, the kit's own with eight-at-once loops, without.
void UseWay(int way) {
    KitSetOwnCopies(way != 0);
    KitSetOwnCopiesAlways(way != 0);
    KitSetWideLoops(way == 1);
}

TEST_F(KitOwnCopyTest, OwnCopiesOnTheBackBufferShowWhatSdlShows) {
    int changed = 0;
    int cases = 0;
    for (int picture : pictures) {
        for (Kind kind : kinds) {
            for (const Way& way : ways) {
                for (const Spot& spot : spots) {
                    std::vector<uint32_t> shown[3];
                    for (int drawing = 0; drawing < 3; ++drawing) {
                        UseWay(drawing);
                        Background(320, 240);
                        DrawOne(kind, way, spot, picture, 320, 240);
                        shown[drawing] = Picture();
                    }
                    EXPECT_EQ(shown[1], shown[0])
                        << "picture " << picture << " kind " << kind << " blend " << way.blend
                        << "/" << way.param << " trans " << way.trans << " at " << spot.x << ","
                        << spot.y;
                    EXPECT_EQ(shown[2], shown[0]) << "narrow loops, picture " << picture << " kind "
                                                  << kind << " at " << spot.x << "," << spot.y;
                    Background(320, 240);
                    changed += shown[0] != Picture() ? 1 : 0;
                    ++cases;
                }
            }
        }
    }
    // Every draw but those wholly off the target shows (four spots of the table are off).
    EXPECT_EQ(changed, cases - cases * 4 / static_cast<int>(std::size(spots)));
}

TEST_F(KitOwnCopyTest, OwnCopiesOnADrawableImageShowWhatSdlShows) {
    SetDrawableCreateFlag(1);
    const int drawable = MakeDrawableGraph(40, 30, 0);
    SetDrawableCreateFlag(0);
    ASSERT_NE(drawable, -1);
    std::vector<uint32_t> shown[3];
    for (int drawing = 0; drawing < 3; ++drawing) {
        UseWay(drawing);
        ASSERT_EQ(SelectDrawTarget(drawable), 0);
        Background(40, 30);
        for (Kind kind : kinds) {
            for (const Way& way : ways) {
                for (const Spot& spot : spots) DrawOne(kind, way, spot, pictures[0], 40, 30);
            }
        }
        ASSERT_EQ(SelectDrawTarget(DRAW_TARGET_BACK), 0);
        Background(320, 240);
        PutGraph(11, 17, drawable, 0);
        shown[drawing] = Picture();
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[2], shown[0]);
}

// Own copies and SDL's draws taking turns on one target, and the target switched between them:
// each SDL draw lies over the own copies before it and under those after.
TEST_F(KitOwnCopyTest, OwnCopiesAndSdlDrawsKeepTheirOrder) {
    SetDrawableCreateFlag(1);
    const int drawable = MakeDrawableGraph(30, 20, 0);
    SetDrawableCreateFlag(0);
    ASSERT_NE(drawable, -1);
    std::vector<uint32_t> shown[2];
    for (int drawing = 0; drawing < 2; ++drawing) {
        UseWay(drawing);
        Background(320, 240);
        for (int i = 0; i < 6; ++i) {
            PutGraph(20 + 4 * i, 30 + 3 * i, pictures[0], 1);
            SetBlendState(BLEND_ALPHA, 100);
            PutBox(22 + 4 * i, 31 + 3 * i, 30 + 4 * i, 36 + 3 * i, 0xF0F0F0u, 1);
            SetBlendState(BLEND_NONE, 0);
            PutGraphRotated(60 + 5 * i, 40, 1.5, 0.3 * i, pictures[1], 1, i % 2);
            ASSERT_EQ(SelectDrawTarget(drawable), 0);
            PutGraph(i * 3 - 4, i * 2 - 3, pictures[0], i % 2);
            ASSERT_EQ(SelectDrawTarget(DRAW_TARGET_BACK), 0);
            SetBlendState(BLEND_ADD, 90);
            PutGraph(24 + 4 * i, 30 + 3 * i, pictures[2], 1);
            SetBlendState(BLEND_NONE, 0);
        }
        PutGraph(200, 100, drawable, 0);
        shown[drawing] = Picture();
    }
    EXPECT_EQ(shown[1], shown[0]);
}

// The copy's exact colours: a keyed pixel leaves the target, an opaque one replaces it whole,
// and the mirrored copy reads the picture from its right end.
TEST_F(KitOwnCopyTest, KeyedCopyLeavesKeyPixelsAndCopiesTheRest) {
    UseWay(1);
    ClearDrawTarget();
    PutBox(0, 0, 320, 240, 0x123456u, 1);
    PutGraph(-2, -1, pictures[0], 1);
    PutGraphMirrored(100, 50, pictures[0], 1);
    PutGraph(200, 50, pictures[0], 0);
    // Picture pixel (x, y): key where (x + 2y) % 5 == 0.
    const auto colour = [](int x, int y) {
        return (0x2F1107u * (x + 1) + 0x0D3A61u * y) & 0xFFFFFFu;
    };
    EXPECT_EQ(KitSeamReadPixel(0, 0), colour(2, 1));      // (2 + 2) % 5 != 0
    EXPECT_EQ(KitSeamReadPixel(1, 0), 0x123456u);         // (3, 1) is keyed
    EXPECT_EQ(KitSeamReadPixel(100, 50), colour(12, 0));  // mirrored: the right end first
    EXPECT_EQ(KitSeamReadPixel(102, 50), 0x123456u);      // (10, 0) is keyed
    EXPECT_EQ(KitSeamReadPixel(200, 50), KEY);            // opaque: the key colour drawn too
    EXPECT_EQ(KitSeamReadPixel(201, 50), colour(1, 0));
    // Straight after a clear the kit copies onto black without reading the target back.
    ClearDrawTarget();
    PutGraph(-2, -1, pictures[0], 1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), colour(2, 1));
    EXPECT_EQ(KitSeamReadPixel(1, 0), 0x000000u);
    EXPECT_EQ(KitSeamReadPixel(200, 50), 0x000000u);
}

}  // namespace
}  // namespace kit_test
