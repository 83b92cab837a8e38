// The kit's images on the software renderer: keyed and opaque drawing, the key colour taken at
// load time, mirroring, rotation, stretching, part draws, cut parts, bad handles and files.
#include <cmath>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KEY;
using kit_test::KitTest;

constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t BLACK = 0x000000;

// A 4x4 picture whose pixel (x, y) is unique: red = 16 + 60x, green = 16 + 60y, blue 99.
uint32_t Distinct(int x, int y) {
    // Each channel stays inside a byte, so no picture pixel spills into the next channel: at x = y
    // = 3, red and green are 16 + 180 = 196. For example, (1, 2) gives red 76 and green 136.
    return (static_cast<uint32_t>(16 + 60 * x) << 16) | (static_cast<uint32_t>(16 + 60 * y) << 8) |
           99u;
}

// Adds loaders for small test pictures and a read-back of the whole 320x240 back buffer to the kit
// fixture.
class KitImagesTest : public KitTest {
   protected:
    // Writes the pixels as a BMP in the scratch folder, then loads it by its bare name as the game
    // would; the second argument is always 0 in these tests.
    int Load(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
        kit_test::WriteBmp(PathOf(name), w, h, pixels);
        return ReadGraphFile(name.c_str(), 0);
    }
    // Pixels are pushed row by row, so index y * 4 + x holds Distinct(x, y).
    int LoadDistinct() {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) pixels.push_back(Distinct(x, y));
        }
        return Load("distinct.bmp", 4, 4, pixels);
    }
    // 4x4 green with a red top-right corner.
    int LoadMarked() {
        std::vector<uint32_t> pixels(16, GREEN);
        // Index 3 is x = 3, y = 0, the top-right pixel in row-major order.
        pixels[3] = RED;
        return Load("marked.bmp", 4, 4, pixels);
    }
    // Compared whole before and after a run of calls, this copy shows that nothing at all was
    // drawn.
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }
};

// The picture is a key-coloured pixel followed by a red one; the keyed draw (last argument 1) lets
// the blue background show through the first, and the opaque draw (0) paints it.
TEST_F(KitImagesTest, KeyedDrawLeavesKeyColourOutOpaqueDrawKeepsIt) {
    SetKeyColor(71, 108, 108);
    const int image = Load("keyed.bmp", 2, 1, {KEY, RED});
    ASSERT_GE(image, 0);
    PutBox(0, 0, 320, 240, BLUE, 1);
    EXPECT_EQ(PutGraph(10, 10, image, 1), 0);
    EXPECT_EQ(PutGraph(10, 20, image, 0), 0);
    EXPECT_EQ(KitSeamReadPixel(10, 10), BLUE);
    EXPECT_EQ(KitSeamReadPixel(11, 10), RED);
    EXPECT_EQ(KitSeamReadPixel(10, 20), KEY);
    EXPECT_EQ(KitSeamReadPixel(11, 20), RED);
    // The picture is two pixels wide, so x = 12 lies past its right edge and keeps the background.
    EXPECT_EQ(KitSeamReadPixel(12, 10), BLUE);
}

TEST_F(KitImagesTest, EachImageKeepsTheKeyColourCurrentWhenItWasLoaded) {
    const int unkeyed = Load("a.bmp", 2, 1, {KEY, RED});
    SetKeyColor(71, 108, 108);
    const int keyed = Load("b.bmp", 2, 1, {KEY, RED});
    SetKeyColor(255, 0, 0);
    PutBox(0, 0, 320, 240, BLUE, 1);
    PutGraph(0, 0, unkeyed, 1);
    PutGraph(0, 1, keyed, 1);
    // The key is tied to the picture when it is loaded, so changing it afterwards changes nothing
    // already loaded.
    EXPECT_EQ(KitSeamReadPixel(0, 0), KEY);  // no key colour was set at its loading
    EXPECT_EQ(KitSeamReadPixel(1, 0), RED);
    EXPECT_EQ(KitSeamReadPixel(0, 1), BLUE);
    EXPECT_EQ(KitSeamReadPixel(1, 1), RED);  // a later key colour does not reach it
}

