// The built-in stage records, the cell grid of the current stage with every cell value and its
// properties, and the per-stage state that a stage start clears and the stage loader fills.
#pragma once

#include <cstdint>

constexpr int STAGE_COUNT = 9;
constexpr int MAP_ROWS = 15;
constexpr int MAP_COLUMNS = 20;
constexpr int TILE_SIZE = 16;
constexpr int LEGEND_CAPACITY = 16;
constexpr int SIGN_TEXT_COUNT = 5;
constexpr int SIGN_TEXT_SIZE = 1024;

// Legend spawn code that places the boss instead of a stage object.
constexpr int SPAWN_BOSS = 7;

constexpr int CELL_EMPTY = 0;
constexpr int CELL_WALL = 1;
constexpr int CELL_SIGN_0 = 2;
constexpr int CELL_SIGN_1 = 3;
constexpr int CELL_CHOICE_WALL = 4;
constexpr int CELL_BLAST_BLOCK = 5;
constexpr int CELL_BREAKABLE = 6;
constexpr int CELL_HIDDEN_TRAP = 7;
constexpr int CELL_TRAP = 8;
constexpr int CELL_SIGN_2 = 9;
constexpr int CELL_SIGN_3 = 10;
constexpr int CELL_SIGN_4 = 11;
constexpr int CELL_PLAQUE_0 = 12;
constexpr int CELL_PLAQUE_1 = 13;
constexpr int CELL_PLAQUE_2 = 14;
constexpr int CELL_PLAQUE_3 = 15;
constexpr int CELL_PLAQUE_4 = 16;
constexpr int CELL_PEDESTAL = 17;
constexpr int CELL_BACKDROP = 18;
constexpr int CELL_HALL_WALL = 19;

// One map character of one stage: the cell it makes and what it spawns (spawnType 0 nothing,
// TYPE_HOSTILE or TYPE_ITEM a stage object of spawnKind, SPAWN_BOSS the boss). A NUL key ends
// the legend.
struct LegendEntry {
    char key;
    int cell;
    int spawnType;
    int spawnKind;
};

struct StageRecord {
    int backgroundIndex;  // 0 forest, 1 cave
    int bossStage;
    LegendEntry legend[LEGEND_CAPACITY];
    const char* signTexts[SIGN_TEXT_COUNT];  // UTF-8; "$" separates lines; null or "" ends
    char mapRows[MAP_ROWS][MAP_COLUMNS + 1];
};

extern const StageRecord stageTable[STAGE_COUNT];

// [row][column]; cells off the grid have no storage and count as CELL_EMPTY.
extern int cellGrid[MAP_ROWS][MAP_COLUMNS];

struct StageState {
    int chestnutsTaken;
    int chestnutTotal;
    uint8_t playerActed;
    char signTexts[SIGN_TEXT_COUNT][SIGN_TEXT_SIZE];
    int backgroundIndex;  // 0 forest, 1 cave, 2 red (the sword has awakened)
    int bossStage;
    int awakenFlashTimer;
};

extern StageState stageState;

void LoadStageMap(int k);
void LoadStageRecord(const StageRecord& record);  // LoadStageMap's work on any record
int ApplyLegendEntry(char c, const StageRecord& record, int column, int row);
bool CountsAsChestnut(int type, int kind);

// Grid access by column and row; everything off the grid reads as empty and is never written.
inline bool IsOnGrid(int column, int row) {
    return column >= 0 && column < MAP_COLUMNS && row >= 0 && row < MAP_ROWS;
}
inline int CellAt(int column, int row) {
    return IsOnGrid(column, row) ? cellGrid[row][column] : CELL_EMPTY;
}
inline void SetCell(int column, int row, int value) {
    if (IsOnGrid(column, row)) cellGrid[row][column] = value;
}

// Properties of a cell value; values outside 0..19 are passable, have no tile and no sign.
bool IsSolidCellValue(int value);
int TileImageOfCell(int value);  // index within SPRITES_TILES, or -1 when nothing is drawn
int SignTextOfCell(int value);   // index into StageState.signTexts, or -1 when not readable
