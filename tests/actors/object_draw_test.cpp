// Drawing of the stage objects on the real kit (headless, software renderer), checked by the
// pixels: each kind's image and placement, truncation toward zero, the shake offset, the turned
// needles and exhibits, the fuse above a lit bomb, items under hostiles and older objects over
// newer ones, and slots or indices that hold no image.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "actors/kinds.h"
#include "actors/object_draw.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "object_test_support.h"
#include "shell/assets.h"
#include "tests/stage/world_fixture.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t MARK = 0xFFFFFF;  // the top-right corner of the images drawn turned
// The mark is a 4-pixel square in the image's top-right corner: for a 16-pixel image at 92, it
// covers x 104-107 and y 92-95. The turn cases probe one pixel inside it, so a quarter turn moves
// that pixel fully into another corner.
constexpr int MARK_SIZE = 4;

// Image i of a set is one solid colour that names both: red from the index, green from the set.
uint32_t ColourOf(int set, int index) {
    // Every image gets a blue byte of 0x40, so no image colour can equal BLACK or MARK. The red
    // byte runs from 20 for index 0 to 210 for index 19, so each image in a set differs from the
    // others.
    return static_cast<uint32_t>((20 + 10 * index) << 16 | (8 + 16 * set) << 8 | 0x40);
}

// Each entry gives how many images the set gets and the side, in pixels, of each square image.
struct SetSize {
    int set, count, size;
};
// Only these sets get images in SetUp. Every other slot stays -1, so anything drawn from another
// set leaves the screen black.
constexpr SetSize usedSets[] = {
    {SPRITES_OBJECTS, 20, 16}, {SPRITES_TRAP_CANNON, 2, 128}, {SPRITES_BULLET, 4, 32},
    {SPRITES_FUSE, 4, 32},     {SPRITES_BIG_CANNON, 2, 128},
};

// These three object images carry the mark, so a test can tell which way they were turned. The
// turn test expects the needle to use image 9 and each exhibit to use the image whose index equals
// its kind.
bool DrawnTurned(int set, int index) {
    return set == SPRITES_OBJECTS && (index == 5 || index == 7 || index == 9);
}

class ObjectDraw : public WorldKitTest {
   protected:
    // The guard is built with the fixture, before SetUp runs, so it saves the handles before they
    // are overwritten here. It puts them back when the fixture is destroyed.
    void SetUp() override {
        WorldKitTest::SetUp();
        // If the base fixture could not start the kit, no images are loaded into it.
        if (HasFatalFailure()) return;
        // Every handle is reset to -1 first, so a slot that loads no image cannot keep a handle
        // from earlier.
        for (auto& set : spriteHandles) {
            for (int& handle : set) handle = -1;
        }
        for (const SetSize& s : usedSets) {
            for (int i = 0; i < s.count; ++i) {
                std::string name = "set" + std::to_string(s.set) + "_" + std::to_string(i) + ".bmp";
                uint32_t colour = ColourOf(s.set, i);
                bool marked = DrawnTurned(s.set, i);
                int size = s.size;
                // The lambda copies size, marked and colour, because the loop variables change
                // before the bitmap is used.
                scratch_.Write(name, BmpBytes(size, size, [=](int x, int y) {
                                   bool corner = x >= size - MARK_SIZE && y < MARK_SIZE;
                                   return marked && corner ? MARK : colour;
                               }));
                spriteHandles[s.set][i] = ReadGraphFile((scratch_.path() / name).c_str(), 0);
                // A failed load stops this test at once, since every later pixel check would be
                // meaningless without the image.
                ASSERT_NE(spriteHandles[s.set][i], -1) << name;
            }
        }
    }

    // Every check reads the back buffer, so each case selects it and turns blending off before it
    // clears the buffer to black.
    static void Clear() {
        SelectDrawTarget(DRAW_TARGET_BACK);
        SetBlendState(BLEND_NONE, 0);
        ClearDrawTarget();
    }

    static bool AllBlack() {
        std::vector<uint32_t> pixels(320 * 240);
        // A failed read counts as not black, so a kit that cannot read pixels back cannot pass an
        // "empty screen" check.
        if (!KitSeamReadBackBuffer(pixels.data(), 320, 240)) return false;
        for (uint32_t p : pixels) {
            if (p != BLACK) return false;
        }
        return true;
    }

