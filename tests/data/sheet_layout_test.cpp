// The generator paints the sprite sheet from its own copy of the sprite-set layout (the tools do
// not link the game): that copy must be the game's table, row for row.
#include <gtest/gtest.h>

#include "shell/assets.h"
#include "tools/sheet_layout.h"

namespace {

TEST(SpriteSheetLayout, TheGeneratorsTableIsTheGames) {
    ASSERT_EQ(SHEET_SET_COUNT, SPRITE_SET_COUNT);
    for (int s = 0; s < SPRITE_SET_COUNT; ++s) {
        const SpriteSet& game = spriteSheetTable[s];
        const SheetSet& tools = sheetSets[s];
        EXPECT_EQ(game.count, tools.count) << tools.name;
        EXPECT_EQ(game.x0, tools.x0) << tools.name;
        EXPECT_EQ(game.y0, tools.y0) << tools.name;
        EXPECT_EQ(game.perRow <= 0 ? 256 : game.perRow, tools.perRow) << tools.name;
        EXPECT_EQ(game.w, tools.w) << tools.name;
        EXPECT_EQ(game.h, tools.h) << tools.name;
    }
    EXPECT_EQ(spriteSheetTable[SPRITE_SET_COUNT].count, 0);
}

}  // namespace
