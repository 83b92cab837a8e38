// Test support: the real kit started headless through its seam (dummy video and audio, software
// renderer, scripted keys and clock), and a scratch folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "tests/support/headless_start.h"

class HeadlessKitTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(StartHeadlessKit()); }
    void TearDown() override { EndMediaSystem(); }
};

// A fresh folder under the system's temp folder; relative game paths can be pointed at it.
class ScratchFolder {
   public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pomuri-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder, creating its sub-folders.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

   private:
    std::filesystem::path path_;
};

// A short 16-bit mono PCM WAVE file: a quiet square wave of the given length.
inline std::string TinyWave(int samples = 2205, int rate = 22050) {
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string data;
    for (int i = 0; i < samples; i++)
        data += le(static_cast<uint16_t>((i / 20) % 2 ? 3000 : -3000), 2);
    return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) +
           data;
}
