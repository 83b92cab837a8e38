// Signs, traps and blocks: sign texts split into lines (with overlong texts cut safely), blast
// blocks and choice walls blown up, trap touches, walls broken by the sword, and cells off the
// grid treated as empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actors/kinds.h"
#include "actors/player.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "stage/cell_events.h"
#include "tests/stage/world_fixture.h"

namespace {

using CellEventsOnKit = WorldKitTest;

struct SplitCase {
    const char* text;
    const char* lines[SIGN_LINE_COUNT];
};

TEST(SplitSignText, SegmentsAtDollarsWithoutEmptyLines) {
    const SplitCase cases[] = {
        {"＊危険＊$　$部外者以外$立入禁止", {"＊危険＊", "　", "部外者以外", "立入禁止", ""}},
        {"a$$b", {"a", "b", "", "", ""}},
        {"$a$", {"a", "", "", "", ""}},
        {"$$$", {"", "", "", "", ""}},
        {"", {"", "", "", "", ""}},
        {"1$2$3$4$5$6$7", {"1", "2", "3", "4", "5"}},
        {"無茶なポムリ狩りで腰を痛めないように気をつけましょう$",
         {"無茶なポムリ狩りで腰を痛めないように気をつけましょう", "", "", "", ""}},
    };
    for (const SplitCase& c : cases) {
        std::memset(signLines, 'x', sizeof signLines);
        SplitSignText(c.text);
        for (int i = 0; i < SIGN_LINE_COUNT; ++i) {
            EXPECT_STREQ(signLines[i], c.lines[i]) << "text \"" << c.text << "\" line " << i;
        }
    }
}

TEST(SplitSignText, OverlongSegmentIsCutAtTheLineBuffersEnd) {
    std::string segment(300, 'a');
    SplitSignText((segment + "$next").c_str());
    EXPECT_EQ(std::strlen(signLines[0]), 255u);
    EXPECT_STREQ(signLines[1], "next");
}

TEST(SplitSignText, CutNeverSplitsACharacter) {
    // 100 three-byte characters: 255 bytes hold exactly 85 of them.
    std::string segment;
    for (int i = 0; i < 100; ++i) segment += "看";
    SplitSignText(segment.c_str());
    EXPECT_EQ(std::strlen(signLines[0]), 255u);
    std::string two = "a" + segment;  // 1 + 3k: the cut backs off to a character boundary
    SplitSignText(two.c_str());
    EXPECT_EQ(std::strlen(signLines[0]), 253u);
}

TEST(SplitSignText, TextBeyond1023BytesIsCutSafely) {
    std::string text(1020, 'b');
    text += "$tail-that-is-cut-off";
    SplitSignText(text.c_str());
    EXPECT_EQ(std::strlen(signLines[0]), 255u);
    // The working buffer holds 1023 bytes: the segment after "$" keeps its first 2 bytes.
    std::string huge(5000, 'c');
    SplitSignText(huge.c_str());
    EXPECT_EQ(std::strlen(signLines[0]), 255u);
    EXPECT_STREQ(signLines[1], "");
    std::string edge(1021, '$');
    edge += "xyz";
    SplitSignText(edge.c_str());
    EXPECT_STREQ(signLines[0], "xy");
}

TEST(OpenSign, SplitsAndStartsTheSignEvent) {
    ClearWorldForTest();
    eventTimers[EVENT_SIGN_OPEN] = {1, 40};
    OpenSign("これは看板です");
    EXPECT_STREQ(signLines[0], "これは看板です");
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);
}

int CountCells(int value) {
    int n = 0;
    for (const auto& row : cellGrid) {
        for (int v : row) n += v == value;
    }
    return n;
}

TEST_F(CellEventsOnKit, BlowUpBlocksPoorChoiceTurnsBlastBlocksIntoHiddenTraps) {
    StartStageForTest(2);
    ASSERT_EQ(CountCells(CELL_BLAST_BLOCK), 4);
    ASSERT_EQ(CountCells(CELL_CHOICE_WALL), 7);
    gameState.shakeAmplitude = 20;
    int sounds = SoundStarts(SE_BLOCKS_BLOWN);
    BlowUpBlocks(0);
    EXPECT_EQ(CountCells(CELL_BLAST_BLOCK), 0);
    EXPECT_EQ(CountCells(CELL_HIDDEN_TRAP), 4);
    EXPECT_EQ(CountCells(CELL_CHOICE_WALL), 7);
    EXPECT_EQ(cellGrid[3][9], CELL_HIDDEN_TRAP);
    EXPECT_EQ(gameState.shakeAmplitude, 9);
    EXPECT_EQ(SoundStarts(SE_BLOCKS_BLOWN), sounds + 1);
    // One still glow of size 54 and three random ones per block.
    EXPECT_EQ(glowPool.liveCount, 16);
    int big = 0;
    for (Actor* g = glowPool.Head(); g != nullptr; g = g->next) {
        if (g->glowSize == 54.0) {
            ++big;
            EXPECT_EQ(g->speed, 0.0);
            EXPECT_EQ((static_cast<int>(g->x) - 8) % 16, 0);
        }
    }
    EXPECT_EQ(big, 4);
}

