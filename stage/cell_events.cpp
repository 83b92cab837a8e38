// Signs, traps and blocks: a sign text split into the sign box's lines, the blast blocks blown
// up by a choice item, and an actor's touch of a cell (traps kill the player, the sword breaks
// breakable walls). Cells off the grid are empty: never overlapped, read or written.
#include "stage/cell_events.h"

#include <cstring>
#include <numbers>

#include "actors/effects.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "stage/stage.h"

char signLines[SIGN_LINE_COUNT][SIGN_LINE_SIZE];

namespace {

constexpr int BLAST_SHAKE = 9;
constexpr double BLAST_GLOW_SIZE = 54.0;

// The longest prefix of at most limit bytes that does not end inside a UTF-8 character, so a
// text cut to fit its buffer still draws cleanly.
size_t CutAtCharacter(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool Overlaps(const Actor* a, int column, int row) {
    double left = a->x + a->hitBox.x;
    double right = left + a->hitBox.w;
    double top = a->y + a->hitBox.y;
    double bottom = top + a->hitBox.h;
    double cellLeft = TILE_SIZE * column;
    double cellTop = TILE_SIZE * row;
    return left < cellLeft + 15 && top < cellTop + 15 && right > cellLeft + 1 &&
           bottom > cellTop + 1;
}

void BreakWall(int column, int row) {
    double cx = TILE_SIZE * column + TILE_SIZE / 2;
    double cy = TILE_SIZE * row + TILE_SIZE / 2;
    SetCell(column, row, CELL_EMPTY);
    SpawnGlow(cx, cy, 0.0, 0.0, BLAST_GLOW_SIZE);
    SpawnGlowBurst(cx, cy, 11);
    // Up-left and up-right at two speeds, each bit's image drawn fresh just before its spawn.
    // Both are whole multiples of a third of pi, taken in that order so that they are the exact
    // doubles 4.1887902047863905 and 5.235987755982988 (5 * pi / 3 would round one ulp higher).
    constexpr double upLeft = std::numbers::pi / 3.0 * 4.0;
    constexpr double upRight = std::numbers::pi / 3.0 * 5.0;
    SpawnDebris(cx, cy, upLeft, 2.0, static_cast<int>(SfmtNextUint32() & 7));
    SpawnDebris(cx, cy, upRight, 2.0, static_cast<int>(SfmtNextUint32() & 7));
    SpawnDebris(cx, cy, upLeft, 4.0, static_cast<int>(SfmtNextUint32() & 7));
    SpawnDebris(cx, cy, upRight, 4.0, static_cast<int>(SfmtNextUint32() & 7));
    gameState.shakeAmplitude += BLAST_SHAKE;
    PlaySoundEffect(SE_HIT);
}

}  // namespace

void SplitSignText(const char* text) {
    char buffer[SIGN_TEXT_SIZE];
    size_t length = CutAtCharacter(text, std::strlen(text), SIGN_TEXT_SIZE - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    std::memset(signLines, 0, sizeof signLines);
    int line = 0;
    const char* p = buffer;
    while (line < SIGN_LINE_COUNT) {
        while (*p == '$') ++p;
        if (*p == '\0') break;
        size_t segmentLength = std::strcspn(p, "$");
        size_t kept = CutAtCharacter(p, segmentLength, SIGN_LINE_SIZE - 1);
        std::memcpy(signLines[line], p, kept);
        signLines[line][kept] = '\0';
        ++line;
        p += segmentLength;
    }
}

void OpenSign(const char* text) {
    SplitSignText(text);
    StartEventTimer(EVENT_SIGN_OPEN);
}

void BlowUpBlocks(int choice) {
    if (choice != 0 && choice != 1) return;
    for (int row = 0; row < MAP_ROWS; ++row) {
        for (int column = 0; column < MAP_COLUMNS; ++column) {
            int& cell = cellGrid[row][column];
            if (cell == CELL_BLAST_BLOCK) {
                cell = CELL_HIDDEN_TRAP;
                double cx = TILE_SIZE * column + TILE_SIZE / 2;
                double cy = TILE_SIZE * row + TILE_SIZE / 2;
                SpawnGlow(cx, cy, 0.0, 0.0, BLAST_GLOW_SIZE);
                SpawnGlowBurst(cx, cy, 3);
            }
            if (choice == 1 && cell == CELL_CHOICE_WALL) cell = CELL_BREAKABLE;
        }
    }
    gameState.shakeAmplitude = BLAST_SHAKE;
    PlaySoundEffect(SE_BLOCKS_BLOWN);
}

int CellIfOverlapping(const Actor* a, int column, int row) {
    if (!IsOnGrid(column, row) || !Overlaps(a, column, row)) return 0;
    return CellAt(column, row);
}

void TouchCell(Actor* a, int column, int row) {
    if (!IsOnGrid(column, row) || !Overlaps(a, column, row)) return;
    int cell = CellAt(column, row);
    if (a == &playerActor) {
        if (cell == CELL_HIDDEN_TRAP) {
            PlaySoundEffect(SE_TRAP);
            SetCell(column, row, CELL_TRAP);
            KillPlayer();
        } else if (cell == CELL_TRAP) {
            KillPlayer();
        }
        return;
    }
    if (a->type == TYPE_SWORD && cell == CELL_BREAKABLE) BreakWall(column, row);
}
