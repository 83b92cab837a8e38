// The multimedia kit: window and screen modes, drawing, images, text, sound, input, clock and
// the few system calls the game needs. The game talks to the platform only through these plain
// functions; image and sound handles are ints and -1 means none or failure.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Start-up and shut-down --------------------------------------------------------------

int ChangeWindowMode(int windowed);  // before InitMediaSystem: 1 = windowed (default full screen)
int SetWindowScale(double scale);    // windowed client area = screen size x scale
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
int SetWindowTitle(const char* title);  // UTF-8
int SetLogFileFlag(int enabled);        // the kit never writes a log file; kept for the call
int InitMediaSystem();                  // 0 on success, -1 on failure (or another copy running)
int EndMediaSystem();
int ProcessMessage();  // 0 while the window is open; waits while the window is inactive

// ---- Clock, input and system -------------------------------------------------------------

int GetMilliClock(int unused);  // 32-bit millisecond counter; wraps
long long GetCalendarSeconds();  // the calendar time: seconds since 1970, as time() counts
int IsKeyDown(int scanCode);    // DirectInput-style keyboard scan code; 1 while down
int GetPadBits(int pad);        // 0x1 down 0x2 left 0x4 right 0x8 up, 0x10 << k for button k+1
void Sleep(unsigned int milliseconds);

// Reports a fatal problem: one line on standard error and, when a display is up, a message box.
void ShowErrorMessage(const char* title, const char* text);

// The game's own file names ("dats\\zscrcnf.txt") as paths of this system: backslashes become
// slashes and relative names are taken from the directory of the executable. Writes at most
// outSize bytes (always NUL-terminated, cut when too long) and returns out.
char* ResolveGamePath(const char* gamePath, char* out, size_t outSize);

// ---- Drawing -----------------------------------------------------------------------------

constexpr int DRAW_TARGET_BACK = -2;
constexpr int BLEND_NONE = 0;
constexpr int BLEND_ALPHA = 1;
constexpr int BLEND_ADD = 2;

int SetDrawableCreateFlag(int flag);  // 1: later MakeDrawableGraph images can be draw targets
int MakeDrawableGraph(int width, int height, int trans);
int SelectDrawTarget(int target);  // DRAW_TARGET_BACK or a drawable image
int ClearDrawTarget();             // the draw target becomes black
int PresentBackBuffer();           // shows the back buffer, waiting for the display
unsigned int MakeColorValue(int red, int green, int blue);
int SetBlendState(int mode, int param);  // BLEND_*; param 0..255; stays until changed
int PutBox(int x1, int y1, int x2, int y2, unsigned int colour, int filled);  // right/bottom excl.

// ---- Images ------------------------------------------------------------------------------

int SetKeyColor(int red, int green, int blue);  // transparent colour of images loaded afterwards
int ReadGraphFile(const char* path, int unused);  // BMP, PNG or JPEG by content; game path
// A longest side, below the kit's own, for the next ReadGraphFile alone: for a picture the game
// draws scaled and turned many times a frame, whose cost grows with its size.
int SetNextGraphSideLimit(int side);
int CutGraphPart(int x, int y, int width, int height, int image);
int GetGraphSize(int image, int* width, int* height);
int PutGraph(int x, int y, int image, int trans);
int PutGraphMirrored(int x, int y, int image, int trans);
int PutGraphRotated(int centreX, int centreY, double scale, double angle, int image, int trans,
                    int mirror);  // angle in radians, clockwise on the y-down screen
int PutGraphStretched(int x1, int y1, int x2, int y2, int image, int trans);
int PutGraphPart(int destX, int destY, int srcX, int srcY, int width, int height, int image,
                 int trans, int mirror);

// ---- Text (UTF-8) ------------------------------------------------------------------------

int SetTextFace(const char* face, int charSet);
int SetTextSize(int size);
int SetTextWeight(int weight);
int PutText(int x, int y, const char* text, unsigned int colour, unsigned int edgeColour);
int MeasureTextWidth(const char* text, int length, int unused);

// ---- Sound -------------------------------------------------------------------------------

constexpr int PLAY_BACKGROUND = 1;
constexpr int PLAY_LOOP = 3;

int ReadSoundFile(const char* path, int voices, int unused);  // WAVE, Ogg Vorbis, MP3
int StartSound(int sound, int playType, int fromStart);
int HaltSound(int sound);
int IsSoundPlaying(int sound);
