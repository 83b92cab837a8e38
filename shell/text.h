// Text drawing in the current colour and the rising message log of the play screen.
#pragma once

#include <cstdint>

// Size of colourTable; DrawColouredText draws any index outside 0..COLOUR_COUNT-1 in white.
constexpr int COLOUR_COUNT = 32;
constexpr int COLOUR_BLACK = 0;
constexpr int COLOUR_WHITE = 1;
constexpr int COLOUR_GREY = 2;
constexpr int COLOUR_DARK_RED = 4;
constexpr int COLOUR_YELLOW = 11;
constexpr int COLOUR_LIGHT_RED = 12;

struct Rgb {
    int red, green, blue;
};
extern const Rgb colourTable[COLOUR_COUNT];
extern int currentColour;

void SelectTextColour(int index);
void DrawColouredText(int x, int y, const char* text);
void DrawTextAt(int x, int y, const char* text);
void DrawTextCentred(int x, int y, const char* text);
void DrawTextFormatted(int x, int y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The most lines shown at once; PushMessage drops a message when every slot is active.
constexpr int MESSAGE_LOG_CAPACITY = 32;
// Bytes per line including the NUL; PushMessage cuts a longer text at a UTF-8 character boundary.
constexpr int MESSAGE_TEXT_SIZE = 256;
constexpr int MESSAGE_MAX_AGE = 250;

struct MessageLogEntry {
    int active;
    int colour;
    int age;
    char text[MESSAGE_TEXT_SIZE];
    // Vertical position in pixels, lowered by one at each UpdateMessageLog so the line rises.
    double y;
};
extern MessageLogEntry messageLog[MESSAGE_LOG_CAPACITY];

void PushMessage(int colour, const char* text);
void PushWhiteMessage(const char* text);
void ClearMessageLog();
void UpdateMessageLog();
void DrawMessageLog();
