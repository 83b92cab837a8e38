// The software renderer's draws that the kit routes around SDL's per-draw allocations: an image
// drawn in several blends keeps one texture per blend, and a stretched draw that reaches past
// the target's edge is sampled by the kit. Both must show exactly what SDL's own draws show.
#include <SDL.h>

#include <vector>

#include "tests/kit/kit_test_support.h"

namespace kit_test {
namespace {

constexpr int W = 9;
constexpr int H = 7;
constexpr uint32_t GREY = 0x405060;

class KitBlitWaysTest : public KitTest {
   protected:
    void SetUp() override {
        KitTest::SetUp();
        std::vector<uint32_t> rgb(W * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                rgb[y * W + x] = (x + y) % 4 == 0 ? KEY : 0x102030u * (x + 1) + 0x0B0007u * y;
            }
        }
        WriteBmp(PathOf("p.bmp"), W, H, rgb);
        for (uint32_t pixel : rgb) {
            opaque.push_back(0xFF000000u | pixel);
            keyed.push_back(pixel == KEY ? pixel : 0xFF000000u | pixel);
        }
        SetKeyColor(71, 108, 108);
        image = ReadGraphFile("p.bmp", 0);
        ASSERT_NE(image, -1);
    }

    static void Background() {
        ClearDrawTarget();
        PutBox(0, 0, 320, 240, GREY, 1);
    }

    static std::vector<uint32_t> Picture() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }

    int image = -1;
    std::vector<uint32_t> keyed;  // the picture's ARGB pixels as the kit keeps them
    std::vector<uint32_t> opaque;
};

struct Way {
    int blend;
    int param;
    int trans;
};

const Way ways[] = {
    {BLEND_NONE, 0, 1},  {BLEND_NONE, 0, 0},  {BLEND_ALPHA, 90, 1}, {BLEND_ALPHA, 255, 0},
    {BLEND_ADD, 200, 1}, {BLEND_ADD, 255, 0}, {BLEND_ALPHA, 90, 0}, {BLEND_ADD, 200, 0},
};

void DrawWay(const Way& way, int x, int y, int image) {
    SetBlendState(way.blend, way.param);
    PutGraph(x, y, image, way.trans);
    SetBlendState(BLEND_NONE, 0);
}

TEST_F(KitBlitWaysTest, EachBlendDrawsTheSameWhicheverBlendsTheImageWasDrawnInBefore) {
    for (size_t i = 0; i < std::size(ways); ++i) {
        // A fresh load of the picture, drawn this way first, draws with its own texture.
        const int fresh = ReadGraphFile("p.bmp", 0);
        ASSERT_NE(fresh, -1);
        Background();
        DrawWay(ways[i], 10, 10, fresh);
        const std::vector<uint32_t> alone = Picture();

        Background();
        for (const Way& other : ways) DrawWay(other, 100, 100, image);
        PutBox(100, 100, 100 + W, 100 + H, GREY, 1);
        DrawWay(ways[i], 10, 10, image);
        EXPECT_EQ(Picture(), alone) << "way " << i;
    }
}

// What SDL's software renderer itself does with a stretched draw over the edge: the picture
// stretched without blending into a surface of the drawn size, which is then blitted with the
// draw's blend onto the target, here a surface of the screen's size.
std::vector<uint32_t> SdlStretchOverEdge(const std::vector<uint32_t>& argb, const Way& way,
                                         const SDL_Rect& dest) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(argb.data()), W, H, 32, W * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* stretched =
        SDL_CreateRGBSurfaceWithFormat(0, dest.w, dest.h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(target, nullptr, 0xFF000000u | GREY);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(picture, nullptr, stretched, nullptr);
    SDL_BlendMode mode = way.blend == BLEND_ADD     ? SDL_BLENDMODE_ADD
                         : way.blend == BLEND_ALPHA ? SDL_BLENDMODE_BLEND
                         : way.trans != 0           ? SDL_BLENDMODE_BLEND
                                                    : SDL_BLENDMODE_NONE;
    SDL_SetSurfaceBlendMode(stretched, mode);
    SDL_SetSurfaceAlphaMod(stretched, way.blend == BLEND_NONE ? 255 : way.param);
    SDL_Rect to = dest;
    SDL_BlitSurface(stretched, nullptr, target, &to);
    std::vector<uint32_t> pixels(320 * 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto* row = reinterpret_cast<const uint8_t*>(target->pixels) + y * target->pitch;
            pixels[y * 320 + x] = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
        }
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(stretched);
    SDL_FreeSurface(picture);
    return pixels;
}

TEST_F(KitBlitWaysTest, AStretchedDrawOverTheEdgeShowsWhatSdlsOwnStretchShows) {
    struct Case {
        Way way;
        SDL_Rect dest;
    };
    const Case cases[] = {
        {{BLEND_NONE, 0, 1}, {-10, -7, 20, 15}},       {{BLEND_ALPHA, 90, 1}, {317, 5, 5, 4}},
        {{BLEND_ADD, 200, 0}, {-20, 236, 31, 9}},      {{BLEND_ADD, 255, 1}, {300, -13, 13, 27}},
        {{BLEND_NONE, 0, 0}, {290, 220, 40, 30}},      {{BLEND_ALPHA, 255, 0}, {-3, 100, 17, 3}},
        {{BLEND_ADD, 90, 1}, {-400, -300, 1000, 800}},
    };
    for (const Case& c : cases) {
        for (int trans = 0; trans <= 1; ++trans) {
            Way way = c.way;
            way.trans = trans;
            Background();
            SetBlendState(way.blend, way.param);
            PutGraphStretched(c.dest.x, c.dest.y, c.dest.x + c.dest.w, c.dest.y + c.dest.h, image,
                              way.trans);
            SetBlendState(BLEND_NONE, 0);
            EXPECT_EQ(Picture(), SdlStretchOverEdge(trans != 0 ? keyed : opaque, way, c.dest))
                << "blend " << way.blend << " " << way.param << ", trans " << trans << ", at "
                << c.dest.x << "," << c.dest.y << " " << c.dest.w << "x" << c.dest.h;
        }
    }
}

}  // namespace
}  // namespace kit_test
