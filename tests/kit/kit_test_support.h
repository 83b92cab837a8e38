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

namespace kit_test {

constexpr uint32_t KEY = 0x476C6C;  // (71, 108, 108), the game's key colour

inline std::string MakeTempDirectory() {
    char pattern[] = "/tmp/kit_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? std::string(made) : std::string("/tmp");
}

inline void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A 24-bit BMP of w x h pixels given row by row from the top as 0xRRGGBB.
inline void WriteBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& rgb) {
    const int rowBytes = (w * 3 + 3) & ~3;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLittle(out, 54 + rowBytes * h, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 54, 4);
    PutLittle(out, 40, 4);
    PutLittle(out, w, 4);
    PutLittle(out, h, 4);
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);
    PutLittle(out, rowBytes * h, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = rgb[y * w + x];
            out.push_back(p & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back((p >> 16) & 0xFF);
        }
        for (int pad = w * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    WriteBytes(path, out);
}

// A mono 16-bit PCM WAVE file of a quiet square wave.
inline void WriteWav(const std::string& path, int sampleRate, int samples) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = static_cast<uint32_t>(samples) * 2;
    for (char c : std::string("RIFF")) out.push_back(c);
    PutLittle(out, 36 + dataBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(c);
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, 1, 2);  // mono
    PutLittle(out, sampleRate, 4);
    PutLittle(out, sampleRate * 2, 4);
    PutLittle(out, 2, 2);
    PutLittle(out, 16, 2);
    for (char c : std::string("data")) out.push_back(c);
    PutLittle(out, dataBytes, 4);
    for (int i = 0; i < samples; ++i) PutLittle(out, (i / 50) % 2 ? 0x0800 : 0xF800, 2);
    WriteBytes(path, out);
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
        std::string command = "rm -rf '" + directory + "'";
        if (directory.rfind("/tmp/kit_test_", 0) == 0) std::system(command.c_str());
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