TEST_F(KitImagesTest, KeyMatchIsExactForLosslessPictures) {
    SetKeyColor(71, 108, 108);
    // Only the red channel differs from the key, by one; the keyed draw must still paint that
    // pixel.
    const int image = Load("near.bmp", 2, 1, {0x486C6C, KEY});  // red one step off the key
    PutBox(0, 0, 320, 240, BLUE, 1);
    PutGraph(0, 0, image, 1);
    EXPECT_EQ(KitSeamReadPixel(0, 0), 0x486C6Cu);
    EXPECT_EQ(KitSeamReadPixel(1, 0), BLUE);
}

TEST_F(KitImagesTest, JpegKeyColourIsMatchedWithinTheDecoderDrift) {
    // The fixture's left 8x8 block was saved as the key colour and decodes one step off it.
    SetKeyColor(71, 108, 108);
    const int image = ReadGraphFile(TEST_FIXTURE_DIR "/kit/keyed.jpg", 0);
    ASSERT_GE(image, 0);
    PutBox(0, 0, 320, 240, BLUE, 1);
    PutGraph(0, 0, image, 1);
    PutGraph(0, 10, image, 0);
    // Left block (x 0..7): keyed away to blue despite the drift. The block to its right stays
    // painted, as does the same left block drawn opaquely ten rows lower.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(KitSeamReadPixel(x, y), BLUE) << x << "," << y;
            EXPECT_NE(KitSeamReadPixel(x + 8, y), BLUE) << x + 8 << "," << y;
            EXPECT_NE(KitSeamReadPixel(x, y + 10), BLUE) << x << "," << y + 10;
        }
    }
}

TEST_F(KitImagesTest, MirroredDrawFlipsInPlace) {
    const int image = LoadMarked();
    EXPECT_EQ(PutGraphMirrored(20, 30, image, 0), 0);
    // The flip keeps the image at its place: red, the top-right corner, lands at the left edge,
    // (20, 30). Green fills up to x = 23, and x = 24, one past the four-pixel width, stays the
    // cleared black.
    EXPECT_EQ(KitSeamReadPixel(20, 30), RED);
    EXPECT_EQ(KitSeamReadPixel(23, 30), GREEN);
    EXPECT_EQ(KitSeamReadPixel(24, 30), BLACK);
}

// One rotated draw at (50, 50): the red corner's expected landing spot, and one more pixel with
// its expected colour.
struct RotationCase {
    double angle;
    double scale;
    int mirror;
    int redX, redY;  // where the red corner lands
    int probeX, probeY;
    uint32_t probe;  // and what another pixel shows
};

TEST_F(KitImagesTest, RotatedDrawTurnsClockwiseAboutTheCentre) {
    const int image = LoadMarked();
    const RotationCase cases[] = {
        {0.0, 1.0, 0, 51, 48, 48, 48, GREEN},                  // unturned: the image spans 48..51
        {M_PI / 2, 1.0, 0, 51, 51, 51, 48, GREEN},             // clockwise quarter: to bottom-right
        {-M_PI / 2, 1.0, 0, 48, 48, 51, 48, GREEN},            // anticlockwise: to top-left
        {M_PI, 1.0, 0, 48, 51, 51, 48, GREEN},                 // half a turn: to bottom-left
        {0.0, 1.0, 1, 48, 48, 51, 48, GREEN},                  // mirrored, unturned
        {M_PI / 2, 1.0, 1, 51, 48, 48, 48, GREEN},             // mirrored first, then turned
        {0.0, 2.0, 0, 53, 46, 52, 48, GREEN},                  // doubled: 8x8 over 46..53
        {0.0, 2.0, 0, 52, 47, 54, 54, BLACK},                  // ... and nothing beyond
        {2 * M_PI + M_PI / 2, 1.0, 0, 51, 51, 51, 48, GREEN},  // a whole turn more: the same
    };
    // Each case starts from a cleared target, so a pixel left from an earlier case cannot pass for
    // this one.
    for (const RotationCase& c : cases) {
        ClearDrawTarget();
        EXPECT_EQ(PutGraphRotated(50, 50, c.scale, c.angle, image, 0, c.mirror), 0);
        EXPECT_EQ(KitSeamReadPixel(c.redX, c.redY), RED) << c.angle << " " << c.mirror;
        EXPECT_EQ(KitSeamReadPixel(c.probeX, c.probeY), c.probe) << c.angle << " " << c.mirror;
    }  // Reaching past the top-left corner of the target: the part inside lands where it belongs.
    ClearDrawTarget();
    // Centred at (1, 1), the 4x4 image spans -1..2. A clockwise quarter turn takes red to the
    // bottom-right (2, 2); x = 3 is beyond the image and stays black.
    EXPECT_EQ(PutGraphRotated(1, 1, 1.0, M_PI / 2, image, 0, 0), 0);
    EXPECT_EQ(KitSeamReadPixel(2, 2), RED);
    EXPECT_EQ(KitSeamReadPixel(2, 0), GREEN);
    EXPECT_EQ(KitSeamReadPixel(3, 2), BLACK);
}

