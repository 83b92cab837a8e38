// Test helpers for the world: a stage start as the game performs it (pools emptied, player and
// sword reset, boss cleared, stage state zeroed, map loaded), and a grid filled from text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actors/actor.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "random/sfmt.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/stage.h"
#include "tests/support/headless_kit.h"

inline void StartStageForTest(int k) {
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    std::memset(&stageState, 0, sizeof stageState);
    LoadStageMap(k);
}

// A fresh world: empty pools, a seeded generator, no shake, every cell empty.
inline void ClearWorldForTest() {
    SfmtSeed(12345);
    ResetActorPools();
    ResetPlayerAndSword();
    bossActor = Actor{};
    std::memset(&stageState, 0, sizeof stageState);
    std::memset(cellGrid, 0, sizeof cellGrid);
    gameState.shakeAmplitude = 0;
    gameState.shakeX = 0;
    gameState.shakeY = 0;
    ClearMessageLog();
}

// Fills the grid from up to 15 rows of text, one character per cell: "#" wall, "%" breakable,
// "C" choice wall, "G" blast block, "h" hidden trap, "t" trap, "m" sign, anything else empty.
inline void SetGridForTest(std::initializer_list<const char*> rows) {
    std::memset(cellGrid, 0, sizeof cellGrid);
    int r = 0;
    for (const char* row : rows) {
        for (int c = 0; c < MAP_COLUMNS && row[c] != '\0'; ++c) {
            int v = CELL_EMPTY;
            switch (row[c]) {
                case '#': v = CELL_WALL; break;
                case '%': v = CELL_BREAKABLE; break;
                case 'C': v = CELL_CHOICE_WALL; break;
                case 'G': v = CELL_BLAST_BLOCK; break;
                case 'h': v = CELL_HIDDEN_TRAP; break;
                case 't': v = CELL_TRAP; break;
                case 'm': v = CELL_SIGN_0; break;
                default: break;
            }
            cellGrid[r][c] = v;
        }
        if (++r == MAP_ROWS) break;
    }
}

inline int CountLive(const ActorPool& pool) {
    int n = 0;
    for (const Actor* a = pool.Head(); a != nullptr; a = a->next) ++n;
    return n;
}

// A test on the real kit, started headless for the test and ended after it, with a fresh
// world and every sound-effect slot given a handle of its own, so a test can count the starts
// of each effect through the seam.
class WorldKitTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ClearWorldForTest();
        ASSERT_TRUE(StartHeadlessKit());
        scratch_.Write("silence.wav", WaveBytes());
        std::string wave = (scratch_.path() / "silence.wav").string();
        for (int& handle : soundEffects) {
            handle = ReadSoundFile(wave.c_str(), 3, -1);
            ASSERT_NE(handle, -1);
        }
    }
    void TearDown() override {
        for (int& handle : soundEffects) handle = -1;
        EndMediaSystem();
    }
    ScratchFolder scratch_;
};

inline int SoundStarts(int slot) {
    return KitSeamStartCount(soundEffects[slot]);
}

// Writes a w x h 24-bit BMP filled with one colour into the test's own scratch folder and
// returns its path, for images whose every pixel a test knows.
inline std::string WriteSolidBmpForTest(const ScratchFolder& folder, const char* name, int w,
                                        int h, int red, int green, int blue) {
    uint32_t rgb = static_cast<uint32_t>(red << 16 | green << 8 | blue);
    folder.Write(name, BmpBytes(w, h, [rgb](int, int) { return rgb; }));
    return (folder.path() / name).string();
}
