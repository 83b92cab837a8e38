// Stage loading: the cell grid and the per-stage state, the map turned into cells, objects, the
// boss and the player's start, the chestnut count, and the properties of every cell value.
#include <cstring>

#include "actors/actor.h"
#include "actors/kinds.h"
#include "actors/spawn.h"
#include "shell/event_timers.h"
#include "stage/stage.h"

// Zeroed by each LoadStageRecord, so any cell the map leaves unset is CELL_EMPTY.
int cellGrid[MAP_ROWS][MAP_COLUMNS];
// LoadStageRecord only adds to chestnutTotal and never resets it, so the total must be cleared
// before a stage is loaded.
StageState stageState;

namespace {

// Places the player on the cell's centre and the sword above it; the trail copies the sword.
void PlacePlayerStart(int column, int row) {
    // Integer arithmetic: column 3, row 5 puts the player at (56, 88).
    playerActor.x = column * TILE_SIZE + TILE_SIZE / 2;
    playerActor.y = row * TILE_SIZE + TILE_SIZE / 2;
    swordActor.x = playerActor.x;
    swordActor.y = playerActor.y - 12.0;
    swordActor.frame = 5;
    // Copied after the sword is placed, so every trail copy starts at the sword's new position.
    for (Actor& copy : swordTrail) copy = swordActor;
}

// Copies a sign text into its slot, cut at the slot's end so a text of any length fits.
void CopySignText(char* slot, const char* text) {
    // strncpy pads a short text's slot with zeros; a text of 1023 bytes or more gets no NUL from
    // it, hence the last byte is set.
    std::strncpy(slot, text, SIGN_TEXT_SIZE - 1);
    slot[SIGN_TEXT_SIZE - 1] = '\0';
}

}  // namespace

void LoadStageMap(int k) {
    LoadStageRecord(stageTable[k]);
}

void LoadStageRecord(const StageRecord& record) {
    // Cleared first, because '\0' and '@' set no cell and must leave it empty.
    std::memset(cellGrid, 0, sizeof cellGrid);
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c) {
            char ch = record.mapRows[r][c];
            // The fixed characters are matched before the legend, so a legend entry keyed by '@',
            // '#', '*', 'M' or 'm' is never used; any other character goes through
            // ApplyLegendEntry.
            switch (ch) {
                // A row shorter than MAP_COLUMNS is zero-filled by its initialiser, so its tail
                // reads as '\0' and stays empty; the loop still visits every column.
                case '\0': break;
                case '@': PlacePlayerStart(c, r); break;
                case '#': cellGrid[r][c] = CELL_WALL; break;
                // Always a sitter, counted toward chestnutTotal just as CountsAsChestnut counts
                // HOSTILE_SITTER.
                case '*':
                    SpawnObjectAtCell(c, r, TYPE_HOSTILE, HOSTILE_SITTER);
                    stageState.chestnutTotal += 1;
                    break;
                case 'M': cellGrid[r][c] = CELL_SIGN_1; break;
                case 'm': cellGrid[r][c] = CELL_SIGN_0; break;
                default: cellGrid[r][c] = ApplyLegendEntry(ch, record, c, r); break;
            }
        }
    }

    // Cleared so no text of the previous stage stays in a later slot; the copy stops at the first
    // null or empty text, so a text after such a gap is never loaded.
    std::memset(stageState.signTexts, 0, sizeof stageState.signTexts);
    for (int i = 0; i < SIGN_TEXT_COUNT; ++i) {
        const char* text = record.signTexts[i];
        if (text == nullptr || text[0] == '\0') break;
        CopySignText(stageState.signTexts[i], text);
    }
    stageState.backgroundIndex = record.backgroundIndex;
    stageState.bossStage = record.bossStage;

    // Every event timer is reset, the sign timers included, so no open sign carries over into the
    // new stage.
    for (EventTimer& timer : eventTimers) timer = EventTimer{};
}

