// Shared pieces of the kit's tests: a fixture that starts the real kit headless through the
// seam in a temporary game directory, and writers of tiny BMP and WAVE files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/support/test_files.h"

namespace kit_test {

constexpr uint32_t KEY = 0x476C6C;  // (71, 108, 108), the game's key colour

inline std::string MakeTempDirectory() {
    return MakeScratchFolder("kit");
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// A 24-bit BMP of w x h pixels given row by row from the top as 0xRRGGBB.
inline void WriteBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb) {
    WriteFileBytes(path, BmpBytes(w, h, [&](int x, int y) { return rgb[y * w + x]; }));
}

// A mono 16-bit PCM WAVE file of a quiet square wave.
inline void WriteWav(const std::string& path, int sampleRate, int samples) {
    WriteFileBytes(path, WaveBytes(samples, sampleRate));
}

// Gives each of the handles a sound of its own, a short tone written at path, so that a test can
// count each one's starts through the seam; false when the kit refuses one.
inline bool LoadToneIntoEachHandle(const std::string& path, int* handles, int slots) {
    WriteWav(path, 22050, 2205);
    for (int i = 0; i < slots; ++i) {
        handles[i] = ReadSoundFile(path.c_str(), 3, -1);
        if (handles[i] == -1) return false;
    }
    return true;
}

// The real kit, started headless in a window of 320x240 with a fresh game directory.
class KitTest : public ::testing::Test {
   protected:
    void SetUp() override {
        KitSeamEnable();
        directory = MakeTempDirectory();
        KitSeamSetBaseDirectory(directory.c_str());
        Configure();
        ASSERT_EQ(InitMediaSystem(), 0);
    }
    void TearDown() override {
        EndMediaSystem();
        RemoveFolder(directory);
    }
    // Settings made before the kit starts; a derived fixture picks another screen mode.
    virtual void Configure() {
        ChangeWindowMode(1);
        SetScreenMode(320, 240, 16, 60);
    }
    std::string PathOf(const std::string& name) const { return directory + "/" + name; }

    std::string directory;
};

}  // namespace kit_test
