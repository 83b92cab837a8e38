// A started game for the shell's tests: a fixture data set in a temporary folder, the kit
// headless through its seam, StartGame run with a chosen screen configuration.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/frame_loop.h"
#include "tests/flow/game_driver.h"
#include "tests/shell/data_fixture.h"

class StartedGameTest : public ::testing::Test {
   protected:
    // The screen configuration written before StartGame; null for none.
    virtual const char* ScreenConfig() const { return nullptr; }

    void SetUp() override {
        dir = MakeScratchFolder("game");
        shell_fixture::WriteDataSet(dir, ScreenConfig());
        KitSeamEnable();
        KitSeamSetBaseDirectory(dir.c_str());
        KitSeamReleaseAllKeys();
        KitSeamSetPadBits(0);
        ASSERT_EQ(StartGame(), 0);
        started = true;
    }

    void TearDown() override {
        // The game's state goes back to a fresh start's, so no later test sees what this one left.
        if (started) ResetGameForTest(1);
        if (started) EndMediaSystem();
        RemoveFolder(dir);
    }

    std::string dir;
    bool started = false;
};
