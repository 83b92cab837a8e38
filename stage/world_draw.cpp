// The world image draws, shifted by the screen shake; the cell grid's draw; and the grid's
// simple questions: is a point on the screen, is a cell solid, is there a sign under a point.
#include "stage/world_draw.h"

#include "flow/game_state.h"
#include "kit/kit.h"
#include "shell/assets.h"
#include "stage/stage.h"

constexpr int WORLD_WIDTH = MAP_COLUMNS * TILE_SIZE;
constexpr int WORLD_HEIGHT = MAP_ROWS * TILE_SIZE;

int DrawWorldImage(int x, int y, int image, int trans) {
    return PutGraph(x - gameState.shakeX, y - gameState.shakeY, image, trans);
}

int DrawWorldImageMirrored(int x, int y, int image, int mirror) {
    if (mirror != 0) return PutGraphMirrored(x - gameState.shakeX, y - gameState.shakeY, image, 1);
    return PutGraph(x - gameState.shakeX, y - gameState.shakeY, image, 1);
}

int DrawWorldImageRotated(int x, int y, double scale, double angle, int image, int trans,
                          int mirror) {
    return PutGraphRotated(x - gameState.shakeX, y - gameState.shakeY, scale, angle, image, trans,
                           mirror);
}

void DrawCell(int row, int column) {
    int tile = TileImageOfCell(CellAt(column, row));
    if (tile < 0) return;
    DrawWorldImage(TILE_SIZE * column, TILE_SIZE * row, spriteHandles[SPRITES_TILES][tile], 1);
}

void DrawCells() {
    for (int row = 0; row < MAP_ROWS; ++row) {
        for (int column = 0; column < MAP_COLUMNS; ++column) DrawCell(row, column);
    }
}

int IsOnScreen(double x, double y) {
    return x >= 0.0 && x < WORLD_WIDTH && y >= 0.0 && y < WORLD_HEIGHT ? 1 : 0;
}

int IsSolidCell(int column, int row) {
    return IsSolidCellValue(CellAt(column, row)) ? 1 : 0;
}

int SignCellAt(double x, double y) {
    if (!IsOnScreen(x, y)) return 0;
    int value = CellAt(static_cast<int>(x) / TILE_SIZE, static_cast<int>(y) / TILE_SIZE);
    return SignTextOfCell(value) >= 0 ? value : 0;
}
