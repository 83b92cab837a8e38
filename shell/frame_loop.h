// The entry point's pieces: screen configuration, the frame loop and its statistics.
#pragma once

#include <cstddef>

constexpr int SCREEN_MODE_WINDOW_X2 = 0;
constexpr int SCREEN_MODE_WINDOW_640 = 1;
constexpr int SCREEN_MODE_WINDOW_X1 = 2;
constexpr int SCREEN_MODE_FULL = 3;

// The game's name: its window title, and the start of every line it writes on standard error.
constexpr const char* GAME_NAME = "ぽむりこね";

constexpr int FRAME_PERIOD_MS = 25;
constexpr int FPS_WINDOW = 60;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;

extern int screenMode;

// Reads dats\zscrcnf.txt into screenMode (the default mode when it is missing or refused).
void ReadScreenConfig();
// The mode a configuration's text (size bytes) chooses: that of its last line starting with "S:"
// and a digit 0 to 3, else the default mode.
int ParseScreenConfig(const char* text, size_t size);
void UpdateFrame();
void DrawFrame();
void UpdateFrameStats();
double GetMeasuredFps();
int GetAverageFrameMs();
[[noreturn]] void ShutdownAndExit();

// main() is StartGame, then RunFrameLoop; tests drive BeginFrameLoop and RunFramePass themselves.
// StartGame: start-up up to the first frame; 0, or -1 when the kit does not start. When an asset
// fails to load it does not return: the kit is shut down and the process exits with code 1.
int StartGame();
void BeginFrameLoop();  // the loop's start: no pacing point yet, statistics empty
int RunFramePass();     // one pass of the loop: 0 to go on, 1 once the loop must end
void PaceFrame();  // the pass's wait: until 25 ms after the previous pacing point, then a new one
[[noreturn]] void RunFrameLoop();  // BeginFrameLoop, passes until one says stop, ShutdownAndExit
