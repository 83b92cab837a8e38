// The program's entry point, in place of the Windows one: start the game, run its frame loop.
#include "shell/frame_loop.h"

int main() {
    if (StartGame() != 0) return -1;
    RunFrameLoop();  // ends the process itself
}
