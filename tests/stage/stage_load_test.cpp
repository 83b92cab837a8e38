// Loading the nine built-in stages: each grid, each object placed, the chestnut totals, the
// player's start with the sword and its trail, the sign texts, flags and event timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "actors/kinds.h"
#include "shell/event_timers.h"
#include "stage/stage.h"
#include "tests/stage/world_fixture.h"

namespace {

// Identifies one placed object by type, kind and grid cell. The std::tie ordering is
// lexicographic, so sorting two lists of these compares them as multisets and ignores spawn order.
// The defaulted == compares all four members in turn.
struct Placed {
    int type;  // TYPE_HOSTILE, TYPE_ITEM or SPAWN_BOSS
    int kind;
    int column, row;
    bool operator<(const Placed& o) const {
        return std::tie(type, kind, column, row) < std::tie(o.type, o.kind, o.column, o.row);
    }
    bool operator==(const Placed& o) const = default;
};

// Maps the one-character codes of expectedGrids to cell values. Any character not listed yields
// -1, so an unknown code in an expected grid fails its cell's check unless the grid really holds
// -1.
int CellFromCode(char c) {
    switch (c) {
        case ' ': return CELL_EMPTY;
        case '#': return CELL_WALL;
        case 'm': return CELL_SIGN_0;
        case 'M': return CELL_SIGN_1;
        case 'C': return CELL_CHOICE_WALL;
        case 'G': return CELL_BLAST_BLOCK;
        case '%': return CELL_BREAKABLE;
        case 'h': return CELL_HIDDEN_TRAP;
        case 't': return CELL_TRAP;
        case 'a': return CELL_PLAQUE_1;
        case 'b': return CELL_PLAQUE_2;
        case 'c': return CELL_PLAQUE_3;
        case 'd': return CELL_PLAQUE_4;
        case 'p': return CELL_PEDESTAL;
        case '.': return CELL_BACKDROP;
        case '[': return CELL_HALL_WALL;
        default: return -1;
    }
}

// Generated from the stage maps and legends as published; one char per cell value.
const char* const expectedGrids[STAGE_COUNT][MAP_ROWS] = {
    {
        "####################",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#M                 #",
        "#################  #",
        "#               #  #",
        "#               ## #",
        "#                  #",
        "#              m   #",
        "####################",
    },
    {
        "####################",
        "#M                ##",
        "################# ##",
        "#                 ##",
        "# ###############h##",
        "#                ###",
        "##              ####",
        "#               #  #",
        "#               #  #",
        "##########   #### ##",
        "#          %%####  #",
        "# ########%%    %# #",
        "#                # #",
        "#                m #",
        "####################",
    },
    {
        "####################",
        "#               #  #",
        "#        #      #  #",
        "#    m   G      G  #",
        "#    #  ###  ####  #",
        "#             CCC  #",
        "#             ###  #",
        "#   #         ###  #",
        "#             C##  #",
        "#             ###  #",
        "#  #          C##C #",
        "#             C##  #",
        "#             ###  #",
        "###            GGM #",
        "####################",
    },
    {
        "####################",
        "#                  #",
        "# ##################",
        "#                # #",
        "########## ###%%   #",
        "####      t        #",
        "#         #    ##  #",
        "#         ###      #",
        "#           ##     #",
        "#               #  #",
        "#               #  #",
        "#              ##  #",
        "#                  #",
        "#tt m          M tt#",
        "####################",
    },
    {
        "#   [[[[[[[[[[[[[[[[",
        "#   [[[[[[[[[[[[[[[[",
        "#   [[[[[[[[[[[[[[[[",
        "#   [[[[[[[[[[[[[[[[",
        "#   [[[[[[[[[[[[[[[[",
        "#   [..............[",
        "#   [..............[",
        "#   [..............[",
        "#   [.pppppppppppp.[",
        "#   [.pppppppppppp.[",
        "#   [.pppppppppppp.[",
        "#  m...a..b..c..d..[",
        "####[[[[[[[[[[[[[[[[",
        "####################",
        "####################",
    },
    {
        "####################",
        "#                  #",
        "#                  #",
        "#                  #",
        "#               ## #",
        "#                 %#",
        "#                 G#",
        "#                 ##",
        "#    #          #  #",
        "#    #          #% #",
        "#               %# #",
        "#                  #",
        "#              #  ##",
        "#t m M            h#",
        "####################",
    },
    {
        "####################",
        "#   ################",
        "#       ############",
        "#             ######",
        "#                 ##",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#                  #",
        "#  m               #",
        "####################",
    },
    {
        "####################",
        "####################",
        "#     ##############",
        "#         ##########",
        "#             ######",
        "#               ####",
        "#                ###",
        "#                 ##",
        "#                 ##",
        "#                  #",
        "#                  #",
        "#       G          #",
        "#       #          #",
        "# m M              #",
        "####################",
    },
    {
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                    ",
        "                  mt",
        "####################",
    },
};
// Stage objects as the published lists give them, in the lists' order.
const std::vector<Placed> expectedObjects[STAGE_COUNT] = {
    {
        {TYPE_HOSTILE, HOSTILE_HOPPER, 2, 8},
        {TYPE_HOSTILE, HOSTILE_SITTER, 7, 8},
        {TYPE_HOSTILE, HOSTILE_SITTER, 14, 8},
        {TYPE_HOSTILE, HOSTILE_SITTER, 15, 8},
        {TYPE_HOSTILE, HOSTILE_SITTER, 7, 13},
        {TYPE_HOSTILE, HOSTILE_SITTER, 12, 13},
    },
    {
        {TYPE_HOSTILE, HOSTILE_CHARGER, 3, 8},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 7, 8},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 14, 8},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 6, 13},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 9, 13},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 12, 13},
        {TYPE_HOSTILE, HOSTILE_SITTER, 15, 8},
        {TYPE_HOSTILE, HOSTILE_SITTER, 2, 13},
        {TYPE_HOSTILE, HOSTILE_SITTER, 3, 13},
        {TYPE_HOSTILE, HOSTILE_SITTER, 8, 13},
    },
    {
        {TYPE_HOSTILE, HOSTILE_SITTER, 17, 9},
        {TYPE_HOSTILE, HOSTILE_SITTER, 18, 13},
        {TYPE_ITEM, ITEM_CHOICE_POOR_A, 5, 13},
        {TYPE_HOSTILE, HOSTILE_HOPPER, 8, 13},
        {TYPE_ITEM, ITEM_CHOICE_POOR_B, 10, 13},
        {TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, 12, 13},
    },
    {
        {TYPE_HOSTILE, HOSTILE_SITTER, 3, 1},
        {TYPE_HOSTILE, HOSTILE_SITTER, 5, 1},
        {TYPE_HOSTILE, HOSTILE_SITTER, 16, 5},
        {TYPE_HOSTILE, HOSTILE_SITTER, 7, 13},
        {TYPE_HOSTILE, HOSTILE_RUNNER, 4, 1},
        {TYPE_HOSTILE, HOSTILE_CHARGER, 18, 1},
        {TYPE_HOSTILE, HOSTILE_LINE_BOMB, 1, 3},
        {TYPE_HOSTILE, HOSTILE_RING_BOMB, 6, 3},
        {TYPE_HOSTILE, HOSTILE_RING_BOMB, 6, 13},
        {TYPE_HOSTILE, HOSTILE_HOPPER_BOMB, 11, 13},
    },
    {
        {TYPE_ITEM, ITEM_EXHIBIT_COW, 7, 9},
        {TYPE_ITEM, ITEM_EXHIBIT_COMB, 10, 9},
        {TYPE_ITEM, ITEM_EXHIBIT_TUNA, 13, 9},
        {TYPE_ITEM, ITEM_EXHIBIT_PORTRAIT, 16, 9},
        {TYPE_ITEM, ITEM_CHESTNUT, 18, 11},
    },
    {
        {TYPE_HOSTILE, HOSTILE_SITTER, 2, 1},
        {TYPE_HOSTILE, HOSTILE_SITTER, 4, 1},
        {TYPE_HOSTILE, HOSTILE_SITTER, 6, 1},
        {TYPE_HOSTILE, HOSTILE_SITTER, 9, 1},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, 16, 1},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, 8, 3},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, 16, 5},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_VERTICAL, 16, 11},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, 4, 2},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, 15, 3},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, 12, 4},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_DIAGONAL, 16, 6},
        {TYPE_HOSTILE, HOSTILE_RUNNER, 16, 3},
        {TYPE_HOSTILE, HOSTILE_RUNNER, 8, 13},
        {TYPE_ITEM, ITEM_CHOICE_POOR_A, 17, 3},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, 13, 8},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, 11, 9},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, 7, 12},
        {TYPE_HOSTILE, HOSTILE_BOUNCER_HORIZONTAL, 15, 13},
    },
    {
        {TYPE_HOSTILE, HOSTILE_BIG_CANNON, 13, 13},
        {TYPE_ITEM, ITEM_CHESTNUT, 18, 13},
    },
    {
        {TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, 8, 10},
        {TYPE_HOSTILE, HOSTILE_TRAP_CANNON, 13, 13},
        {TYPE_ITEM, ITEM_CHESTNUT, 18, 13},
    },
    {
        {SPAWN_BOSS, 0, 13, 13},
    },
};

