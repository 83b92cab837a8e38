// Additive turned draws on the software renderer: the kit adds them into the target's own pixels
// and keeps weighed copies of the pictures. Each must show exactly what the scratch texture's
// way (sampled by the kit, added by SDL's blit) shows, on the back buffer and on a drawable
// image, at every edge.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "kit/kit_internal.h"
#include "tests/kit/kit_test_support.h"

namespace kit_test {
namespace {

constexpr int W = 13;
constexpr int H = 9;

class KitTurnedAddTest : public KitTest {
   protected:
    void SetUp() override {
        KitTest::SetUp();
        std::vector<uint32_t> rgb(W * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Bright channels, so that adds saturate over the bright parts of the background.
                rgb[y * W + x] =
                    (x + 2 * y) % 5 == 0 ? KEY : 0x2F1107u * (x + 1) + 0x0D3A61u * (y + 1);
            }
        }
        WriteBmp(PathOf("p.bmp"), W, H, rgb);
        std::vector<uint32_t> back(320 * 240);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) back[y * 320 + x] = 0x030507u * ((x * 3 + y * 5) % 53);
        }
        WriteBmp(PathOf("back.bmp"), 320, 240, back);
        SetKeyColor(71, 108, 108);
        image = ReadGraphFile("p.bmp", 0);
        background = ReadGraphFile("back.bmp", 0);
        ASSERT_NE(image, -1);
        ASSERT_NE(background, -1);
    }
    void TearDown() override {
        KitSetDirectAdd(true);
        KitTest::TearDown();
    }

    void Background() const {
        SetBlendState(BLEND_NONE, 0);
        PutGraph(0, 0, background, 0);
    }

    static std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }

    int image = -1;
    int background = -1;
};

struct TurnedDraw {
    int x, y;
    double scale, angle;
    int p, trans, mirror;
};

// Around the middle, over each edge and corner, and wholly off the target.
const TurnedDraw draws[] = {
    {160, 120, 0.77, 0.3, 200, 0, 0}, {160, 120, 1.0, M_PI / 2, 255, 1, 0},
    {100, 90, 2.3, 2.5, 37, 1, 1},    {2, 120, 4.0, -1.0, 128, 0, 1},
    {318, 60, 3.1, 4.0, 255, 0, 0},   {200, 1, 5.0, M_PI, 90, 1, 0},
    {40, 238, 2.0, 0.05, 255, 1, 1},  {0, 0, 6.0, 0.8, 160, 0, 0},
    {319, 239, 6.0, -2.2, 250, 1, 0}, {330, 250, 1.0, 1.0, 255, 0, 0},
    {-5, 100, 2.0, 0.5, 200, 1, 0},   {160, 120, 0.2, 1.3, 255, 0, 1},
    {160, 120, 9.0, 5.9, 3, 0, 0},    {75, 200, 1.5, 3 * M_PI / 2, 64, 0, 1},
};

TEST_F(KitTurnedAddTest, AddsIntoTheBackBufferExactlyAsTheScratchWayDoes) {
    std::vector<uint32_t> pictures[2];
    for (int direct = 0; direct <= 1; ++direct) {
        KitSetDirectAdd(direct != 0);
        for (const TurnedDraw& d : draws) {
            Background();
            SetBlendState(BLEND_ADD, d.p);
            EXPECT_EQ(PutGraphRotated(d.x, d.y, d.scale, d.angle, image, d.trans, d.mirror), 0);
            SetBlendState(BLEND_NONE, 0);
            const std::vector<uint32_t> shown = Picture();
            pictures[direct].insert(pictures[direct].end(), shown.begin(), shown.end());
        }
    }
    for (size_t i = 0; i < std::size(draws); ++i) {
        const auto scratch = pictures[0].begin() + i * 320 * 240;
        const auto direct = pictures[1].begin() + i * 320 * 240;
        EXPECT_TRUE(std::equal(scratch, scratch + 320 * 240, direct))
            << "draw " << i << " at " << draws[i].x << "," << draws[i].y;
    }
    // The table's draws do show: all but the one wholly off the target change the background.
    Background();
    const std::vector<uint32_t> bare = Picture();
    for (size_t i = 0; i < std::size(draws); ++i) {
        const auto shown = pictures[1].begin() + i * 320 * 240;
        const bool changed = !std::equal(shown, shown + 320 * 240, bare.begin());
        EXPECT_EQ(changed, draws[i].x < 320) << "draw " << i;
    }
}

TEST_F(KitTurnedAddTest, AddsIntoADrawableImageExactlyAsTheScratchWayDoes) {
    SetDrawableCreateFlag(1);
    const int drawable = MakeDrawableGraph(90, 70, 0);
    SetDrawableCreateFlag(0);
    ASSERT_NE(drawable, -1);
    // Drawn bare, then the scratch way, then directly.
    std::vector<uint32_t> shown[3];
    for (int way = 0; way <= 2; ++way) {
        KitSetDirectAdd(way == 2);
        ASSERT_EQ(SelectDrawTarget(drawable), 0);
        SetBlendState(BLEND_NONE, 0);
        PutGraph(-37, -21, background, 0);
        // The drawable's edges and corners, with the picture big enough to reach past them.
        for (const TurnedDraw& d : way == 0 ? std::span<const TurnedDraw>() : draws) {
            SetBlendState(BLEND_ADD, d.p);
            PutGraphRotated(d.x * 90 / 320, d.y * 70 / 240, d.scale, d.angle, image, d.trans,
                            d.mirror);
        }
        ASSERT_EQ(SelectDrawTarget(DRAW_TARGET_BACK), 0);
        SetBlendState(BLEND_NONE, 0);
        ClearDrawTarget();
        PutGraph(11, 17, drawable, 0);
        shown[way] = Picture();
    }
    EXPECT_EQ(shown[2], shown[1]);
    EXPECT_NE(shown[2], shown[0]);
}

