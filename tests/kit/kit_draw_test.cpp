// The kit's drawing on the software renderer: boxes, alpha and additive blending of boxes and
// images, clearing, drawable images as targets, presenting, and the 640x480 screen mode.
#include <cmath>
#include <cstdlib>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

// Colours are 0xRRGGBB, matching the values KitSeamReadPixel returns without alpha.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;

int Channel(uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

// Each channel of `actual` near the exact value `exact(dst, src)`. SDL's software blitter
// truncates its two products separately, so it may land up to two steps under the exact value
// (a GPU renderer rounds and stays within one).

template <typename Rule>
void ExpectBlend(uint32_t actual, uint32_t dst, uint32_t src, Rule exact, const char* what) {
    // The shifts pick red, green, then blue.
    for (int shift : {16, 8, 0}) {
        const double want = exact(Channel(dst, shift), Channel(src, shift));
        EXPECT_NEAR(Channel(actual, shift), want, 2.0)
            << what << " channel " << shift << " got " << std::hex << actual;
    }
}

class KitDrawTest : public KitTest {};

// The box from (10,10) to (20,15) covers x 10..19 and y 10..14. Pixels one step outside on each
// side stay black.
TEST_F(KitDrawTest, FilledBoxIsRightAndBottomExclusive) {
    EXPECT_EQ(PutBox(10, 10, 20, 15, WHITE, 1), 0);
    EXPECT_EQ(KitSeamReadPixel(10, 10), WHITE);
    EXPECT_EQ(KitSeamReadPixel(19, 14), WHITE);
    EXPECT_EQ(KitSeamReadPixel(20, 14), BLACK);
    EXPECT_EQ(KitSeamReadPixel(19, 15), BLACK);
    EXPECT_EQ(KitSeamReadPixel(9, 10), BLACK);
    EXPECT_EQ(KitSeamReadPixel(10, 9), BLACK);
}

// The outline is the one-pixel rim of that same area: columns 10 and 19, rows 10 and 14. The
// interior (15,12) and the exclusive corner stay black.
TEST_F(KitDrawTest, OutlineBoxDrawsOnlyTheEdgeInsideTheRectangle) {
    EXPECT_EQ(PutBox(10, 10, 20, 15, WHITE, 0), 0);
    for (auto [x, y] : {std::pair{10, 10}, {19, 10}, {10, 14}, {19, 14}, {15, 10}, {10, 12}}) {
        EXPECT_EQ(KitSeamReadPixel(x, y), WHITE) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{15, 12}, {20, 10}, {10, 15}, {20, 15}, {9, 9}}) {
        EXPECT_EQ(KitSeamReadPixel(x, y), BLACK) << x << "," << y;
    }
}

// Zero width, zero height and reversed corners each draw nothing.
TEST_F(KitDrawTest, EmptyBoxDrawsNothing) {
    PutBox(10, 10, 10, 20, WHITE, 1);
    PutBox(10, 10, 20, 10, WHITE, 1);
    PutBox(20, 20, 10, 10, WHITE, 1);
    EXPECT_EQ(KitSeamReadPixel(10, 10), BLACK);
    EXPECT_EQ(KitSeamReadPixel(15, 15), BLACK);
}

// Worked example at p=128 for red: 100 + (200-100)*128/255 ≈ 150.2. The box, a plain draw, a keyed
// draw, a quarter-turned draw and a mirrored draw of the 1x1 image are each checked at their own
// column.
TEST_F(KitDrawTest, AlphaBlendMovesTowardsTheSource) {
    const uint32_t dst = 0x64C832;  // (100, 200, 50)
    const uint32_t src = 0xC8320A;  // (200, 50, 10)
    kit_test::WriteBmp(PathOf("src.bmp"), 1, 1, {src});
    const int image = ReadGraphFile("src.bmp", 0);
    ASSERT_GE(image, 0);
    for (int p : {0, 1, 64, 128, 200, 254, 255}) {
        auto rule = [p](int d, int s) { return d + (s - d) * p / 255.0; };
        // Each round first repaints the destination unblended, so every p starts from
        // (100,200,50).
        SetBlendState(BLEND_NONE, 0);
        PutBox(0, 0, 20, 10, dst, 1);
        SetBlendState(BLEND_ALPHA, p);
        PutBox(0, 0, 10, 10, src, 1);
        PutGraph(10, 0, image, 0);
        PutGraph(11, 0, image, 1);
        PutGraphRotated(12, 0, 1.0, M_PI / 2, image, 0, 0);
        PutGraphMirrored(13, 0, image, 1);
        ExpectBlend(KitSeamReadPixel(5, 5), dst, src, rule, "box");
        ExpectBlend(KitSeamReadPixel(10, 0), dst, src, rule, "image");
        ExpectBlend(KitSeamReadPixel(11, 0), dst, src, rule, "keyed image");
        ExpectBlend(KitSeamReadPixel(12, 0), dst, src, rule, "turned image");
        ExpectBlend(KitSeamReadPixel(13, 0), dst, src, rule, "mirrored image");
    }
}