    // The image of size n is drawn with its top-left corner at (left, top): its corners show its
    // colour and, unless something else is drawn beside it, the pixels just outside them are
    // black (where they are on the screen).
    static void ExpectImageAt(int left, int top, int n, uint32_t colour, const std::string& what,
                              bool aloneThere = true) {
        // Only pixels on the 320 by 240 screen are checked, so an image that is partly off the
        // screen can still be checked by its visible corners.
        auto on = [](int x, int y) { return x >= 0 && x < 320 && y >= 0 && y < 240; };
        const int xs[] = {left, left + n - 1};
        const int ys[] = {top, top + n - 1};
        for (int x : xs) {
            for (int y : ys) {
                if (on(x, y)) {
                    EXPECT_EQ(KitSeamReadPixel(x, y), colour) << what << " at " << x << "," << y;
                }
            }
        }
        // Callers pass false where another image, such as a fuse above a bomb, covers one of the
        // pixels just outside.
        if (!aloneThere) return;
        // One pixel left of and one above the top-left corner, and one right of and one below the
        // bottom-right corner. If an image is shifted or scaled by one pixel, one of these pixels
        // is no longer black.
        const int outside[][2] = {
            {left - 1, top}, {left, top - 1}, {left + n, top + n - 1}, {left + n - 1, top + n}};
        for (const auto& p : outside) {
            if (on(p[0], p[1])) {
                EXPECT_EQ(KitSeamReadPixel(p[0], p[1]), BLACK)
                    << what << " at " << p[0] << "," << p[1];
            }
        }
    }

    SharedStateGuard guard_;
};

// ---- Images by kind ----

struct ImageCase {
    int kind, frame;
    int set, index;  // index -1: nothing drawn
    // The side, in pixels, of the square image. Half of it, taken from the position, gives the
    // expected top-left corner.
    int size;
};

TEST_F(ObjectDraw, EachHostileKindShowsItsImageCentredOnItsPosition) {
    // A frame that goes past its set draws nothing, as with trap cannon frame 2 and bullet frame
    // 4. A frame of -1 also draws nothing. Kinds 18, -1 and 1000 are expected to show image 3,
    // like most plain hostiles.
    const ImageCase cases[] = {
        {HOSTILE_SITTER, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_HOPPER, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_HOPPER_CARRIER, 0, SPRITES_OBJECTS, 1, 16},
        {HOSTILE_CHARGER, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_TRAP_CANNON, 0, SPRITES_TRAP_CANNON, 0, 128},
        {HOSTILE_TRAP_CANNON, 1, SPRITES_TRAP_CANNON, 1, 128},
        {HOSTILE_TRAP_CANNON, 2, SPRITES_TRAP_CANNON, -1, 128},
        {HOSTILE_TRAP_CANNON, -1, SPRITES_TRAP_CANNON, -1, 128},
        {HOSTILE_BULLET, 0, SPRITES_BULLET, 0, 32},
        {HOSTILE_BULLET, 3, SPRITES_BULLET, 3, 32},
        {HOSTILE_BULLET, 4, SPRITES_BULLET, -1, 32},
        {HOSTILE_RING_BOMB, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_LINE_BOMB, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_HOPPER_BOMB, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_RUNNER, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_BOUNCER_VERTICAL, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_BOUNCER_HORIZONTAL, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_BOUNCER_DIAGONAL, 5, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_BIG_CANNON, 0, SPRITES_BIG_CANNON, 0, 128},
        {HOSTILE_BIG_CANNON, 1, SPRITES_BIG_CANNON, 1, 128},
        {HOSTILE_BIG_CANNON, 2, SPRITES_BIG_CANNON, -1, 128},
        {HOSTILE_THROWN, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_NEEDLE, 0, SPRITES_OBJECTS, 9, 16},
        {HOSTILE_ORBITER, 0, SPRITES_OBJECTS, 3, 16},
        {HOSTILE_DROP_BOMB, 0, SPRITES_OBJECTS, 10, 16},
        {18, 0, SPRITES_OBJECTS, 3, 16},
        {-1, 0, SPRITES_OBJECTS, 3, 16},
        {1000, 0, SPRITES_OBJECTS, 3, 16},
    };
    for (const ImageCase& c : cases) {
        std::string what = "kind " + std::to_string(c.kind) + " frame " + std::to_string(c.frame);
        SCOPED_TRACE(what);
        // The pool is emptied for each case, so only the object placed here exists.
        objectPool.Reset();
        Actor* o = Place(TYPE_HOSTILE, c.kind, 160.0, 120.0);
        o->frame = c.frame;
        Clear();
        DrawHostile(o);
        if (c.index < 0) {
            EXPECT_TRUE(AllBlack());
            continue;
        }
        // A 16-pixel image at (160, 120) starts at (152, 112). A 128-pixel cannon starts at (96,
        // 56).
        int half = c.size / 2;
        // The needle's corner is marked; its other three corners show the image's colour.
        if (c.kind == HOSTILE_NEEDLE) {
            EXPECT_EQ(KitSeamReadPixel(160 - half, 120 - half), ColourOf(c.set, c.index));
            EXPECT_EQ(KitSeamReadPixel(160 + half - 1, 120 - half), MARK);
            // This is the first pixel right of the needle's marked corner, so it shows the image
            // is 16 pixels wide and not wider.
            EXPECT_EQ(KitSeamReadPixel(160 + half, 120), BLACK);
            continue;
        }
        ExpectImageAt(160 - half, 120 - half, c.size, ColourOf(c.set, c.index), what);
        // Drawn as a hostile only.
        o->type = TYPE_ITEM;
        Clear();
        DrawHostile(o);
        EXPECT_TRUE(AllBlack());
    }
}