// Each total is the number of objects whose type and kind pass CountsAsChestnut. For stage 2, that
// is two sitters and one hopper, which gives 3; the two choice items and the hopper carrier add
// nothing. For stage 5, the 19 listed objects minus the one choice item give 18.
const int expectedChestnuts[STAGE_COUNT] = {6, 10, 3, 10, 1, 18, 1, 1, 0};
// Start cells as {column, row}. The player is expected at the centre of that cell, column * 16 + 8
// by row * 16 + 8.
const int expectedStart[STAGE_COUNT][2] = {{2, 13}, {18, 8}, {2, 12}, {1, 6}, {1, 11},
                                           {2, 13}, {1, 13}, {1, 13}, {1, 13}};
// Only stages 6 and 7 use background 1.
const int expectedBackground[STAGE_COUNT] = {0, 0, 0, 0, 0, 0, 1, 1, 0};
// Counts the non-empty sign texts of each stage. CopiesSignTexts asserts that this matches the
// size of expectedSignTexts before it checks any slot.
const int expectedSignCount[STAGE_COUNT] = {2, 2, 2, 2, 5, 2, 1, 2, 1};

// The sign texts each stage shows, in slot order, as the player reads them.
// clang-format off
const std::vector<std::string> expectedSignTexts[STAGE_COUNT] = {
    {
        "＊危険＊$　$部外者以外$立入禁止",
        "　$もしやあなたは部外者ではないか？",
    },
    {
        "無茶なポムリ狩りで腰を痛めないように気をつけましょう$",
        "よくがんばりましたね$　$タイトル画面で C を押すと$何かが起こるかもしれない$ということを教えてあげます。",
    },
    {
        "もも　くり　三年　○○　八年$『正しき選択をした者は乗り越えられない壁を壊して進む』$健闘を祈る",
        "この先には$言葉にすらできないザンギ役とサンジが潜んでいる。$　　$潜んでいない場合もある。",
    },
    {
        "これは看板です",
        "これも看板です",
    },
    {
        "[森林博物館]$　$開館時間 10:00～17:00$月曜は資料整理日につき休館",
        "[回転うし]$　$その回転の力は、ものすごく、はかりしれない。",
        "[回転くし]$　$その回転の力は、はかりしれず、ものすごい。",
        "[マグロ]",
        "肖像画[ヨモギ色の魔法使い]$　$彼女はモチやダンゴが好物なのに$頻繁に謎のダンゴを敵に投げつける、矛盾した存在だった。",
    },
    {
        "* WARNING *$危険ごすのご、はいらないごください",
        "逃げろ！$ほぺるッ！",
    },
    {
        "炎を斬る方法$　$刀を用意し、振り回し、刀身を炎にぶつける",
    },
    {
        "立ち止まって　考えろ",
        "←これは罠$止まるも退くも叩くも　そして避けるも怖れ$怖れるな$怖れを知らないものは獲るだろう(くりを)",
    },
    {
        "自殺用→$　$これを使うときあなたは$かなり情けとは無縁の気分になるだろう。",
    },
};
// clang-format on