// At p=255, red 100+200 and green 200+100 both saturate at 255. At p=128, red is 100 + 200*128/255
// ≈ 200.4.
TEST_F(KitDrawTest, AdditiveBlendAddsAndSaturates) {
    const uint32_t dst = 0x64C832;  // (100, 200, 50)
    const uint32_t src = 0xC8640A;  // (200, 100, 10)
    kit_test::WriteBmp(PathOf("src.bmp"), 1, 1, {src});
    const int image = ReadGraphFile("src.bmp", 0);
    for (int p : {0, 64, 128, 255}) {
        auto rule = [p](int d, int s) { return std::min(255.0, d + s * p / 255.0); };
        SetBlendState(BLEND_NONE, 0);
        PutBox(0, 0, 20, 10, dst, 1);
        SetBlendState(BLEND_ADD, p);
        PutBox(0, 0, 10, 10, src, 1);
        PutGraph(10, 0, image, 0);
        PutGraphRotated(12, 0, 1.0, M_PI / 2, image, 0, 0);
        PutGraphMirrored(13, 0, image, 1);
        ExpectBlend(KitSeamReadPixel(5, 5), dst, src, rule, "box");
        ExpectBlend(KitSeamReadPixel(10, 0), dst, src, rule, "image");
        ExpectBlend(KitSeamReadPixel(12, 0), dst, src, rule, "turned image");
        ExpectBlend(KitSeamReadPixel(13, 0), dst, src, rule, "mirrored image");
    }
}

TEST_F(KitDrawTest, BlendStateStaysUntilChanged) {
    SetBlendState(BLEND_ALPHA, 128);
    PutBox(0, 0, 10, 10, WHITE, 1);
    PutBox(0, 0, 10, 10, WHITE, 1);
    // Red goes 0 → 128 after the first box, then 128 + 127*128/255 ≈ 191.7 after the second.
    EXPECT_NEAR(Channel(KitSeamReadPixel(0, 0), 16), 191, 2);  // twice half-way to white
    SetBlendState(BLEND_NONE, 0);
    PutBox(20, 0, 30, 10, 0x808080, 1);
    EXPECT_EQ(KitSeamReadPixel(20, 0), 0x808080u);
    // The -1 leaves BLEND_NONE in place, so the next grey box lands exactly.
    EXPECT_EQ(SetBlendState(7, 10), -1);  // an unknown mode changes nothing
    PutBox(40, 0, 50, 10, 0x808080, 1);
    EXPECT_EQ(KitSeamReadPixel(40, 0), 0x808080u);
}

// The key colour is set before the load, and the 1x1 image is wholly that colour. With
// transparency on, every draw form leaves the 0x102030 background untouched, even at full strength
// under each mode.
TEST_F(KitDrawTest, KeyedPixelsStayOutUnderEveryBlend) {
    SetKeyColor(71, 108, 108);
    kit_test::WriteBmp(PathOf("key.bmp"), 1, 1, {kit_test::KEY});
    const int image = ReadGraphFile("key.bmp", 0);
    for (int mode : {BLEND_NONE, BLEND_ALPHA, BLEND_ADD}) {
        SetBlendState(BLEND_NONE, 0);
        PutBox(0, 0, 3, 1, 0x102030, 1);
        SetBlendState(mode, 255);
        PutGraph(0, 0, image, 1);
        PutGraphRotated(1, 0, 1.0, 0.7, image, 1, 0);
        PutGraphMirrored(2, 0, image, 1);
        EXPECT_EQ(KitSeamReadPixel(0, 0), 0x102030u) << mode;
        EXPECT_EQ(KitSeamReadPixel(1, 0), 0x102030u) << mode;
        EXPECT_EQ(KitSeamReadPixel(2, 0), 0x102030u) << mode;
    }
}

TEST_F(KitDrawTest, ClearMakesTheTargetBlack) {
    PutBox(0, 0, 320, 240, WHITE, 1);
    SetBlendState(BLEND_ADD, 100);  // the clear is not blended
    EXPECT_EQ(ClearDrawTarget(), 0);
    // The frame is prefilled with 1, so a readback that wrote nothing would fail the check.
    std::vector<uint32_t> frame(320 * 240, 1);
    ASSERT_TRUE(KitSeamReadBackBuffer(frame.data(), 320, 240));
    for (uint32_t p : frame) ASSERT_EQ(p, BLACK);
}