TEST_F(ObjectDraw, EachItemKindShowsItsImage) {
    // For item kinds 10 and 19 the expected image is the kind itself, while kind 20 is expected to
    // draw nothing. For a victory item, the frame is added to image 11.
    const ImageCase cases[] = {
        {ITEM_CHOICE_POOR_A, 0, SPRITES_OBJECTS, 0, 16},
        {ITEM_CHOICE_WISE, 0, SPRITES_OBJECTS, 1, 16},
        {ITEM_CHOICE_POOR_B, 0, SPRITES_OBJECTS, 2, 16},
        {ITEM_PLAIN, 0, SPRITES_OBJECTS, 3, 16},
        {ITEM_CHESTNUT, 0, SPRITES_OBJECTS, 4, 16},
        {ITEM_EXHIBIT_TUNA, 0, SPRITES_OBJECTS, 6, 16},
        {ITEM_EXHIBIT_PORTRAIT, 0, SPRITES_OBJECTS, 8, 16},
        {ITEM_VICTORY, 0, SPRITES_OBJECTS, 11, 16},
        {ITEM_VICTORY, 1, SPRITES_OBJECTS, 12, 16},
        {ITEM_VICTORY, 9, SPRITES_OBJECTS, -1, 16},  // 11 + 9 is past the set
        {ITEM_VICTORY, -12, SPRITES_OBJECTS, -1, 16},
        {10, 0, SPRITES_OBJECTS, 10, 16},
        {19, 0, SPRITES_OBJECTS, 19, 16},
        {20, 0, SPRITES_OBJECTS, -1, 16},
        {-1, 0, SPRITES_OBJECTS, -1, 16},
    };
    for (const ImageCase& c : cases) {
        std::string what = "kind " + std::to_string(c.kind) + " frame " + std::to_string(c.frame);
        SCOPED_TRACE(what);
        objectPool.Reset();
        // The position minus 8 gives the top-left corner (52, 192) that every case checks.
        Actor* o = Place(TYPE_ITEM, c.kind, 60.0, 200.0);
        o->frame = c.frame;
        Clear();
        DrawItem(o);
        if (c.index < 0) {
            EXPECT_TRUE(AllBlack());
            continue;
        }
        ExpectImageAt(52, 192, 16, ColourOf(c.set, c.index), what);
        o->type = TYPE_HOSTILE;  // drawn as an item only
        Clear();
        DrawItem(o);
        EXPECT_TRUE(AllBlack());
    }
}

// ---- Placement ----

struct PlaceCase {
    double x, y;
    // The expected top-left corner of the 16-pixel image.
    int left, top;
};

