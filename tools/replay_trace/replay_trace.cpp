// A replay's trace, for writing replays by playing: plays a replay file on the real game
// headless and prints, frame by frame, the scene, the player, the chestnut count, the stage
// objects and the code of the frame's picture as the replay's fingerprint keeps it, and on a
// line of their own the sound calls of every frame that has any ("sound FRAME CALLS", as in the
// fingerprint); checks the replay's expectations, and can save the picture a frame ends on.
//
// On the boss stage each frame adds a line for the boss (phase, hp, position, velocity, shield,
// phase clock, flash), the player's flight mode and awakening, and the boss-death timer.
//
//   replay_trace FILE.replay [--every N] [--objects] [--shot FRAME OUT.png] [--data DIR]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/flow/game_driver.h"
#include "tests/replays/replay.h"

namespace {

void PrintSounds(int frame) {
    std::string calls = KitSeamTakeSoundCalls();
    if (!calls.empty()) std::printf("sound %d %s\n", frame, calls.c_str());
}

void PrintFrame(int frame, bool objects) {
    const Actor& p = playerActor;
    std::printf(
        "%5d %-6s st%d p(%.2f,%.2f) v(%.2f,%.2f) g%d hp%d hurt%d act%d %s K%d/%d obj%d "
        "sw(%.1f,%.1f) pic %s\n",
        frame, SceneName(gameState.scene), gameState.stageIndex + 1, p.x, p.y, p.vx, p.vy,
        p.onGround, p.hp, p.hurtTimer, p.actionTimer, PlayerStateName(p.state),
        stageState.chestnutsTaken, stageState.chestnutTotal, objectPool.liveCount, swordActor.x,
        swordActor.y, FramePictureCode().c_str());
    const Actor& b = bossActor;
    if (b.alive != 0) {
        std::printf(
            "        boss ph%d hp%d (%.2f,%.2f) v(%.2f,%.2f) sh%d t%d hurt%d | fly%d aw%d "
            "death%d:%d\n",
            b.aiCounter, b.hp, b.x, b.y, b.vx, b.vy, b.shielded, b.actionTimer, b.hurtTimer,
            p.flyMode, p.awakened, eventTimers[EVENT_BOSS_DEATH].active,
            eventTimers[EVENT_BOSS_DEATH].count);
    }
    if (!objects) return;
    for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
        std::printf("        %s kind %d at (%.2f,%.2f) v(%.2f,%.2f) g%d t%d a%d d%d\n",
                    o->type == TYPE_ITEM ? "item" : "hostile", o->kind, o->x, o->y, o->vx, o->vy,
                    o->onGround, o->stateTimer, o->actionTimer, o->dyingTimer);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: replay_trace FILE.replay [--every N] [--objects] "
                     "[--shot FRAME OUT.png] [--data DIR]\n");
        return 2;
    }
    int every = 1, shotFrame = -1;
    bool objects = false;
    const char* shotPath = nullptr;
    const char* data = GAME_DATA_DIR;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--every") && i + 1 < argc) {
            every = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--objects")) {
            objects = true;
        } else if (!std::strcmp(argv[i], "--shot") && i + 2 < argc) {
            shotFrame = std::atoi(argv[++i]);
            shotPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
            data = argv[++i];
        }
    }
    if (every < 1) every = 1;
    Replay replay;
    std::string error;
    if (!ParseReplay(argv[1], &replay, &error)) {
        std::fprintf(stderr, "replay_trace: %s\n", error.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (!StartGameHeadless(data, replay.seed)) {
        std::fprintf(stderr, "replay_trace: the kit or the data set did not load\n");
        return 1;
    }
    BeginReplay(replay);
    PrintSounds(0);
    int frame = 0, failures = 0;
    for (const ReplayStep& step : replay.steps) {
        if (step.expectation) {
            std::string actual = ReplayActual(step), expected = ReplayExpected(step);
            if (actual != expected) {
                ++failures;
                std::printf("FAIL line %d after frame %d: %s is '%s', expected '%s'\n", step.line,
                            frame, step.args[0].c_str(), actual.c_str(), expected.c_str());
            }
            continue;
        }
        for (int i = 0; i < step.frames; ++i) {
            StepFrame(step.keys);
            ++frame;
            if (frame % every == 0) PrintFrame(frame, objects);
            PrintSounds(frame);
            if (frame == shotFrame && shotPath != nullptr) KitSeamSaveBackBufferPng(shotPath);
        }
    }
    PrintFrame(frame, true);
    std::printf("%d frames, %d failed expectations\n", frame, failures);
    EndMediaSystem();
    return failures == 0 ? 0 : 1;
}