// Draws that differ from the first in one thing each (fade, size, width alone, mirroring, key,
// part), more of them than the kit keeps weighed copies of, twice over: each shows its own.
TEST_F(KitTurnedAddTest, KeptWeighedCopiesShowTheirOwnFadeSizeMirroringKeyAndPart) {
    const int left = CutGraphPart(0, 0, 7, 6, image);
    const int right = CutGraphPart(6, 3, 7, 6, image);
    ASSERT_NE(left, -1);
    ASSERT_NE(right, -1);
    struct Case {
        int image;
        int p;
        double scale;
        int mirror, trans;
    };
    const Case cases[] = {
        {image, 200, 2.0, 0, 0}, {image, 150, 2.0, 0, 0}, {image, 200, 3.0, 0, 0},
        {image, 200, 2.0, 1, 0}, {image, 200, 2.0, 0, 1}, {left, 200, 2.0, 0, 0},
        {right, 200, 2.0, 0, 0}, {left, 90, 2.0, 1, 1},   {image, 255, 1.0, 0, 0},
        {right, 255, 1.0, 0, 1},
    };
    std::vector<uint32_t> shown[2];
    for (int direct = 0; direct <= 1; ++direct) {
        KitSetDirectAdd(direct != 0);
        Background();
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case& c = cases[i];
                SetBlendState(BLEND_ADD, c.p);
                PutGraphRotated(30 + static_cast<int>(i) * 28, 60 + round * 100, c.scale, 0.6,
                                c.image, c.trans, c.mirror);
            }
            // Stretched over the left edge, the kit samples these too: two widths, one height.
            SetBlendState(BLEND_ADD, 200);
            PutGraphStretched(-4, 100 + round * 100, 20, 112 + round * 100, image, 0);
            PutGraphStretched(-4, 120 + round * 100, 26, 132 + round * 100, image, 0);
        }
        SetBlendState(BLEND_NONE, 0);
        shown[direct] = Picture();
    }
    EXPECT_EQ(shown[1], shown[0]);
}

// A picture of partial alpha, as a PNG may bring, drawn at full strength and faded.
TEST_F(KitTurnedAddTest, PartialAlphaAddsAsTheScratchWayDoes) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < W; ++x) row[x] = (0x1Du * (x + 3 * y) % 256) << 24 | 0xF0C080u;
    }
    ASSERT_EQ(IMG_SavePNG(surface, PathOf("alpha.png").c_str()), 0);
    SDL_FreeSurface(surface);
    const int alpha = ReadGraphFile("alpha.png", 0);
    ASSERT_NE(alpha, -1);
    std::vector<uint32_t> shown[2];
    for (int direct = 0; direct <= 1; ++direct) {
        KitSetDirectAdd(direct != 0);
        Background();
        for (int p : {255, 180}) {
            SetBlendState(BLEND_ADD, p);
            PutGraphRotated(p, 120, 5.0, 0.7, alpha, 1, 0);
        }
        SetBlendState(BLEND_NONE, 0);
        shown[direct] = Picture();
    }
    EXPECT_EQ(shown[1], shown[0]);
}

// The kit kept weighed copies by handle; a restarted kit hands the same handle to another
// picture, which must not show the old one's copy.
TEST_F(KitTurnedAddTest, ARestartedKitForgetsTheWeighedCopies) {
    const TurnedDraw d{160, 120, 3.0, 0.9, 170, 0, 0};
    SetBlendState(BLEND_ADD, d.p);
    PutGraphRotated(d.x, d.y, d.scale, d.angle, image, d.trans, d.mirror);
    std::vector<uint32_t> other(W * H);
    for (int i = 0; i < W * H; ++i) other[i] = 0x0A1420u * (i % 7);
    WriteBmp(PathOf("other.bmp"), W, H, other);
    std::vector<uint32_t> shown[2];
    for (int direct = 0; direct <= 1; ++direct) {
        EndMediaSystem();
        ASSERT_EQ(InitMediaSystem(), 0);
        const int reloaded = ReadGraphFile("other.bmp", 0);
        ASSERT_EQ(reloaded, image);
        KitSetDirectAdd(direct != 0);
        SetBlendState(BLEND_ADD, d.p);
        PutGraphRotated(d.x, d.y, d.scale, d.angle, reloaded, d.trans, d.mirror);
        SetBlendState(BLEND_NONE, 0);
        shown[direct] = Picture();
    }
    EXPECT_EQ(shown[1], shown[0]);
}

}  // namespace
}  // namespace kit_test
