// The cell grid's draw and its simple questions (on screen, solid, sign), and the three world
// image draws through which every image of the playing field goes, shifted by the screen shake.
#pragma once

// Each subtracts gameState.shakeX and shakeY from the point and returns the kit's result.
int DrawWorldImage(int x, int y, int image, int trans);
int DrawWorldImageMirrored(int x, int y, int image, int mirror);
int DrawWorldImageRotated(int x, int y, double scale, double angle, int image, int trans,
                          int mirror);

void DrawCell(int row, int column);  // note the order: row first
void DrawCells();

int IsOnScreen(double x, double y);    // 1 when 0 <= x < 320 and 0 <= y < 240
int IsSolidCell(int column, int row);  // 0 for cells off the grid
int SignCellAt(double x, double y);    // the readable sign value under the point, else 0