// The legend is scanned in order and the first matching key wins; a NUL key, or reaching
// LEGEND_CAPACITY, means the character is unknown and the cell stays empty.
int ApplyLegendEntry(char c, const StageRecord& record, int column, int row) {
    for (const LegendEntry& entry : record.legend) {
        if (entry.key == '\0') return CELL_EMPTY;
        if (entry.key != c) continue;
        if (entry.spawnType <= 0) return entry.cell;
        // Tested before the general spawn, so a boss entry never reaches SpawnObjectAtCell and
        // never counts toward chestnutTotal.
        if (entry.spawnType == SPAWN_BOSS) {
            SpawnBoss(column, row, 0);
            return entry.cell;
        }
        SpawnObjectAtCell(column, row, entry.spawnType, entry.spawnKind);
        if (CountsAsChestnut(entry.spawnType, entry.spawnKind)) stageState.chestnutTotal += 1;
        return entry.cell;
    }
    return CELL_EMPTY;
}

// An item counts only as ITEM_CHESTNUT; a hostile counts only for the kinds listed; any other type
// never counts.
bool CountsAsChestnut(int type, int kind) {
    if (type == TYPE_ITEM) return kind == ITEM_CHESTNUT;
    if (type != TYPE_HOSTILE) return false;
    switch (kind) {
        case HOSTILE_SITTER:
        case HOSTILE_HOPPER:
        case HOSTILE_CHARGER:
        case HOSTILE_RING_BOMB:
        case HOSTILE_LINE_BOMB:
        case HOSTILE_HOPPER_BOMB:
        case HOSTILE_RUNNER:
        case HOSTILE_BOUNCER_VERTICAL:
        case HOSTILE_BOUNCER_HORIZONTAL:
        case HOSTILE_BOUNCER_DIAGONAL:
        case HOSTILE_THROWN: return true;
        default: return false;
    }
}

// Only these five values stop movement; signs, plaques, traps, hidden traps, the pedestal and the
// backdrop are passable.
bool IsSolidCellValue(int value) {
    switch (value) {
        case CELL_WALL:
        case CELL_CHOICE_WALL:
        case CELL_BLAST_BLOCK:
        case CELL_BREAKABLE:
        case CELL_HALL_WALL: return true;
        default: return false;
    }
}

// CELL_EMPTY and CELL_HIDDEN_TRAP draw nothing, so a hidden trap looks empty until TouchCell turns
// it into CELL_TRAP.
int TileImageOfCell(int value) {
    switch (value) {
        case CELL_WALL:
        case CELL_CHOICE_WALL:
        case CELL_BREAKABLE: return 0;
        case CELL_SIGN_0:
        case CELL_SIGN_1:
        case CELL_SIGN_2:
        case CELL_SIGN_3:
        case CELL_SIGN_4: return 1;
        case CELL_BLAST_BLOCK: return 2;
        case CELL_TRAP: return 3;
        case CELL_PEDESTAL: return 4;
        case CELL_BACKDROP: return 5;
        case CELL_PLAQUE_0:
        case CELL_PLAQUE_1:
        case CELL_PLAQUE_2:
        case CELL_PLAQUE_3:
        case CELL_PLAQUE_4: return 6;
        case CELL_HALL_WALL: return 7;
        default: return -1;
    }
}

// Sign k and plaque k read the same stageState.signTexts[k]; a slot the loader left unfilled holds
// an empty string.
int SignTextOfCell(int value) {
    switch (value) {
        case CELL_SIGN_0:
        case CELL_PLAQUE_0: return 0;
        case CELL_SIGN_1:
        case CELL_PLAQUE_1: return 1;
        case CELL_SIGN_2:
        case CELL_PLAQUE_2: return 2;
        case CELL_SIGN_3:
        case CELL_PLAQUE_3: return 3;
        case CELL_SIGN_4:
        case CELL_PLAQUE_4: return 4;
        default: return -1;
    }
}
