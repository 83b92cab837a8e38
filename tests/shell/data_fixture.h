// A small data set for the shell's tests, written into a fresh temporary folder: every picture
// and music file the game loads, a sprite sheet whose pixels name their own coordinates, a
// sound-effect list and, when asked, a screen configuration file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/support/test_files.h"

namespace shell_fixture {

// The sprite sheet's pixel at (x, y): red x mod 256, green y mod 256, blue the high bits.
uint32_t SheetColourAt(int x, int y);
// The coordinates a sheet colour came from.
void SheetCoordinatesOf(uint32_t colour, int* x, int* y);

constexpr int SHEET_WIDTH = 320;
constexpr int SHEET_HEIGHT = 728;

// Every file LoadAssets reads, by its game path ("dats\\bmp.bmp").
extern const char* const requiredFiles[15];

// Writes dats/ and snds/ with every required file, a sound-effect list naming one sound, and
// dats/zscrcnf.txt when screenConfig is not null.
void WriteDataSet(const std::string& dir, const char* screenConfig = nullptr);

// The path of a game file inside dir ("dats\\bmp.bmp" -> dir/dats/bmp.bmp).
std::string PathIn(const std::string& dir, const char* gamePath);

// The kit started on the seam, windowed at 320x240, with its files taken from a fresh data set
// in a folder of its own (`dir`); ended, and the folder gone, after the test. A test that ends
// the kit itself clears `started`.
class DataSetKitTest : public ::testing::Test {
   protected:
    explicit DataSetKitTest(const char* folderTag = "data") : folderTag_(folderTag) {}
    void SetUp() override {
        dir = MakeScratchFolder(folderTag_);
        WriteDataSet(dir);
        KitSeamEnable();
        KitSeamSetBaseDirectory(dir.c_str());
        SetScreenMode(320, 240, 16, 60);
        ChangeWindowMode(1);
        ASSERT_EQ(InitMediaSystem(), 0);
        started = true;
    }
    void TearDown() override {
        if (started) EndMediaSystem();
        RemoveFolder(dir);
    }

    std::string dir;
    bool started = false;

   private:
    const char* folderTag_;
};

}  // namespace shell_fixture