TEST_F(KitImagesTest, StretchedDrawCoversTheRectangleRightAndBottomExclusive) {
    const int image = LoadDistinct();
    // The right and bottom edges (18) are exclusive, so the 4x4 picture fills 8x8 pixels. Each
    // source pixel covers a 2x2 block: for example, x = 13 reads source column (13 - 10) / 2 = 1.
    EXPECT_EQ(PutGraphStretched(10, 10, 18, 18, image, 0), 0);
    for (int y = 10; y < 18; ++y) {
        for (int x = 10; x < 18; ++x) {
            EXPECT_EQ(KitSeamReadPixel(x, y), Distinct((x - 10) / 2, (y - 10) / 2))
                << x << "," << y;
        }
    }
    EXPECT_EQ(KitSeamReadPixel(18, 17), BLACK);
    EXPECT_EQ(KitSeamReadPixel(17, 18), BLACK);
    EXPECT_EQ(KitSeamReadPixel(9, 10), BLACK);
}

TEST_F(KitImagesTest, PartDrawTakesTheSourceRectangle) {
    const int image = LoadDistinct();
    // Source rectangle at (1, 2), 2x2. It covers columns 1..2 and rows 2..3, drawn at (100, 100).
    EXPECT_EQ(PutGraphPart(100, 100, 1, 2, 2, 2, image, 0, 0), 0);
    EXPECT_EQ(KitSeamReadPixel(100, 100), Distinct(1, 2));
    EXPECT_EQ(KitSeamReadPixel(101, 100), Distinct(2, 2));
    EXPECT_EQ(KitSeamReadPixel(101, 101), Distinct(2, 3));
    EXPECT_EQ(KitSeamReadPixel(102, 100), BLACK);
    EXPECT_EQ(KitSeamReadPixel(100, 102), BLACK);

    // Mirrored, the same part swaps its columns within the same two destination columns.
    EXPECT_EQ(PutGraphPart(200, 100, 1, 2, 2, 2, image, 0, 1), 0);  // mirrored
    EXPECT_EQ(KitSeamReadPixel(200, 100), Distinct(2, 2));
    EXPECT_EQ(KitSeamReadPixel(201, 100), Distinct(1, 2));

    // A source reaching past the picture draws the part inside, where it would have stood.
    EXPECT_EQ(PutGraphPart(50, 150, -1, 3, 3, 3, image, 0, 0), 0);
    // Source columns -1..1 and rows 3..5. Only columns 0..1 of row 3 exist, so column -1's spot
    // (50) and row 4's spot (151) stay black, and column 0 lands at 51.
    EXPECT_EQ(KitSeamReadPixel(50, 150), BLACK);
    EXPECT_EQ(KitSeamReadPixel(51, 150), Distinct(0, 3));
    EXPECT_EQ(KitSeamReadPixel(52, 150), Distinct(1, 3));
    EXPECT_EQ(KitSeamReadPixel(51, 151), BLACK);
    // Mirrored with height 1, source column 1 draws at 80 and column 0 at 81. The missing column
    // -1 falls at 82, the right end.
    EXPECT_EQ(PutGraphPart(80, 150, -1, 3, 3, 1, image, 0, 1), 0);  // mirrored: cut goes right
    EXPECT_EQ(KitSeamReadPixel(80, 150), Distinct(1, 3));
    EXPECT_EQ(KitSeamReadPixel(81, 150), Distinct(0, 3));
    EXPECT_EQ(KitSeamReadPixel(82, 150), BLACK);
}

