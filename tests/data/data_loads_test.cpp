// The shipped data set loads with the real kit, under the game's own file names: every picture,
// every cut of the sprite sheet, every track and every listed effect; and the sheet's key colour
// is transparent when a sprite is drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_kit.h"
#include "tools/sheet_layout.h"

namespace {

class DataSetWithKit : public HeadlessKitTest {
   protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        // Paths such as "dats\\bmp.bmp" are resolved against the data directory the build writes.
        KitSeamSetBaseDirectory(GAME_DATA_DIR);
        // The same key colour that the draw without transparency below reads back as 0x476C6C.
        SetKeyColor(71, 108, 108);
    }
    void TearDown() override {
        HeadlessKitTest::TearDown();
        // The base directory is cleared after the kit's own teardown, so later tests do not load
        // from the data set.
        KitSeamSetBaseDirectory("");
    }
};

TEST_F(DataSetWithKit, EveryPictureLoadsAtItsSize) {
    const struct {
        const char* path;
        int width, height;
    } pictures[] = {{"dats\\moriback.png", 320, 240}, {"dats\\mori_cave.png", 320, 240},
                    {"dats\\mori_red.png", 320, 240}, {"dats\\title.bmp", 320, 240},
                    {"dats\\gameyod.bmp", 320, 240},  {"dats\\gameover.bmp", 320, 240},
                    {"dats\\gameclea.bmp", 320, 240}, {"dats\\bmpresipi.bmp", 320, 1200},
                    {"dats\\bmpaa.png", 64, 64},      {"dats\\bmp.bmp", 320, 728}};
    for (const auto& p : pictures) {
        // A handle of -1 means the load failed.
        int handle = ReadGraphFile(p.path, 0);
        ASSERT_NE(handle, -1) << p.path;
        int w = 0, h = 0;
        GetGraphSize(handle, &w, &h);
        EXPECT_EQ(w, p.width) << p.path;
        EXPECT_EQ(h, p.height) << p.path;
    }
}

TEST_F(DataSetWithKit, EverySpriteSetCutsFromTheSheet) {
    int sheet = ReadGraphFile("dats\\bmp.bmp", 0);
    ASSERT_NE(sheet, -1);
    for (const SheetSet& s : sheetSets)
        for (int m = 0; m < s.count; ++m) {
            // The arguments are the image's top-left corner in the sheet, its size, and the source
            // handle.
            int part = CutGraphPart(SpriteX(s, m), SpriteY(s, m), s.w, s.h, sheet);
            ASSERT_NE(part, -1) << s.name << " " << m;
            int w = 0, h = 0;
            GetGraphSize(part, &w, &h);
            EXPECT_EQ(w, s.w);
            EXPECT_EQ(h, s.h);
        }
}

TEST_F(DataSetWithKit, SpritesDrawWithTheirKeyColourLeftOut) {
    int sheet = ReadGraphFile("dats\\bmp.bmp", 0);
    ASSERT_NE(sheet, -1);
    const SheetSet& objects = sheetSets[SET_OBJECTS];
    int chestnut = CutGraphPart(SpriteX(objects, 4), SpriteY(objects, 4), 16, 16, sheet);
    // The target is cleared first, so a keyed-out pixel reads back as the cleared value 0 instead
    // of an earlier drawing.
    ClearDrawTarget();
    // The last argument 1 draws with the key colour left out; 0 at the second PutGraph draws every
    // pixel, so the corner shows the key colour.
    PutGraph(100, 100, chestnut, 1);
    // The corner of the chestnut's image is transparent, its middle is not.
    EXPECT_EQ(KitSeamReadPixel(100, 100), 0x000000u);
    EXPECT_NE(KitSeamReadPixel(108, 108), 0x000000u);
    PutGraph(100, 100, chestnut, 0);
    EXPECT_EQ(KitSeamReadPixel(100, 100), 0x476C6Cu);
}

TEST_F(DataSetWithKit, EveryTrackAndEveryListedEffectLoads) {
    for (const char* track :
         {"snds\\BGM_qz_cyber01.mp3", "snds\\BGM_qz_4_field03.mp3", "snds\\BGM_pokutanet.mp3",
          "snds\\BGM_qz_neorock07.mp3", "snds\\BGM_qz_acoustic05.mp3"})
        EXPECT_NE(ReadSoundFile(track, 3, -1), -1) << track;
    std::ifstream list(std::string(GAME_DATA_DIR) + "/snds/0sndcfg.txt");
    std::string line;
    int effects = 0;
    while (std::getline(list, line)) {
        // The list is filtered as EffectList does it, so the count must again be 19.
        if (line.empty() || line[0] == '#') continue;
        ++effects;
        EXPECT_NE(ReadSoundFile(("snds\\" + line).c_str(), 3, -1), -1) << line;
    }
    EXPECT_EQ(effects, 19);
}

}  // namespace
