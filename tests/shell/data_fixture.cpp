// Writes the shell tests' data set: plain BMP pictures (read by content whatever their name),
// WAVE sounds under the music names, the sound-effect list and the screen configuration.
#include "tests/shell/data_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace shell_fixture {

const char* const requiredFiles[15] = {
    "dats\\moriback.png",      "dats\\mori_cave.png",        "dats\\mori_red.png",
    "dats\\title.bmp",         "dats\\gameyod.bmp",          "dats\\gameover.bmp",
    "dats\\gameclea.bmp",      "dats\\bmpresipi.bmp",        "dats\\bmpaa.png",
    "dats\\bmp.bmp",           "snds\\BGM_qz_cyber01.mp3",   "snds\\BGM_qz_4_field03.mp3",
    "snds\\BGM_pokutanet.mp3", "snds\\BGM_qz_neorock07.mp3", "snds\\BGM_qz_acoustic05.mp3",
};

namespace {

void PutLe16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLe32(std::string& s, uint32_t v) {
    PutLe16(s, v & 0xFFFF);
    PutLe16(s, v >> 16);
}

}  // namespace

std::string MakeTempDir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pomurikone-").string();
    pattern += tag;
    pattern += "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void RemoveTree(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteBmp(const std::string& path, int width, int height,
              const std::function<uint32_t(int x, int y)>& colourAt) {
    int rowBytes = (width * 3 + 3) / 4 * 4;
    uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    std::string s;
    s += "BM";
    PutLe32(s, 54 + imageBytes);
    PutLe32(s, 0);
    PutLe32(s, 54);
    PutLe32(s, 40);
    PutLe32(s, static_cast<uint32_t>(width));
    PutLe32(s, static_cast<uint32_t>(height));
    PutLe16(s, 1);
    PutLe16(s, 24);
    PutLe32(s, 0);
    PutLe32(s, imageBytes);
    PutLe32(s, 2835);
    PutLe32(s, 2835);
    PutLe32(s, 0);
    PutLe32(s, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = colourAt(x, y);
            s.push_back(static_cast<char>(c & 0xFF));
            s.push_back(static_cast<char>((c >> 8) & 0xFF));
            s.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        s.append(static_cast<size_t>(rowBytes - width * 3), '\0');
    }
    WriteFile(path, s);
}

void WriteWav(const std::string& path, int milliseconds) {
    constexpr int rate = 22050;
    int samples = rate * milliseconds / 1000;
    std::string s;
    s += "RIFF";
    PutLe32(s, static_cast<uint32_t>(36 + samples * 2));
    s += "WAVEfmt ";
    PutLe32(s, 16);
    PutLe16(s, 1);
    PutLe16(s, 1);
    PutLe32(s, rate);
    PutLe32(s, rate * 2);
    PutLe16(s, 2);
    PutLe16(s, 16);
    s += "data";
    PutLe32(s, static_cast<uint32_t>(samples * 2));
    for (int i = 0; i < samples; ++i) PutLe16(s, (i * 37) % 64);
    WriteFile(path, s);
}

uint32_t SheetColourAt(int x, int y) {
    uint32_t red = static_cast<uint32_t>(x) & 0xFF;
    uint32_t green = static_cast<uint32_t>(y) & 0xFF;
    uint32_t blue = 0x80 | (static_cast<uint32_t>(x >> 8) << 4) | static_cast<uint32_t>(y >> 8);
    return red << 16 | green << 8 | blue;
}

void SheetCoordinatesOf(uint32_t colour, int* x, int* y) {
    uint32_t blue = colour & 0xFF;
    *x = static_cast<int>(((colour >> 16) & 0xFF) | ((blue >> 4) & 0x7) << 8);
    *y = static_cast<int>(((colour >> 8) & 0xFF) | (blue & 0xF) << 8);
}

std::string PathIn(const std::string& dir, const char* gamePath) {
    std::string p = dir + "/";
    for (const char* c = gamePath; *c != '\0'; ++c) p.push_back(*c == '\\' ? '/' : *c);
    return p;
}

void WriteDataSet(const std::string& dir, const char* screenConfig) {
    auto grey = [](int, int) -> uint32_t { return 0x404040; };
    for (int i = 0; i < 9; ++i) WriteBmp(PathIn(dir, requiredFiles[i]), 8, 8, grey);
    WriteBmp(PathIn(dir, "dats\\bmp.bmp"), SHEET_WIDTH, SHEET_HEIGHT, SheetColourAt);
    for (int i = 10; i < 15; ++i) WriteWav(PathIn(dir, requiredFiles[i]), 200);
    WriteWav(PathIn(dir, "snds\\item.wav"), 50);
    WriteFile(PathIn(dir, "snds\\0sndcfg.txt"), "# effects\nitem.wav\n");
    if (screenConfig != nullptr) WriteFile(PathIn(dir, "dats\\zscrcnf.txt"), screenConfig);
}

}  // namespace shell_fixture
