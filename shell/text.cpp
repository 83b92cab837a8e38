// Text drawing in the one current colour, and the message log: lines pushed from anywhere that
// enter below the middle of the play screen, stack upward, rise a pixel a frame and vanish.
#include "shell/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

const Rgb colourTable[COLOUR_COUNT] = {
    {0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {255, 128, 0},   {192, 0, 0},
    {0, 128, 64},    {0, 0, 255},     {128, 64, 0},    {96, 96, 96},    {192, 192, 192},
    {255, 0, 255},   {255, 255, 0},   {255, 64, 64},   {0, 255, 0},     {0, 255, 255},
    {192, 128, 64},  {0, 0, 0},       {175, 255, 255}, {160, 160, 160}, {220, 100, 0},
    {240, 0, 0},     {0, 112, 0},     {64, 128, 255},  {200, 100, 0},   {120, 100, 100},
    {232, 208, 192}, {165, 0, 255},   {200, 200, 0},   {180, 70, 50},   {0, 220, 100},
    {100, 170, 200}, {200, 170, 70},
};

// Shared by every Draw call; DrawMessageLog changes it while drawing, so after that call it holds
// the colour of the last active line drawn and callers must select their colour again.
int currentColour = COLOUR_WHITE;

// A fixed pool where active 0 marks a free slot; the order in the array is not the order on
// screen, which only y decides.
MessageLogEntry messageLog[MESSAGE_LOG_CAPACITY];

namespace {

constexpr int FORMAT_BUFFER_SIZE = 1024;
// A new line enters at MESSAGE_ENTRY_Y and older lines are first raised to MESSAGE_STACK_Y, 13
// pixels above, so they don't overlap: a lone line at 160 is raised to 147 when the next one is
// pushed.
constexpr double MESSAGE_ENTRY_Y = 160.0;
constexpr double MESSAGE_STACK_Y = 147.0;
// UpdateMessageLog retires a line once it has risen above this.
constexpr double MESSAGE_TOP_Y = -32.0;
constexpr int MESSAGE_CENTRE_X = 160;

// One pixel left, right, up and down: each active line is drawn in black at all four offsets
// before its own colour, giving it an outline.
const int messageOutlineDx[4] = {-1, 1, 0, 0};
const int messageOutlineDy[4] = {0, 0, -1, 1};

// Copies text into a buffer of the given size, cutting a text that does not fit before the
// first UTF-8 character that would not fit whole.
void CopyTextCut(char* out, size_t size, const char* text) {
    // A text of size bytes or more is cut to size - 1, then stepped back over continuation bytes
    // (10xxxxxx) so no character is split; with size 3, "a" followed by a two-byte character keeps
    // only "a". The size must be at least 1.
    size_t length = strlen(text);
    if (length >= size) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) length--;
    }
    memcpy(out, text, length);
    out[length] = '\0';
}

// Hands back a zeroed free slot, or null when all MESSAGE_LOG_CAPACITY slots are active; it does
// not mark the slot active, so the caller must.
MessageLogEntry* AllocMessageEntry() {
    for (MessageLogEntry& e : messageLog) {
        if (!e.active) {
            e = MessageLogEntry{};
            return &e;
        }
    }
    return nullptr;
}

double LowestMessageY() {
    // Starting at 0 means an empty log, or one with every line above y 0, gives 0, which is under
    // MESSAGE_STACK_Y and raises nothing.
    double lowest = 0.0;
    for (const MessageLogEntry& e : messageLog) {
        if (e.active && e.y > lowest) lowest = e.y;
    }
    return lowest;
}

void RaiseMessages(double d) {
    for (MessageLogEntry& e : messageLog) {
        if (e.active) e.y -= d;
    }
}

}  // namespace

void SelectTextColour(int index) {
    currentColour = index;
}

void DrawColouredText(int x, int y, const char* text) {
    // An index outside the table draws in white rather than reading past it.
    const Rgb& c = (currentColour >= 0 && currentColour < COLOUR_COUNT) ? colourTable[currentColour]
                                                                        : colourTable[COLOUR_WHITE];
    PutText(x, y, text, MakeColorValue(c.red, c.green, c.blue), 0);
}

void DrawTextAt(int x, int y, const char* text) {
    DrawColouredText(x, y, text);
}

// An empty text draws nothing; otherwise x is the centre, the width halved by integer division.
void DrawTextCentred(int x, int y, const char* text) {
    if (text[0] == '\0') return;
    int width = MeasureTextWidth(text, static_cast<int>(strlen(text)), 0);
    DrawTextAt(x - width / 2, y, text);
}

void DrawTextFormatted(int x, int y, const char* format, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // Output over 1023 bytes is cut by vsnprintf and may end inside a UTF-8 character.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DrawTextAt(x, y, buffer);
}

// When the log is full the message is dropped and nothing is raised. The new slot is still
// inactive during the raise, so only older lines move.
void PushMessage(int colour, const char* text) {
    double lowest = LowestMessageY();
    MessageLogEntry* e = AllocMessageEntry();
    if (!e) return;
    if (lowest > MESSAGE_STACK_Y) RaiseMessages(lowest - MESSAGE_STACK_Y);
    CopyTextCut(e->text, sizeof e->text, text);
    e->active = 1;
    e->colour = colour;
    e->age = 0;
    e->y = MESSAGE_ENTRY_Y;
}

void PushWhiteMessage(const char* text) {
    PushMessage(COLOUR_WHITE, text);
}

void ClearMessageLog() {
    memset(messageLog, 0, sizeof messageLog);
}

// The age is counted and checked before the rise, so retired lines don't move; a line entering at
// 160 and only rising is retired by height at its 194th update, before its age passes
// MESSAGE_MAX_AGE.
void UpdateMessageLog() {
    for (MessageLogEntry& e : messageLog) {
        if (!e.active) continue;
        e.age += 1;
        if (e.age > MESSAGE_MAX_AGE || e.y < MESSAGE_TOP_Y) e.active = 0;
    }
    RaiseMessages(1.0);
}

void DrawMessageLog() {
    // All outlines are drawn before any coloured text, so no line's outline covers another line's
    // text.
    for (int k = 0; k < 4; k++) {
        for (const MessageLogEntry& e : messageLog) {
            if (!e.active) continue;
            SelectTextColour(COLOUR_BLACK);
            DrawTextCentred(MESSAGE_CENTRE_X + messageOutlineDx[k],
                            static_cast<int>(e.y + messageOutlineDy[k]), e.text);
        }
    }
    for (const MessageLogEntry& e : messageLog) {
        if (!e.active) continue;
        SelectTextColour(e.colour);
        DrawTextCentred(MESSAGE_CENTRE_X, static_cast<int>(e.y), e.text);
    }
}
