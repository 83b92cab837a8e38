// The screens and the HUD, pixel for pixel: each tests/references/NAME.replay is played on the
// real game headless and the picture it ends on must equal tests/references/NAME.png; so must
// each screenshot replay (tools/screenshots/shots/NAME.replay) the README's picture
// docs/screens/NAME.png, so that a stale picture fails. A mismatch writes NAME-diff.png
// (differing pixels red over a dimmed copy of the picture) into screen-diffs/ below the working
// folder and names it.
//
// To remake the references on purpose, after a change of the pictures that is meant:
//   SCREEN_REFERENCE_UPDATE=1 build/tests/game_tests --gtest_filter='Screens/ScreenReference*'
// and the README's pictures with scripts/screenshots.sh.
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
#include "tests/support/case_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

const fs::path sourceRoot = GAME_SOURCE_DIR;

// A replay and the picture it must end on; the README's pictures are remade by their own
// command, not by the update switch.
struct Reference {
    std::string name;
    fs::path replay;
    fs::path picture;
    bool updatable;
};

void PrintTo(const Reference& r, std::ostream* os) {
    *os << r.name << ": " << fs::relative(r.replay, sourceRoot).string() << " ends on "
        << fs::relative(r.picture, sourceRoot).string();
}

std::vector<Reference> References() {
    std::vector<Reference> all;
    auto add = [&all](const fs::path& replays, const fs::path& pictures, const char* prefix,
                      bool updatable) {
        std::vector<Reference> found;
        for (const auto& entry : fs::directory_iterator(replays)) {
            if (entry.path().extension() != ".replay") continue;
            std::string stem = entry.path().stem().string();
            found.push_back({prefix + stem, entry.path(), pictures / (stem + ".png"), updatable});
        }
        std::sort(found.begin(), found.end(),
                  [](const Reference& a, const Reference& b) { return a.name < b.name; });
        all.insert(all.end(), found.begin(), found.end());
    };
    add(sourceRoot / "tests" / "references", sourceRoot / "tests" / "references", "", true);
    add(sourceRoot / "tools" / "screenshots" / "shots", sourceRoot / "docs" / "screens", "readme_",
        false);
    return all;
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
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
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

class ScreenReference : public SceneTest, public ::testing::WithParamInterface<Reference> {};

TEST_P(ScreenReference, PictureMatchesPixelForPixel) {
    const Reference& ref = GetParam();
    const std::string& name = ref.name;
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(ref.replay.string(), &replay, &error)) << error;
    std::vector<std::string> failures;
    PlayReplay(replay, &failures);
    for (const std::string& f : failures) ADD_FAILURE() << f;

    std::vector<uint32_t> actual(WIDTH * HEIGHT);
    ASSERT_TRUE(KitSeamReadBackBuffer(actual.data(), WIDTH, HEIGHT));
    const fs::path& reference = ref.picture;
    const char* update = std::getenv("SCREEN_REFERENCE_UPDATE");
    if (ref.updatable && update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(WritePicture(reference, actual)) << reference;
        std::printf("remade %s\n", reference.c_str());
        return;
    }
    std::vector<uint32_t> expected = ReadPicture(reference);
    ASSERT_EQ(expected.size(), actual.size())
        << "no 320 x 240 reference picture " << reference
        << (ref.updatable ? " (remake with SCREEN_REFERENCE_UPDATE=1)"
                          : " (remake with scripts/screenshots.sh)");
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
    ADD_FAILURE() << differing << " pixels differ from " << reference
                  << (ref.updatable ? "" : ", a stale README picture (scripts/screenshots.sh)")
                  << ", the first at (" << firstX << ", " << firstY << "): 0x" << std::hex
                  << actual[firstY * WIDTH + firstX] << " for 0x"
                  << expected[firstY * WIDTH + firstX] << std::dec << "; difference picture "
                  << diffPath;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenReference, ::testing::ValuesIn(References()), ByCaseName());

}  // namespace