TEST_F(KitImagesTest, CutPartsAreRectanglesOfTheSamePixels) {
    SetKeyColor(71, 108, 108);
    const int sheet = LoadDistinct();
    // Cuts the 2x2 block at (1, 1) of the sheet as a new handle.
    const int part = CutGraphPart(1, 1, 2, 2, sheet);
    ASSERT_GE(part, 0);
    EXPECT_NE(part, sheet);
    int w = 0;
    int h = 0;
    EXPECT_EQ(GetGraphSize(part, &w, &h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    PutGraph(10, 10, part, 1);
    EXPECT_EQ(KitSeamReadPixel(10, 10), Distinct(1, 1));
    EXPECT_EQ(KitSeamReadPixel(11, 11), Distinct(2, 2));
    EXPECT_EQ(KitSeamReadPixel(12, 12), BLACK);

    // Column 1 of the part is sheet column 2, so this yields sheet pixels (2, 1) and (2, 2).
    const int ofPart = CutGraphPart(1, 0, 1, 2, part);  // relative to the part
    PutGraph(20, 10, ofPart, 1);
    EXPECT_EQ(KitSeamReadPixel(20, 10), Distinct(2, 1));
    EXPECT_EQ(KitSeamReadPixel(20, 11), Distinct(2, 2));

    struct CutCase {
        int x, y, w, h;
        int expectW, expectH;  // 0: no handle
    };
    // (3, 3, 5, 5) keeps only the sheet's last pixel, 1x1. (-2, 0, 3, 4) keeps only column 0, 1x4.
    // Width 0 or a start at x = 4 leaves nothing.
    const CutCase cases[] = {
        {3, 3, 5, 5, 1, 1},   // reaching past the corner: clipped
        {-2, 0, 3, 4, 1, 4},  // starting left of the picture: clipped
        {4, 0, 2, 2, 0, 0},   // wholly outside
        {0, 0, 0, 2, 0, 0},   // empty
        {0, 0, 4, 4, 4, 4},   // the whole picture
    };
    for (const CutCase& c : cases) {
        const int cut = CutGraphPart(c.x, c.y, c.w, c.h, sheet);
        if (c.expectW == 0) {
            EXPECT_EQ(cut, -1) << c.x << "," << c.y;
            continue;
        }
        ASSERT_GE(cut, 0);
        GetGraphSize(cut, &w, &h);
        EXPECT_EQ(w, c.expectW);
        EXPECT_EQ(h, c.expectH);
    }
    // Clipping drops the columns left of the picture, so the cut's first pixel is sheet (0, 0).
    const int clipped = CutGraphPart(-2, 0, 3, 4, sheet);
    PutGraph(30, 10, clipped, 0);
    EXPECT_EQ(KitSeamReadPixel(30, 10), Distinct(0, 0));
    EXPECT_EQ(CutGraphPart(0, 0, 1, 1, -1), -1);
}

TEST_F(KitImagesTest, BadHandlesDrawNothing) {
    const int image = LoadMarked();
    PutBox(0, 0, 320, 240, BLUE, 1);
    // An additive blend at full strength lets any stray draw alter the blue frame that the final
    // comparison checks.
    SetBlendState(BLEND_ADD, 255);
    const std::vector<uint32_t> before = Frame();
    // Only one picture is loaded, so image + 1 names no picture; the list also reaches well past
    // it.
    for (int handle : {-1, -2, image + 1, 4095, 4096, 100000}) {
        EXPECT_EQ(PutGraph(0, 0, handle, 0), -1);
        EXPECT_EQ(PutGraph(0, 0, handle, 1), -1);
        EXPECT_EQ(PutGraphMirrored(0, 0, handle, 1), -1);
        EXPECT_EQ(PutGraphRotated(50, 50, 1.0, 0.5, handle, 1, 0), -1);
        EXPECT_EQ(PutGraphStretched(0, 0, 320, 240, handle, 0), -1);
        EXPECT_EQ(PutGraphPart(0, 0, 0, 0, 4, 4, handle, 0, 0), -1);
        EXPECT_EQ(GetGraphSize(handle, nullptr, nullptr), -1);
        // The back buffer's own handle is a valid target to select, so it is kept out of that
        // check.
        if (handle != DRAW_TARGET_BACK) {
            EXPECT_EQ(SelectDrawTarget(handle), -1);
        }
    }
    EXPECT_EQ(Frame(), before);
}

TEST_F(KitImagesTest, MissingOrBrokenPicturesGiveNoHandle) {
    EXPECT_EQ(ReadGraphFile("nothere.png", 0), -1);
    // A backslash path, as the game writes them, to a file that does not exist.
    EXPECT_EQ(ReadGraphFile("dats\\nothere.bmp", 0), -1);
    kit_test::WriteBytes(PathOf("garbage.png"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(ReadGraphFile("garbage.png", 0), -1);
    kit_test::WriteBytes(PathOf("empty.bmp"), {});
    EXPECT_EQ(ReadGraphFile("empty.bmp", 0), -1);
    // A BMP header promising more pixels than follow.
    kit_test::WriteBmp(PathOf("whole.bmp"), 8, 8, std::vector<uint32_t>(64, RED));
    FILE* whole = std::fopen(PathOf("whole.bmp").c_str(), "rb");
    ASSERT_NE(whole, nullptr);
    // The first 70 bytes of an 8x8 BMP keep its header but only a few of its 64 pixels.
    std::vector<uint8_t> bytes(70);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), whole), bytes.size());
    std::fclose(whole);
    kit_test::WriteBytes(PathOf("short.bmp"), bytes);
    EXPECT_EQ(ReadGraphFile("short.bmp", 0), -1);
    EXPECT_EQ(ReadGraphFile(nullptr, 0), -1);
    // A good picture still loads after the failures above.
    EXPECT_GE(LoadMarked(), 0);  // the kit is still fine
}

TEST_F(KitImagesTest, PicturesInSubfoldersLoadByGamePath) {
    // The scratch path is single-quoted so that the shell takes it as one word.
    ASSERT_EQ(std::system(("mkdir -p '" + PathOf("dats") + "'").c_str()), 0);
    kit_test::WriteBmp(PathOf("dats/pic.bmp"), 3, 2, std::vector<uint32_t>(6, RED));
    // The game's backslash path finds the picture in the dats subfolder made above.
    const int image = ReadGraphFile("dats\\pic.bmp", 0);
    ASSERT_GE(image, 0);
    int w = 0;
    int h = 0;
    GetGraphSize(image, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
}

TEST_F(KitImagesTest, AFullHandleTableGivesNoHandleAndKeepsWorking) {
    const int sheet = LoadDistinct();
    int last = -1;
    int made = 0;
    // Cuts 1x1 parts until the table refuses one; the 5000 tries exceed the expected 4095 handles.
    for (int i = 0; i < 5000; ++i) {
        const int cut = CutGraphPart(i % 4, 0, 1, 1, sheet);
        if (cut < 0) break;
        last = cut;
        ++made;
    }
    EXPECT_EQ(made, 4095);
    EXPECT_EQ(CutGraphPart(0, 0, 1, 1, sheet), -1);
    // Once the table is full, loading a file gives no handle either, even one that loaded before.
    EXPECT_EQ(ReadGraphFile("distinct.bmp", 0), -1);
    EXPECT_EQ(PutGraph(0, 0, last, 0), 0);
    // The last cut was made at i = 4094, taking sheet column 4094 % 4 = 2, so it still draws
    // Distinct(2, 0).
    EXPECT_EQ(KitSeamReadPixel(0, 0), Distinct((4095 - 1) % 4, 0));
}

}  // namespace
