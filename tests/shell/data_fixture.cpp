// Writes the shell tests' data set: plain BMP pictures (read by content whatever their name),
// WAVE sounds under the music names, the sound-effect list and the screen configuration.
#include "tests/shell/data_fixture.h"

#include "tests/support/test_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace shell_fixture {

// Order matters: 0–8 are pictures, 9 the sprite sheet and 10–14 music, the order the asset tests
// expect the handles to be filled in.
const char* const requiredFiles[15] = {
    "dats\\moriback.png",      "dats\\mori_cave.png",        "dats\\mori_red.png",
    "dats\\title.bmp",         "dats\\gameyod.bmp",          "dats\\gameover.bmp",
    "dats\\gameclea.bmp",      "dats\\bmpresipi.bmp",        "dats\\bmpaa.png",
    "dats\\bmp.bmp",           "snds\\BGM_qz_cyber01.mp3",   "snds\\BGM_qz_4_field03.mp3",
    "snds\\BGM_pokutanet.mp3", "snds\\BGM_qz_neorock07.mp3", "snds\\BGM_qz_acoustic05.mp3",
};

// Packs a coordinate into a colour so that a pixel read back names its source: (300, 700) gives
// red 44, green 188 and blue 0x80|0x10|0x02, so 0x2CBC92.
uint32_t SheetColourAt(int x, int y) {
    uint32_t red = static_cast<uint32_t>(x) & 0xFF;
    uint32_t green = static_cast<uint32_t>(y) & 0xFF;
    uint32_t blue = 0x80 | (static_cast<uint32_t>(x >> 8) << 4) | static_cast<uint32_t>(y >> 8);
    return red << 16 | green << 8 | blue;
}

// Undoes SheetColourAt; masking with 0x7 drops the fixed 0x80 bit, so 0x2CBC92 gives x 44+256 =
// 300 and y 188+512 = 700.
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
    // Stops before 9: each of these pictures is an 8x8 grey BMP, even under a .png name, and the
    // sheet is written on its own below.
    for (int i = 0; i < 9; ++i) WriteFileBytes(PathIn(dir, requiredFiles[i]), BmpBytes(8, 8, grey));
    WriteFileBytes(PathIn(dir, "dats\\bmp.bmp"),
                   BmpBytes(SHEET_WIDTH, SHEET_HEIGHT, SheetColourAt));
    for (int i = 10; i < 15; ++i)
        WriteFileBytes(PathIn(dir, requiredFiles[i]), WaveBytes(22050 / 5));
    WriteFileBytes(PathIn(dir, "snds\\item.wav"), WaveBytes(22050 / 20));
    // Names only item.wav, so only that effect can get a handle.
    WriteFileBytes(PathIn(dir, "snds\\0sndcfg.txt"), "# effects\nitem.wav\n");
    if (screenConfig != nullptr) WriteFileBytes(PathIn(dir, "dats\\zscrcnf.txt"), screenConfig);
}

}  // namespace shell_fixture