// Only an image made with the create flag set can be selected as a target. Both boxes reach the
// drawable and not the back buffer. Drawing the drawable back at (0,0) unblended copies its whole
// 320x240, untouched black included.
TEST_F(KitDrawTest, DrawableImageIsATargetOfItsOwn) {
    SetDrawableCreateFlag(1);
    const int work = MakeDrawableGraph(320, 240, 0);
    SetDrawableCreateFlag(0);
    ASSERT_GE(work, 0);
    const int plain = MakeDrawableGraph(16, 16, 0);
    EXPECT_EQ(SelectDrawTarget(plain), -1);  // made without the flag: no target

    EXPECT_EQ(SelectDrawTarget(work), 0);
    PutBox(5, 5, 6, 6, WHITE, 1);
    EXPECT_EQ(KitSeamReadPixel(5, 5), BLACK);  // the back buffer did not get it
    // An image cannot be drawn onto itself while it is the target.
    EXPECT_EQ(PutGraph(0, 0, work, 0), -1);    // not onto itself
    PresentBackBuffer();                       // presenting keeps the target
    PutBox(6, 5, 7, 6, WHITE, 1);
    EXPECT_EQ(SelectDrawTarget(DRAW_TARGET_BACK), 0);
    EXPECT_EQ(KitSeamReadPixel(6, 5), BLACK);
    PutBox(100, 100, 101, 101, 0x123456, 1);
    EXPECT_EQ(PutGraph(0, 0, work, 0), 0);
    EXPECT_EQ(KitSeamReadPixel(5, 5), WHITE);
    EXPECT_EQ(KitSeamReadPixel(6, 5), WHITE);
    EXPECT_EQ(KitSeamReadPixel(100, 100), BLACK);  // the drawable's black covers it
}

TEST_F(KitDrawTest, PresentLeavesTheBackBufferAsItWas) {
    PutBox(3, 4, 5, 6, 0x336699, 1);
    std::vector<uint32_t> before(320 * 240);
    std::vector<uint32_t> after(320 * 240);
    ASSERT_TRUE(KitSeamReadBackBuffer(before.data(), 320, 240));
    // Two presents in a row must leave the readback identical.
    EXPECT_EQ(PresentBackBuffer(), 0);
    EXPECT_EQ(PresentBackBuffer(), 0);
    ASSERT_TRUE(KitSeamReadBackBuffer(after.data(), 320, 240));
    EXPECT_EQ(before, after);
    PutBox(7, 4, 8, 6, 0x336699, 1);  // still drawing into the back buffer
    EXPECT_EQ(KitSeamReadPixel(7, 4), 0x336699u);
}

// Readback needs the full 320x240, and one short in either direction is refused. Pixels outside
// the screen read as 0.
TEST_F(KitDrawTest, ReadBackRefusesASmallBuffer) {
    std::vector<uint32_t> small(319 * 240);
    EXPECT_FALSE(KitSeamReadBackBuffer(small.data(), 319, 240));
    EXPECT_FALSE(KitSeamReadBackBuffer(small.data(), 320, 239));
    EXPECT_EQ(KitSeamReadPixel(320, 0), 0u);
    EXPECT_EQ(KitSeamReadPixel(-1, 0), 0u);
}