TEST(BlowUpBlocks, WiseChoiceAlsoOpensTheChoiceWalls) {
    ClearWorldForTest();
    StartStageForTest(2);
    BlowUpBlocks(1);
    EXPECT_EQ(CountCells(CELL_HIDDEN_TRAP), 4);
    EXPECT_EQ(CountCells(CELL_CHOICE_WALL), 0);
    EXPECT_EQ(CountCells(CELL_BREAKABLE), 7);
    EXPECT_EQ(cellGrid[5][14], CELL_BREAKABLE);
}

TEST_F(CellEventsOnKit, BlowUpBlocksOtherChoicesDoNothing) {
    StartStageForTest(2);
    int before[MAP_ROWS][MAP_COLUMNS];
    std::memcpy(before, cellGrid, sizeof before);
    gameState.shakeAmplitude = 3;
    int sounds = SoundStarts(SE_BLOCKS_BLOWN);
    for (int choice : {2, -1, 100}) BlowUpBlocks(choice);
    EXPECT_EQ(std::memcmp(before, cellGrid, sizeof before), 0);
    EXPECT_EQ(gameState.shakeAmplitude, 3);
    EXPECT_EQ(SoundStarts(SE_BLOCKS_BLOWN), sounds);
    EXPECT_EQ(glowPool.liveCount, 0);
}

TEST_F(CellEventsOnKit, BlowUpBlocksShakesAndSoundsEvenWithoutBlocks) {
    StartStageForTest(0);
    int sounds = SoundStarts(SE_BLOCKS_BLOWN);
    BlowUpBlocks(1);
    EXPECT_EQ(gameState.shakeAmplitude, 9);
    EXPECT_EQ(SoundStarts(SE_BLOCKS_BLOWN), sounds + 1);
}

// An actor with the player's box (-4,-4,8,12) placed by its box's left and top edges.
Actor BoxAt(double left, double top, int type) {
    Actor a = Actor{};
    a.type = type;
    a.hitBox = playerHitBox;
    a.x = left + 4.0;
    a.y = top + 4.0;
    return a;
}

struct OverlapCase {
    double left, top;
    bool overlaps;
};

TEST(CellIfOverlapping, NeedsMoreThanOnePixelOfDepth) {
    ClearWorldForTest();
    SetGridForTest({"", "", "  t"});  // trap at column 2, row 2: x [32, 48), y [32, 48)
    const OverlapCase cases[] = {
        {24.0, 34.0, false},  // right side on x 32: only touches the cell
        {25.0, 34.0, false},  // right side on x 33: one pixel in
        {25.5, 34.0, true},  {46.5, 34.0, true}, {47.0, 34.0, false},  // left side at x 47
        {36.0, 21.0, false},                                           // bottom at y 33
        {36.0, 21.5, true},  {36.0, 46.9, true}, {36.0, 47.0, false},
    };
    for (const OverlapCase& c : cases) {
        Actor a = BoxAt(c.left, c.top, TYPE_PLAYER);
        EXPECT_EQ(CellIfOverlapping(&a, 2, 2), c.overlaps ? CELL_TRAP : 0)
            << c.left << ", " << c.top;
    }
    Actor inEmpty = BoxAt(4.0, 4.0, TYPE_PLAYER);
    EXPECT_EQ(CellIfOverlapping(&inEmpty, 0, 0), 0);
}

TEST(CellIfOverlapping, CellsOffTheGridAreEmpty) {
    ClearWorldForTest();
    std::memset(cellGrid, 0xFF, sizeof cellGrid);  // every stored cell non-zero
    // Boxes reaching past every edge of the screen.
    Actor big = Actor{};
    big.hitBox = {-400, -400, 1200, 1200};
    big.x = 160.0;
    big.y = 120.0;
    const int offGrid[][2] = {{-1, 0}, {20, 0}, {0, -1}, {0, 15}, {-2, -2}, {21, 16}, {-100000, 5}};
    for (const auto& cell : offGrid) {
        EXPECT_EQ(CellIfOverlapping(&big, cell[0], cell[1]), 0);
        TouchCell(&big, cell[0], cell[1]);
    }
    for (const auto& row : cellGrid) {
        for (int v : row) EXPECT_EQ(v, -1);
    }
}

TEST_F(CellEventsOnKit, TouchCellHiddenTrapIsRevealedAndKills) {
    SetGridForTest({"", "", "  h"});
    playerActor.x = 40.0;
    playerActor.y = 40.0;
    int traps = SoundStarts(SE_TRAP);
    int kills = SoundStarts(SE_PLAYER_KILLED);
    TouchCell(&playerActor, 2, 2);
    EXPECT_EQ(cellGrid[2][2], CELL_TRAP);
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(SoundStarts(SE_TRAP), traps + 1);
    EXPECT_EQ(SoundStarts(SE_PLAYER_KILLED), kills + 1);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 1);
}