TEST_F(ObjectDraw, PositionsAreTruncatedTowardZeroAfterTheBoxOffset) {
    // The top-left corner is the position minus 8, truncated toward zero. For example, -3.7 - 8 =
    // -11.7 becomes -11, and 311.9 - 8 = 303.9 becomes 303.
    const PlaceCase cases[] = {
        {-3.7, 50.9, -11, 42},  // not -12: toward zero, not down
        {100.99, -3.2, 92, -11},  {-0.5, -0.5, -8, -8}, {7.999, 8.0, 0, 0},  // -0.001 goes to 0
        {311.9, 231.9, 303, 223},
    };
    for (const PlaceCase& c : cases) {
        std::string what = std::to_string(c.x) + "," + std::to_string(c.y);
        objectPool.Reset();
        Actor* sitter = Place(TYPE_HOSTILE, HOSTILE_SITTER, c.x, c.y);
        Clear();
        DrawHostile(sitter);
        ExpectImageAt(c.left, c.top, 16, ColourOf(SPRITES_OBJECTS, 3), "hostile " + what);
        // The sitter is still in the pool, but only DrawItem is called on the chestnut, so the
        // sitter does not show.
        Actor* chestnut = Place(TYPE_ITEM, ITEM_CHESTNUT, c.x, c.y);
        Clear();
        DrawItem(chestnut);
        ExpectImageAt(c.left, c.top, 16, ColourOf(SPRITES_OBJECTS, 4), "item " + what);
    }
}

TEST_F(ObjectDraw, TurnedImagesAreCentredOnTheTruncatedPosition) {
    Actor* needle = Place(TYPE_HOSTILE, HOSTILE_NEEDLE, 100.9, 60.9);
    // The y of 200.5 truncates to 200, so the cow spans y 192-207.
    Actor* cow = Place(TYPE_ITEM, ITEM_EXHIBIT_COW, -0.9, 200.5);
    Clear();
    DrawHostile(needle);
    DrawItem(cow);
    // The needle's centre truncates to (100, 60): it covers x 92-107 and y 52-67.
    EXPECT_EQ(KitSeamReadPixel(92, 52), ColourOf(SPRITES_OBJECTS, 9));
    EXPECT_EQ(KitSeamReadPixel(91, 52), BLACK);
    EXPECT_EQ(KitSeamReadPixel(92, 51), BLACK);
    EXPECT_EQ(KitSeamReadPixel(107, 52), MARK);
    EXPECT_EQ(KitSeamReadPixel(108, 52), BLACK);
    EXPECT_EQ(KitSeamReadPixel(107, 67), ColourOf(SPRITES_OBJECTS, 9));
    EXPECT_EQ(KitSeamReadPixel(107, 68), BLACK);
    // The cow's centre truncates to 0, so its left half is off the screen.
    EXPECT_EQ(KitSeamReadPixel(0, 192), ColourOf(SPRITES_OBJECTS, 5));
    // With its centre at 0, the cow covers x -8 to 7, so its marked corner ends at column 7.
    EXPECT_EQ(KitSeamReadPixel(7, 192), MARK);
    EXPECT_EQ(KitSeamReadPixel(8, 192), BLACK);
    EXPECT_EQ(KitSeamReadPixel(0, 207), ColourOf(SPRITES_OBJECTS, 5));
    EXPECT_EQ(KitSeamReadPixel(0, 208), BLACK);
}

struct TurnCase {
    int type, kind;
    double angle;
    int markX, markY;  // a pixel inside the marked corner after the turn
};

