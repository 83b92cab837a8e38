// The screens and the HUD, pixel for pixel: each tests/references/NAME.replay is played on the
// real game headless and the picture it ends on must equal tests/references/NAME.png. A
// mismatch writes NAME-diff.png (differing pixels red over a dimmed copy of the picture) into
// screen-diffs/ below the working folder and names it.
//
// To remake the references on purpose, after a change of the pictures that is meant:
//   SCREEN_REFERENCE_UPDATE=1 build/tests/game_tests --gtest_filter='ScreenReference*'
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/flow/scene_driver.h"
#include "tests/replays/replay.h"

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

fs::path ReferenceFolder() {
    return fs::path(__FILE__).parent_path().parent_path() / "references";
}

std::vector<std::string> ReferenceNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ReferenceFolder())) {
        if (entry.path().extension() == ".replay") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The picture of a PNG file as 0xRRGGBB pixels; empty when it cannot be read or is not
// 320 x 240.
std::vector<uint32_t> ReadPicture(const fs::path& path) {
    std::vector<uint32_t> pixels;
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    if (loaded == nullptr) return pixels;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return pixels;
    if (rgb->w == WIDTH && rgb->h == HEIGHT) {
        pixels.resize(WIDTH * HEIGHT);
        for (int y = 0; y < HEIGHT; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(
                                                                    rgb->pixels) +
                                                                y * rgb->pitch);
            for (int x = 0; x < WIDTH; ++x) pixels[y * WIDTH + x] = row[x] & 0xFFFFFFu;
        }
    }
    SDL_FreeSurface(rgb);
    return pixels;
}

bool WritePicture(const fs::path& path, const std::vector<uint32_t>& pixels) {
    fs::create_directories(path.parent_path());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    if (s == nullptr) return false;
    for (int y = 0; y < HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < WIDTH; ++x) row[x] = pixels[y * WIDTH + x];
    }
    bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

std::vector<uint32_t> DiffPicture(const std::vector<uint32_t>& actual,
                                  const std::vector<uint32_t>& expected) {
    std::vector<uint32_t> diff(actual.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        bool same = i < expected.size() && actual[i] == expected[i];
        diff[i] = same ? (actual[i] >> 2) & 0x3F3F3Fu : 0xFF0000u;
    }
    return diff;
}

class ScreenReference : public SceneTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ScreenReference, PictureMatchesPixelForPixel) {
    const std::string name = GetParam();
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay((ReferenceFolder() / (name + ".replay")).string(), &replay, &error))
        << error;
    std::vector<std::string> failures;
    PlayReplay(replay, &failures);
    for (const std::string& f : failures) ADD_FAILURE() << f;

    std::vector<uint32_t> actual(WIDTH * HEIGHT);
    ASSERT_TRUE(KitSeamReadBackBuffer(actual.data(), WIDTH, HEIGHT));
    fs::path reference = ReferenceFolder() / (name + ".png");
    const char* update = std::getenv("SCREEN_REFERENCE_UPDATE");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(WritePicture(reference, actual)) << reference;
        std::printf("remade %s\n", reference.c_str());
        return;
    }
    std::vector<uint32_t> expected = ReadPicture(reference);
    ASSERT_EQ(expected.size(), actual.size())
        << "no 320 x 240 reference picture " << reference
        << " (remake with SCREEN_REFERENCE_UPDATE=1)";
    int differing = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        if (actual[i] == expected[i]) continue;
        if (differing++ == 0) {
            firstX = i % WIDTH;
            firstY = i / WIDTH;
        }
    }
    if (differing == 0) return;
    fs::path diffPath = fs::current_path() / "screen-diffs" / (name + "-diff.png");
    WritePicture(diffPath, DiffPicture(actual, expected));
    ADD_FAILURE() << differing << " pixels differ from " << reference << ", the first at ("
                  << firstX << ", " << firstY << "): 0x" << std::hex
                  << actual[firstY * WIDTH + firstX] << " for 0x"
                  << expected[firstY * WIDTH + firstX] << std::dec << "; difference picture "
                  << diffPath;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenReference, ::testing::ValuesIn(ReferenceNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
