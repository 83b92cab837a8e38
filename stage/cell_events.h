// What happens to and through single cells during play: sign texts split into the sign box's
// lines, blast blocks blown up by a choice, traps that kill, walls the sword breaks.
#pragma once

#include "actors/actor.h"

constexpr int SIGN_LINE_COUNT = 5;
constexpr int SIGN_LINE_SIZE = 256;

// The lines of the sign box now open, UTF-8, empty beyond the text's last segment.
extern char signLines[SIGN_LINE_COUNT][SIGN_LINE_SIZE];

void SplitSignText(const char* text);
void OpenSign(const char* text);  // split, then start EVENT_SIGN_OPEN
void BlowUpBlocks(int choice);    // 0 poor choice, 1 wise choice, anything else nothing
int CellIfOverlapping(const Actor* a, int column, int row);
void TouchCell(Actor* a, int column, int row);