TEST_F(CellEventsOnKit, TouchCellVisibleTrapKillsWithoutTheTrapSound) {
    SetGridForTest({"", "", "  t"});
    stageState.bossStage = 1;  // a trap kills outright even here
    playerActor.hp = 10;
    playerActor.x = 40.0;
    playerActor.y = 40.0;
    int traps = SoundStarts(SE_TRAP);
    TouchCell(&playerActor, 2, 2);
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(SoundStarts(SE_TRAP), traps);
}

TEST(TouchCell, OnlyThePlayerRecordSpringsTraps) {
    ClearWorldForTest();
    SetGridForTest({"", "", "  h"});
    Actor copy = playerActor;  // same type, different record
    copy.x = 40.0;
    copy.y = 40.0;
    TouchCell(&copy, 2, 2);
    Actor hostile = BoxAt(36.0, 36.0, TYPE_HOSTILE);
    TouchCell(&hostile, 2, 2);
    Actor sword = BoxAt(36.0, 36.0, TYPE_SWORD);
    TouchCell(&sword, 2, 2);
    EXPECT_EQ(cellGrid[2][2], CELL_HIDDEN_TRAP);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
}

TEST_F(CellEventsOnKit, TouchCellSwordBreaksABreakableWall) {
    SetGridForTest({"", "", "  %"});
    gameState.shakeAmplitude = 5;
    int hits = SoundStarts(SE_HIT);
    // The eleven random glows draw 33 numbers first; then each bit's image is drawn fresh.
    SfmtSeed(4242);
    for (int i = 0; i < 33; ++i) SfmtNextUint32();
    int images[4];
    for (int& image : images) image = static_cast<int>(SfmtNextUint32() & 7);
    SfmtSeed(4242);
    Actor sword = BoxAt(36.0, 36.0, TYPE_SWORD);
    TouchCell(&sword, 2, 2);
    EXPECT_EQ(cellGrid[2][2], CELL_EMPTY);
    EXPECT_EQ(gameState.shakeAmplitude, 14);
    EXPECT_EQ(SoundStarts(SE_HIT), hits + 1);
    EXPECT_EQ(glowPool.liveCount, 12);
    ASSERT_EQ(debrisPool.liveCount, 4);
    // Oldest first: up-left slow, up-right slow, up-left fast, up-right fast, all from the centre.
    Actor* bits[4];
    int i = 3;
    for (Actor* d = debrisPool.Head(); d != nullptr; d = d->next) bits[i--] = d;
    const double speeds[] = {2.0, 2.0, 4.0, 4.0};
    // 240 and 300 degrees as the exact doubles the stage rules give.
    const double angles[] = {4.1887902047863905, 5.235987755982988, 4.1887902047863905,
                             5.235987755982988};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bits[k]->angle, angles[k]) << k;
        EXPECT_EQ(bits[k]->x, 40.0);
        EXPECT_EQ(bits[k]->y, 40.0);
        EXPECT_LT(bits[k]->vy, 0.0);
        EXPECT_EQ(bits[k]->vx < 0.0, k % 2 == 0);
        EXPECT_NEAR(std::hypot(bits[k]->vx, bits[k]->vy), speeds[k], 1e-12);
        EXPECT_EQ(bits[k]->frame, images[k]);
    }
    // A second touch finds an empty cell.
    TouchCell(&sword, 2, 2);
    EXPECT_EQ(gameState.shakeAmplitude, 14);
}

TEST(TouchCell, SwordLeavesOtherWallsAlone) {
    ClearWorldForTest();
    SetGridForTest({"", "", "  #CG"});
    for (int column = 2; column <= 4; ++column) {
        Actor sword = BoxAt(16.0 * column + 4.0, 36.0, TYPE_SWORD);
        TouchCell(&sword, column, 2);
    }
    EXPECT_EQ(cellGrid[2][2], CELL_WALL);
    EXPECT_EQ(cellGrid[2][3], CELL_CHOICE_WALL);
    EXPECT_EQ(cellGrid[2][4], CELL_BLAST_BLOCK);
    EXPECT_EQ(gameState.shakeAmplitude, 0);
    // After the wise choice the choice wall breaks like any breakable wall.
    BlowUpBlocks(1);
    Actor sword = BoxAt(52.0, 36.0, TYPE_SWORD);
    TouchCell(&sword, 3, 2);
    EXPECT_EQ(cellGrid[2][3], CELL_EMPTY);
}

TEST(TouchCell, SwordThatOnlyGrazesTheCellBreaksNothing) {
    ClearWorldForTest();
    SetGridForTest({"", "", "  %"});
    Actor sword = BoxAt(25.0, 36.0, TYPE_SWORD);  // one pixel in
    TouchCell(&sword, 2, 2);
    EXPECT_EQ(cellGrid[2][2], CELL_BREAKABLE);
}

}  // namespace
