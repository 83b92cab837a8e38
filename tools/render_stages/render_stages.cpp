// Renders each of the nine stages, freshly loaded, to stage-1.png ... stage-9.png: background,
// cells, the stage objects and the player at its start, as far as their draws exist. Runs the
// real kit headless over the shipped data set found in the given directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "stage/stage.h"
#include "stage/world_draw.h"

namespace {

// The stage as a stage start leaves it: pools emptied, player reset, no boss, state zeroed.
void StartStageForPicture(int k) {
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    std::memset(&stageState, 0, sizeof stageState);
    LoadStageMap(k);
    gameState.shakeX = 0;
    gameState.shakeY = 0;
}

void DrawStagePicture() {
    ClearDrawTarget();
    PutGraph(0, 0, backgroundHandles[stageState.backgroundIndex], 0);
    DrawCells();
    DrawBossAndObjects();
    // The player standing at its start cell, facing right.
    DrawWorldImage(static_cast<int>(playerActor.x + playerActor.drawBox.x),
                   static_cast<int>(playerActor.y + playerActor.drawBox.y),
                   spriteHandles[SPRITES_PLAYER][0], 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data dir holding dats/ and snds/> <output dir>\n",
                     argv[0]);
        return 2;
    }
    KitSeamEnable();
    KitSeamSetBaseDirectory(argv[1]);
    SetScreenMode(320, 240, 16, 60);
    if (InitMediaSystem() != 0) {
        std::fprintf(stderr, "render_stages: the kit did not start\n");
        return 1;
    }
    SfmtSeed(1);
    if (LoadAssets() != 1) {
        std::fprintf(stderr, "render_stages: the data set in %s did not load\n", argv[1]);
        EndMediaSystem();
        return 1;
    }
    SelectDrawTarget(DRAW_TARGET_BACK);
    int failures = 0;
    for (int k = 0; k < STAGE_COUNT; ++k) {
        StartStageForPicture(k);
        DrawStagePicture();
        char path[4096];
        std::snprintf(path, sizeof path, "%s/stage-%d.png", argv[2], k + 1);
        if (KitSeamSaveBackBufferPng(path)) {
            std::printf("%s\n", path);
        } else {
            std::fprintf(stderr, "render_stages: could not write %s\n", path);
            ++failures;
        }
    }
    EndMediaSystem();
    return failures == 0 ? 0 : 1;
}