TEST_F(ObjectDraw, NeedlesAndTurningExhibitsAreDrawnTurnedClockwiseByTheirAngle) {
    // Centred on (100, 100): the image covers 92-107; the mark starts at the top right.
    const TurnCase cases[] = {
        {TYPE_HOSTILE, HOSTILE_NEEDLE, 0.0, 106, 93},
        {TYPE_HOSTILE, HOSTILE_NEEDLE, pi / 2, 106, 106},
        {TYPE_HOSTILE, HOSTILE_NEEDLE, pi, 93, 106},
        {TYPE_ITEM, ITEM_EXHIBIT_COW, 3 * pi / 2, 93, 93},
        {TYPE_ITEM, ITEM_EXHIBIT_COW, pi / 2, 106, 106},
        {TYPE_ITEM, ITEM_EXHIBIT_COMB, pi, 93, 106},
        {TYPE_ITEM, ITEM_EXHIBIT_COMB, 0.0, 106, 93},
    };
    // A clockwise quarter turn moves the mark from the top right to the bottom right (106, 106). A
    // half turn moves it to the bottom left (93, 106), and three quarters to the top left (93,
    // 93).
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.angle));
        objectPool.Reset();
        Actor* o = Place(c.type, c.kind, 100.0, 100.0);
        o->angle = c.angle;
        Clear();
        if (c.type == TYPE_HOSTILE) {
            DrawHostile(o);
        } else {
            DrawItem(o);
        }
        uint32_t base = ColourOf(SPRITES_OBJECTS, c.type == TYPE_HOSTILE ? 9 : c.kind);
        EXPECT_EQ(KitSeamReadPixel(c.markX, c.markY), MARK);
        // The other three corners show the image itself.
        const int corners[][2] = {{93, 93}, {106, 93}, {93, 106}, {106, 106}};
        for (const auto& p : corners) {
            // The marked corner is skipped here because it was checked just above.
            if (p[0] == c.markX && p[1] == c.markY) continue;
            EXPECT_EQ(KitSeamReadPixel(p[0], p[1]), base) << p[0] << "," << p[1];
        }
    }
}

TEST_F(ObjectDraw, TheShakeOffsetMovesEveryObjectImage) {
    // The shake is taken away from each position. The sitter at (40, 40) is drawn at (32 - 3, 32 +
    // 2) = (29, 34). The fuse, which sits 16 left of and 40 above the bomb, is drawn at (200 - 16
    // - 3, 100 - 40 + 2) = (181, 62).
    gameState.shakeX = 3;
    gameState.shakeY = -2;
    Actor* sitter = Place(TYPE_HOSTILE, HOSTILE_SITTER, 40.0, 40.0);
    Actor* needle = Place(TYPE_HOSTILE, HOSTILE_NEEDLE, 100.0, 40.0);
    Actor* bomb = Place(TYPE_HOSTILE, HOSTILE_RING_BOMB, 200.0, 100.0);
    // A non-zero actionTimer lights the bomb, so its fuse is drawn too.
    bomb->actionTimer = 1;
    Actor* chestnut = Place(TYPE_ITEM, ITEM_CHESTNUT, 40.0, 200.0);
    Actor* cow = Place(TYPE_ITEM, ITEM_EXHIBIT_COW, 100.0, 200.0);
    Clear();
    for (Actor* h : {sitter, needle, bomb}) DrawHostile(h);
    for (Actor* i : {chestnut, cow}) DrawItem(i);
    ExpectImageAt(29, 34, 16, ColourOf(SPRITES_OBJECTS, 3), "sitter");
    EXPECT_EQ(KitSeamReadPixel(89, 34), ColourOf(SPRITES_OBJECTS, 9));
    EXPECT_EQ(KitSeamReadPixel(88, 34), BLACK);
    EXPECT_EQ(KitSeamReadPixel(89, 33), BLACK);
    // The pixel just above the bomb, (189, 93), lies inside the fuse, which covers y 62-93. So the
    // outside check is turned off.
    ExpectImageAt(189, 94, 16, ColourOf(SPRITES_OBJECTS, 3), "bomb", false);
    ExpectImageAt(181, 62, 32, ColourOf(SPRITES_FUSE, 3), "fuse");
    ExpectImageAt(29, 194, 16, ColourOf(SPRITES_OBJECTS, 4), "chestnut");
    EXPECT_EQ(KitSeamReadPixel(89, 194), ColourOf(SPRITES_OBJECTS, 5));
    EXPECT_EQ(KitSeamReadPixel(88, 194), BLACK);
}

// ---- The fuse ----

struct FuseCase {
    int kind, actionTimer, aiCounter;
    // The index of the expected fuse image.
    int image;  // -1: no indicator
};