// The shot reloads at 320x240. The orange box covers 0..3, so (3,3) is orange and (4,4) black. The
// clear first ensures those pixels come from the reloaded image.
TEST_F(KitDrawTest, SavesTheBackBufferAsPng) {
    PutBox(0, 0, 4, 4, 0xFF8000, 1);
    const std::string path = PathOf("shot.png");
    ASSERT_TRUE(KitSeamSaveBackBufferPng(path.c_str()));
    const int image = ReadGraphFile("shot.png", 0);
    ASSERT_GE(image, 0);
    int w = 0;
    int h = 0;
    GetGraphSize(image, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    ClearDrawTarget();
    PutGraph(0, 0, image, 0);
    EXPECT_EQ(KitSeamReadPixel(3, 3), 0xFF8000u);
    EXPECT_EQ(KitSeamReadPixel(4, 4), BLACK);
}

// The 640x480 mode: the frame is drawn into a 320x240 drawable and stretched onto the back
// buffer, each pixel becoming a 2x2 block.
class KitMode640Test : public KitTest {
   protected:
    // Windowed mode is chosen before the 640x480 screen mode is set.
    void Configure() override {
        ChangeWindowMode(1);
        SetScreenMode(640, 480, 16, 60);
    }
};

// Each work pixel (x,y) lands on back-buffer pixels 2x..2x+1 and 2y..2y+1. So (1,1) fills 2..3,
// (319,239) fills 638..639 and 478..479, and (1,1), (4,4) and (637,477) belong to black
// neighbours.
TEST_F(KitMode640Test, StretchesTheWorkImageOverTheBackBuffer) {
    EXPECT_EQ(KitSeamBackBufferWidth(), 640);
    EXPECT_EQ(KitSeamBackBufferHeight(), 480);
    SetDrawableCreateFlag(1);
    const int work = MakeDrawableGraph(320, 240, 0);
    SetDrawableCreateFlag(0);
    SelectDrawTarget(work);
    ClearDrawTarget();
    PutBox(1, 1, 2, 2, WHITE, 1);
    PutBox(319, 239, 320, 240, 0x00FF00, 1);
    SelectDrawTarget(DRAW_TARGET_BACK);
    EXPECT_EQ(PutGraphStretched(0, 0, 640, 480, work, 0), 0);
    for (auto [x, y] : {std::pair{2, 2}, {3, 2}, {2, 3}, {3, 3}}) {
        EXPECT_EQ(KitSeamReadPixel(x, y), WHITE) << x << "," << y;
    }
    EXPECT_EQ(KitSeamReadPixel(1, 1), BLACK);
    EXPECT_EQ(KitSeamReadPixel(4, 4), BLACK);
    EXPECT_EQ(KitSeamReadPixel(638, 478), 0x00FF00u);
    EXPECT_EQ(KitSeamReadPixel(639, 479), 0x00FF00u);
    EXPECT_EQ(KitSeamReadPixel(637, 477), BLACK);
    EXPECT_EQ(PresentBackBuffer(), 0);
}

// Full screen on the desktop (the dummy driver's desktop is 1024x768): the picture is scaled by
// the largest whole number that fits and centred between black bars.
class KitFullScreenTest : public KitTest {
   protected:
    void Configure() override {
        ChangeWindowMode(0);
        SetScreenMode(320, 240, 16, 60);
    }
};

// 1024/320 and 768/240 are both 3.2, so the scale is 3. The bars are (1024-960)/2 = 32 wide and
// (768-720)/2 = 24 high. Screen pixel (0,0) fills 32..34 by 24..26, (35,24) is screen pixel (1,0),
// and 991 and 743 are the last picture column and row.
TEST_F(KitFullScreenTest, LetterboxesTheScreenOntoTheDesktop) {
    int w = 0;
    int h = 0;
    KitSeamWindowSize(&w, &h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    PutBox(0, 0, 320, 240, WHITE, 1);
    PutBox(0, 0, 1, 1, 0xFF0000, 1);
    EXPECT_EQ(PresentBackBuffer(), 0);
    // Scale 3: 960x720 at (32, 24).
    EXPECT_EQ(KitSeamReadWindowPixel(31, 24), BLACK);
    EXPECT_EQ(KitSeamReadWindowPixel(32, 23), BLACK);
    EXPECT_EQ(KitSeamReadWindowPixel(32, 24), 0xFF0000u);
    EXPECT_EQ(KitSeamReadWindowPixel(34, 26), 0xFF0000u);
    EXPECT_EQ(KitSeamReadWindowPixel(35, 24), WHITE);
    EXPECT_EQ(KitSeamReadWindowPixel(991, 743), WHITE);
    EXPECT_EQ(KitSeamReadWindowPixel(992, 743), BLACK);
    EXPECT_EQ(KitSeamReadWindowPixel(991, 744), BLACK);
}

// A window of scale 2: 640x480, each pixel a 2x2 block.
class KitWindowX2Test : public KitTest {
   protected:
    // The window scale is set before the screen mode.
    void Configure() override {
        ChangeWindowMode(1);
        SetWindowScale(2.0);
        SetScreenMode(320, 240, 16, 60);
    }
};

// The window doubles to 640x480 while the back buffer stays 320 wide. (4,3) shows screen pixel
// (2,1), and (637,477) shows pixel (318,238), both black. (639,479) shows the white pixel at
// (319,239).
TEST_F(KitWindowX2Test, PresentsTheScreenDoubled) {
    int w = 0;
    int h = 0;
    KitSeamWindowSize(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(KitSeamBackBufferWidth(), 320);
    PutBox(1, 1, 2, 2, WHITE, 1);
    PutBox(319, 239, 320, 240, WHITE, 1);
    PresentBackBuffer();
    EXPECT_EQ(KitSeamReadWindowPixel(2, 2), WHITE);
    EXPECT_EQ(KitSeamReadWindowPixel(3, 3), WHITE);
    EXPECT_EQ(KitSeamReadWindowPixel(4, 3), BLACK);
    EXPECT_EQ(KitSeamReadWindowPixel(1, 1), BLACK);
    EXPECT_EQ(KitSeamReadWindowPixel(639, 479), WHITE);
    EXPECT_EQ(KitSeamReadWindowPixel(637, 477), BLACK);
}

}  // namespace