// The cell an object was placed from, undoing the cannons' lift.
Placed PlacedFrom(const Actor& a) {
    // Cannons are stored lifted above their cell, so they need their own row formula. Every other
    // hostile and every item sits on the cell centre.
    bool cannon =
        a.type == TYPE_HOSTILE && (a.kind == HOSTILE_TRAP_CANNON || a.kind == HOSTILE_BIG_CANNON);
    // The centre x is column * 16 + 8, so subtracting 8 and dividing by 16 recovers the column; x
    // 200 gives column 12.
    int column = (static_cast<int>(a.x) - 8) / 16;
    // A cannon's y is row * 16 + 8 - 56 = row * 16 - 48, so adding 48 undoes the lift. Row 13
    // gives y 160, and (160 + 48) / 16 = 13. Every other object uses the centre formula, (y - 8) /
    // 16.
    int row = cannon ? (static_cast<int>(a.y) + 48) / 16 : (static_cast<int>(a.y) - 8) / 16;
    return {a.type, a.kind, column, row};
}

// A value-parameterised suite whose parameter is the stage index. INSTANTIATE_TEST_SUITE_P below
// supplies 0 to STAGE_COUNT - 1.
class StageLoad : public ::testing::TestWithParam<int> {};

// Checks every cell of the loaded grid against the expected character map. A mismatch reports its
// stage, column and row.
TEST_P(StageLoad, GridMatchesMapAndLegend) {
    int k = GetParam();
    StartStageForTest(k);
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c) {
            // Reads character c of row r, so each expected row string must be at least MAP_COLUMNS
            // characters long.
            EXPECT_EQ(cellGrid[r][c], CellFromCode(expectedGrids[k][r][c]))
                << "stage " << k << " column " << c << " row " << r;
        }
    }
}

