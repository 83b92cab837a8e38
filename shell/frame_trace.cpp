// The frame trace: one line a frame on standard error, only when POMURIKONE_TRACE=1. The
// end-to-end tests press real keys under X and read what the game did with them here; a
// player never sees it. Fields: frame (updates so far), scene, timer (scene timer), stage
// (index), keys (down bits of the key table, bit = key index), x, y, vx, vy, image (player
// frame), swing (action timer), ground, fps (frame-rate line shown), help, code (stage-select
// code position), unlocked, choice (title stage choice), sign (1 open, 2 closing) and the open
// sign's first line, last.
#include "shell/frame_trace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "flow/game_state.h"
#include "flow/scenes.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "stage/cell_events.h"

void TraceFrame() {
    static const bool enabled = [] {
        const char* value = std::getenv("POMURIKONE_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    static long frame = 0;
    if (!enabled) return;
    frame += 1;
    int keys = 0;
    for (int k = 0; k < KEY_COUNT; ++k) {
        if (keyStates[k].down) keys |= 1 << k;
    }
    const Actor& p = playerActor;
    const int signOpen = eventTimers[EVENT_SIGN_OPEN].active;
    const int sign = signOpen ? 1 : eventTimers[EVENT_SIGN_CLOSE].active ? 2 : 0;
    char line[1024];
    int n = std::snprintf(
        line, sizeof line,
        "trace frame=%ld scene=%d timer=%d stage=%d keys=%d x=%.17g y=%.17g vx=%.17g vy=%.17g "
        "image=%d swing=%d ground=%d fps=%d help=%d code=%d unlocked=%d choice=%d sign=%d "
        "line=%s\n",
        frame, gameState.scene, gameState.sceneTimer, gameState.stageIndex, keys, p.x, p.y, p.vx,
        p.vy, p.frame, p.actionTimer, p.onGround, gameState.fpsShown, helpShown,
        gameState.codePosition, gameState.stageSelectUnlocked, gameState.titleStageChoice, sign,
        signOpen ? signLines[0] : "");
    if (n <= 0) return;
    if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
    // One write a line, so a reader never sees half of one; a failed write changes nothing.
    const ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n));
    (void)written;
}