TEST_F(ObjectDraw, ALitBombShowsItsFuseBurningDownAboveIt) {
    // The expected image drops by one every 20 counts. Counts 0-19 give 3 and 60-79 give 0, while
    // 80 gives none. Count -19 still gives 3, but -20 gives none. Any non-zero actionTimer lights
    // the bomb, and among these cases only ring and line bombs show a fuse.
    const FuseCase cases[] = {
        {HOSTILE_RING_BOMB, 1, 0, 3},    {HOSTILE_RING_BOMB, 1, 19, 3},
        {HOSTILE_RING_BOMB, 1, 20, 2},   {HOSTILE_RING_BOMB, 1, 39, 2},
        {HOSTILE_RING_BOMB, 1, 40, 1},   {HOSTILE_RING_BOMB, 1, 59, 1},
        {HOSTILE_RING_BOMB, 1, 60, 0},   {HOSTILE_RING_BOMB, 1, 79, 0},
        {HOSTILE_RING_BOMB, 1, 80, -1},  {HOSTILE_RING_BOMB, 1, -19, 3},
        {HOSTILE_RING_BOMB, 1, -20, -1}, {HOSTILE_RING_BOMB, 7, 25, 2},
        {HOSTILE_RING_BOMB, 0, 0, -1},   {HOSTILE_LINE_BOMB, 1, 45, 1},
        {HOSTILE_LINE_BOMB, 0, 45, -1},  {HOSTILE_HOPPER_BOMB, 1, 0, -1},
        {HOSTILE_RUNNER, 1, 0, -1},      {HOSTILE_SITTER, 1, 0, -1},
    };
    for (const FuseCase& c : cases) {
        std::string what = std::to_string(c.kind) + " lit " + std::to_string(c.actionTimer) +
                           " count " + std::to_string(c.aiCounter);
        SCOPED_TRACE(what);
        objectPool.Reset();
        // The bomb at 100.5 starts at trunc(92.5) = 92. Its fuse starts at trunc(84.5) = 84 and
        // trunc(60.5) = 60.
        Actor* bomb = Place(TYPE_HOSTILE, c.kind, 100.5, 100.5);
        bomb->actionTimer = c.actionTimer;
        bomb->aiCounter = c.aiCounter;
        Clear();
        DrawHostile(bomb);
        // The fuse covers x 84-115 and y 60-91, which includes the pixel just above the bomb. So
        // the outside check is made only when no fuse is expected.
        ExpectImageAt(92, 92, 16, ColourOf(SPRITES_OBJECTS, 3), "bomb", c.image < 0);
        // The indicator's 32 px from (84, 60): centred above the bomb, 8 px above its centre.
        if (c.image >= 0) {
            ExpectImageAt(84, 60, 32, ColourOf(SPRITES_FUSE, c.image), "fuse");
        } else {
            // The top-left, middle and bottom-right pixels of where the fuse would be must all
            // stay black.
            EXPECT_EQ(KitSeamReadPixel(84, 60), BLACK);
            EXPECT_EQ(KitSeamReadPixel(100, 80), BLACK);
            EXPECT_EQ(KitSeamReadPixel(115, 91), BLACK);
        }
    }
}

TEST_F(ObjectDraw, TheFuseIsPlacedByTruncatingAfterTheOffset) {
    Actor* bomb = Place(TYPE_HOSTILE, HOSTILE_LINE_BOMB, 10.5, 39.5);
    bomb->actionTimer = 1;
    Clear();
    DrawHostile(bomb);
    // trunc(10.5 - 16) = -5 and trunc(39.5 - 40) = 0: the indicator's right column is 26.
    EXPECT_EQ(KitSeamReadPixel(26, 0), ColourOf(SPRITES_FUSE, 3));
    EXPECT_EQ(KitSeamReadPixel(27, 0), BLACK);
    EXPECT_EQ(KitSeamReadPixel(0, 31), ColourOf(SPRITES_FUSE, 3));
    EXPECT_EQ(KitSeamReadPixel(0, 32), BLACK);
}

TEST_F(ObjectDraw, ABombWithoutItsImageShowsNoFuseEither) {
    // The fuse images stay loaded, so a black screen shows that the fuse is drawn only when the
    // bomb's own image is.
    spriteHandles[SPRITES_OBJECTS][3] = -1;
    Actor* bomb = Place(TYPE_HOSTILE, HOSTILE_RING_BOMB, 100.0, 100.0);
    bomb->actionTimer = 1;
    Clear();
    DrawHostile(bomb);
    EXPECT_TRUE(AllBlack());
}

// ---- Order ----