// Collects every object in the pool, then adds the boss separately because it is not kept in the
// pool. Both lists are sorted, so only the objects and their multiplicities must match, not their
// order.
TEST_P(StageLoad, PlacesExactlyTheListedObjectsWithTheChestnutTotal) {
    int k = GetParam();
    StartStageForTest(k);
    std::vector<Placed> placed;
    // The pool is a linked list from Head through next; a null next ends the walk.
    for (const Actor* a = objectPool.Head(); a != nullptr; a = a->next) {
        EXPECT_EQ(a->alive, 1);
        placed.push_back(PlacedFrom(*a));
        // Every map object sits exactly on a cell's centre, or 56 above it for cannons.
        EXPECT_EQ(a->x, placed.back().column * 16 + 8);
    }
    // The boss stands at row * 16 - 16, so adding 16 before dividing recovers its row. For stage
    // 8, y 192 gives (192 + 16) / 16 = 13.
    if (bossActor.alive)
        placed.push_back({SPAWN_BOSS, bossActor.kind, (static_cast<int>(bossActor.x) - 8) / 16,
                          (static_cast<int>(bossActor.y) + 16) / 16});
    std::vector<Placed> expected = expectedObjects[k];
    // Loading order and the order of the published lists differ, so both sides are sorted before
    // comparing.
    std::sort(placed.begin(), placed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(stageState.chestnutTotal, expectedChestnuts[k]);
    // A fresh load has taken no chestnuts, whatever the previous stage left.
    EXPECT_EQ(stageState.chestnutsTaken, 0);
}

// The sword starts 12 pixels above the player with frame 5. Every trail entry must be a
// byte-for-byte copy of the sword, so the trail shows no history from a previous stage.
TEST_P(StageLoad, PlacesPlayerSwordAndTrailAtTheStart) {
    int k = GetParam();
    StartStageForTest(k);
    EXPECT_EQ(playerActor.x, expectedStart[k][0] * 16 + 8);
    EXPECT_EQ(playerActor.y, expectedStart[k][1] * 16 + 8);
    EXPECT_EQ(swordActor.x, playerActor.x);
    EXPECT_EQ(swordActor.y, playerActor.y - 12.0);
    EXPECT_EQ(swordActor.frame, 5);
    for (const Actor& copy : swordTrail) {
        EXPECT_EQ(std::memcmp(&copy, &swordActor, sizeof copy), 0);
    }
}

// Each copied text must match both the stage table's record and the expected literal. Slots past
// the stage's count must be empty strings.
TEST_P(StageLoad, CopiesSignTextsAndFlags) {
    int k = GetParam();
    StartStageForTest(k);
    const StageRecord& record = stageTable[k];
    ASSERT_EQ(expectedSignTexts[k].size(), static_cast<size_t>(expectedSignCount[k]));
    for (int i = 0; i < SIGN_TEXT_COUNT; ++i) {
        if (i < expectedSignCount[k]) {
            EXPECT_STREQ(stageState.signTexts[i], record.signTexts[i]);
            // Comparing a std::string with the char array compares contents, so this checks the
            // characters and not the address.
            EXPECT_EQ(stageState.signTexts[i], expectedSignTexts[k][i])
                << "stage " << k << " text " << i;
        } else {
            EXPECT_STREQ(stageState.signTexts[i], "");
        }
    }
    EXPECT_EQ(stageState.backgroundIndex, expectedBackground[k]);
    // Only stage 8, the stage whose single spawn is the boss, is flagged as a boss stage.
    EXPECT_EQ(stageState.bossStage, k == 8 ? 1 : 0);
}

// Loads the stage, snapshots its grid and objects, disturbs both, then loads again. The second
// load must reproduce the first exactly.
TEST_P(StageLoad, RetryRebuildsTheSameStage) {
    int k = GetParam();
    StartStageForTest(k);
    int firstGrid[MAP_ROWS][MAP_COLUMNS];
    std::memcpy(firstGrid, cellGrid, sizeof firstGrid);
    std::vector<Placed> first;
    for (const Actor* a = objectPool.Head(); a != nullptr; a = a->next)
        first.push_back(PlacedFrom(*a));
    // Play disturbs the grid and the pool; a restart must undo all of it.
    cellGrid[0][0] = CELL_TRAP;
    // Stage 8 has an empty pool, so the head is only marked dead when one exists.
    objectPool.Head() ? (void)(objectPool.Head()->alive = 0) : (void)0;
    StartStageForTest(k);
    EXPECT_EQ(std::memcmp(firstGrid, cellGrid, sizeof firstGrid), 0);
    std::vector<Placed> second;
    for (const Actor* a = objectPool.Head(); a != nullptr; a = a->next)
        second.push_back(PlacedFrom(*a));
    // These lists are not sorted, so a reload must also spawn the objects in the same order.
    EXPECT_EQ(first, second);
    EXPECT_EQ(stageState.chestnutTotal, expectedChestnuts[k]);
}

// Range excludes its end, so the indices run 0 to STAGE_COUNT - 1. Each instance is named
// stage_index_ followed by its number.
INSTANTIATE_TEST_SUITE_P(AllStages, StageLoad, ::testing::Range(0, STAGE_COUNT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "stage_index_" + std::to_string(info.param);
                         });

TEST(StageLoadOrder, LastMapCellsObjectComesFirst) {
    StartStageForTest(0);
    // Scan order is row by row, so the sitter at (12, 13) is the newest record.
    ASSERT_NE(objectPool.Head(), nullptr);
    EXPECT_EQ(objectPool.Head()->x, 12 * 16 + 8);
    EXPECT_EQ(objectPool.Head()->y, 13 * 16 + 8);
    // The pool holds exactly the six objects listed for stage 0.
    EXPECT_EQ(objectPool.liveCount, 6);
}

// Every timer is armed with active 1 and count 77 first. Loading must then zero both fields of
// every timer.
TEST(StageLoadTimers, StopsEveryEventTimer) {
    for (EventTimer& t : eventTimers) t = {1, 77};
    StartStageForTest(3);
    for (const EventTimer& t : eventTimers) {
        EXPECT_EQ(t.active, 0);
        EXPECT_EQ(t.count, 0);
    }
}

// The boss is centred on column 13, at x 216. Its y is 192, 16 above the cell's top. It starts
// with 30 of 30 hit points and a zeroed AI counter. Neither the total nor the pool counts it.
TEST(StageLoadBoss, BossStandsOnItsCellAndCountsNothing) {
    StartStageForTest(8);
    EXPECT_EQ(bossActor.alive, 1);
    EXPECT_EQ(bossActor.x, 13 * 16 + 8);
    EXPECT_EQ(bossActor.y, 13 * 16 - 16);
    EXPECT_EQ(bossActor.hp, 30);
    EXPECT_EQ(bossActor.maxHp, 30);
    EXPECT_EQ(bossActor.aiCounter, 0);
    EXPECT_EQ(stageState.chestnutTotal, 0);
    EXPECT_EQ(objectPool.liveCount, 0);
}

// A record made for the test: legend entries for the fixed characters (never consulted),
// duplicate keys, a spawn on a non-empty cell, a hopper carrier that is no chestnut, and an
// empty sign text 1 followed by texts that must not be copied.
const StageRecord testRecord = {
    .backgroundIndex = 1,
    .bossStage = 0,
    .legend =
        {
            {'#', CELL_TRAP, 0, 0},
            {'m', CELL_TRAP, 0, 0},
            {'M', CELL_TRAP, 0, 0},
            {'*', CELL_TRAP, TYPE_ITEM, ITEM_PLAIN},
            {'@', CELL_TRAP, 0, 0},
            {'x', CELL_PEDESTAL, 0, 0},
            {'x', CELL_WALL, 0, 0},
            {'K', CELL_BACKDROP, TYPE_ITEM, ITEM_CHESTNUT},
            {'j', CELL_EMPTY, TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER},
        },
    .signTexts = {"first", "", "third", "fourth", "fifth"},
    .mapRows = {"#mM*@xKj ?"},
};

// The row "#mM*@xKj ?" is laid across columns 0 to 9. The characters #, m, M, * and @ get their
// fixed meanings even though the legend lists them as traps. Of the two x entries, the first,
// pedestal, wins. K takes its backdrop cell from the legend, and both j and an unlisted ? leave
// the cell empty.
TEST(LoadRecord, FixedCharactersIgnoreTheLegendAndFirstEntryWins) {
    ClearWorldForTest();
    LoadStageRecord(testRecord);
    const int expected[] = {CELL_WALL,     CELL_SIGN_0,   CELL_SIGN_1, CELL_EMPTY, CELL_EMPTY,
                            CELL_PEDESTAL, CELL_BACKDROP, CELL_EMPTY,  CELL_EMPTY, CELL_EMPTY};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(cellGrid[0][c], expected[c]) << "column " << c;
    // The "*" spawned a sitter (not the legend's item), "K" a chestnut, "j" a carrier.
    std::vector<Placed> placed;
    for (const Actor* a = objectPool.Head(); a != nullptr; a = a->next)
        placed.push_back(PlacedFrom(*a));
    // The newest object is at the head, so the objects read from right to left: the carrier at
    // column 7, the chestnut at 6, then the sitter from * at 3.
    std::vector<Placed> want = {{TYPE_HOSTILE, HOSTILE_HOPPER_CARRIER, 7, 0},
                                {TYPE_ITEM, ITEM_CHESTNUT, 6, 0},
                                {TYPE_HOSTILE, HOSTILE_SITTER, 3, 0}};
    EXPECT_EQ(placed, want);
    // The sitter and the chestnut count, but the hopper carrier does not, which gives 2.
    EXPECT_EQ(stageState.chestnutTotal, 2);
    // The @ at column 4 of row 0 puts the player at x 72, y 8.
    EXPECT_EQ(playerActor.x, 4 * 16 + 8);
    EXPECT_EQ(playerActor.y, 8);
}

// Slot 2 is pre-filled so the test can see the load clear it. Text 1 is empty, so "third" and the
// later texts are never copied, and every slot after 0 ends up empty.
TEST(LoadRecord, SignTextsStopAtTheFirstEmptyOne) {
    ClearWorldForTest();
    std::strcpy(stageState.signTexts[2], "left over");
    LoadStageRecord(testRecord);
    EXPECT_STREQ(stageState.signTexts[0], "first");
    for (int i = 1; i < SIGN_TEXT_COUNT; ++i) EXPECT_STREQ(stageState.signTexts[i], "");
    EXPECT_EQ(stageState.backgroundIndex, 1);
}

TEST(LoadRecord, WithoutStartCellThePlayerKeepsItsResetPlace) {
    ClearWorldForTest();
    StageRecord noStart = testRecord;
    // A NUL mid-row is skipped, not an end of row: blank the whole row to drop the "@".
    std::memset(noStart.mapRows[0], 0, sizeof noStart.mapRows[0]);
    noStart.mapRows[0][3] = '#';
    // Only a wall at column 3 remains. With no start cell, the sword's frame stays 0 instead of
    // the 5 that a start gives.
    LoadStageRecord(noStart);
    EXPECT_EQ(playerActor.x, PLAYER_RESET_X);
    EXPECT_EQ(playerActor.y, PLAYER_RESET_Y);
    EXPECT_EQ(swordActor.frame, 0);
    EXPECT_EQ(cellGrid[0][3], CELL_WALL);
}

// Blanking column 1 leaves that cell empty, while M at column 2 and @ at column 4 are still read,
// so the load does not treat the NUL as the end of the row.
TEST(LoadRecord, NulInsideARowIsSkippedNotAnEnd) {
    ClearWorldForTest();
    StageRecord gap = testRecord;
    gap.mapRows[0][1] = '\0';
    LoadStageRecord(gap);
    EXPECT_EQ(cellGrid[0][1], CELL_EMPTY);
    EXPECT_EQ(cellGrid[0][2], CELL_SIGN_1);
    EXPECT_EQ(playerActor.x, 4 * 16 + 8);
}

// Tries kinds from -3 to 24 under each type. Hostiles count only for the eleven listed kinds,
// items only for ITEM_CHESTNUT, and the player and boss types never count.
TEST(ChestnutKinds, ExactlyTheListedPairsCount) {
    const int counting[] = {HOSTILE_SITTER,
                            HOSTILE_HOPPER,
                            HOSTILE_CHARGER,
                            HOSTILE_RING_BOMB,
                            HOSTILE_LINE_BOMB,
                            HOSTILE_HOPPER_BOMB,
                            HOSTILE_RUNNER,
                            HOSTILE_BOUNCER_VERTICAL,
                            HOSTILE_BOUNCER_HORIZONTAL,
                            HOSTILE_BOUNCER_DIAGONAL,
                            HOSTILE_THROWN};
    for (int kind = -3; kind < 25; ++kind) {
        bool hostile =
            std::find(std::begin(counting), std::end(counting), kind) != std::end(counting);
        EXPECT_EQ(CountsAsChestnut(TYPE_HOSTILE, kind), hostile) << "hostile kind " << kind;
        EXPECT_EQ(CountsAsChestnut(TYPE_ITEM, kind), kind == ITEM_CHESTNUT) << "item kind " << kind;
        EXPECT_FALSE(CountsAsChestnut(TYPE_PLAYER, kind));
        EXPECT_FALSE(CountsAsChestnut(SPAWN_BOSS, kind));
    }
}

}  // namespace