TEST_F(ObjectDraw, ItemsLieUnderHostilesAndOlderObjectsOverNewer) {
    // Both orders of spawning: the hostile covers the item either way.
    Place(TYPE_ITEM, ITEM_CHESTNUT, 40.0, 40.0);
    // The chestnut covers x 32-47 and the carrier covers x 36-51. Column 33 shows only the
    // chestnut, while column 40 must show the carrier.
    Place(TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, 44.0, 40.0);
    Place(TYPE_HOSTILE, HOSTILE_DROP_BOMB, 100.0, 40.0);
    Place(TYPE_ITEM, ITEM_CHOICE_POOR_B, 104.0, 40.0);
    // Within a pass the older object is drawn last, over the newer.
    Place(TYPE_ITEM, ITEM_PLAIN, 160.0, 40.0);
    Place(TYPE_ITEM, ITEM_CHOICE_POOR_A, 164.0, 40.0);
    Place(TYPE_HOSTILE, HOSTILE_SITTER, 220.0, 40.0);
    Place(TYPE_HOSTILE, HOSTILE_NEEDLE, 224.0, 40.0);
    // A removed record waiting for the sweep is not drawn.
    Actor* removed = Place(TYPE_HOSTILE, HOSTILE_BULLET, 160.0, 150.0);
    // The bullet images are loaded, so a black pixel at (160, 150) means this record was skipped.
    removed->alive = 0;
    Clear();
    DrawBossAndObjects();
    // Each pair overlaps where x 32-47 and 36-51 do, and so on.
    EXPECT_EQ(KitSeamReadPixel(33, 40), ColourOf(SPRITES_OBJECTS, 4));
    EXPECT_EQ(KitSeamReadPixel(40, 40), ColourOf(SPRITES_OBJECTS, 1));
    EXPECT_EQ(KitSeamReadPixel(100, 40), ColourOf(SPRITES_OBJECTS, 10));
    EXPECT_EQ(KitSeamReadPixel(110, 40), ColourOf(SPRITES_OBJECTS, 2));
    EXPECT_EQ(KitSeamReadPixel(165, 40), ColourOf(SPRITES_OBJECTS, 3));
    EXPECT_EQ(KitSeamReadPixel(170, 40), ColourOf(SPRITES_OBJECTS, 0));
    EXPECT_EQ(KitSeamReadPixel(225, 40), ColourOf(SPRITES_OBJECTS, 3));
    EXPECT_EQ(KitSeamReadPixel(230, 40), ColourOf(SPRITES_OBJECTS, 9));
    EXPECT_EQ(KitSeamReadPixel(160, 150), BLACK);
}

// ---- The image table's guard ----

struct SpriteCase {
    int set, index;
    bool exists;
};

TEST_F(ObjectDraw, SpriteImageGivesMinusOneOutsideEachSet) {
    // The sets differ in size: the player set has 40 images and the life pip set has 4. So the
    // bounds must come from each set's own count. A set of -1 or SPRITE_SET_COUNT gives -1 for any
    // index.
    const SpriteCase cases[] = {
        {SPRITES_OBJECTS, 0, true},
        {SPRITES_OBJECTS, 19, true},
        {SPRITES_OBJECTS, 20, false},
        {SPRITES_OBJECTS, -1, false},
        {SPRITES_TRAP_CANNON, 1, true},
        {SPRITES_TRAP_CANNON, 2, false},
        {SPRITES_BULLET, 3, true},
        {SPRITES_BULLET, 4, false},
        {SPRITES_FUSE, 3, true},
        {SPRITES_FUSE, 4, false},
        {SPRITES_BIG_CANNON, 1, true},
        {SPRITES_BIG_CANNON, 2, false},
        {SPRITES_PLAYER, 39, true},
        {SPRITES_PLAYER, 40, false},
        {-1, 0, false},
        {SPRITE_SET_COUNT, 0, false},
        {SPRITES_LIFE_PIP, 3, true},
        {SPRITES_LIFE_PIP, 4, false},
    };
    // Every slot holds a value of its own, so a wrong slot shows.
    for (int s = 0; s < SPRITE_SET_COUNT; ++s) {
        // For example, set 2 index 3 holds 1203, so a lookup that reads a neighbouring slot
        // returns a different number.
        for (int i = 0; i < SPRITES_PER_SET; ++i) spriteHandles[s][i] = 1000 + 100 * s + i;
    }
    for (const SpriteCase& c : cases) {
        EXPECT_EQ(SpriteImage(c.set, c.index), c.exists ? 1000 + 100 * c.set + c.index : -1)
            << c.set << "/" << c.index;
    }
}

}  // namespace
