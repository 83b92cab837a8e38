// Screenshots of the game's screens: each replay under shots/ is played on the real game
// headless (the kit's seam, SDL's dummy drivers, the shipped data set) and the picture it ends
// on is saved as a PNG of the same name. Every picture is reached by play, the ending too.
//
//   screenshots OUTPUT_FOLDER [DATA_FOLDER]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/flow/game_driver.h"
#include "tests/replays/replay.h"

namespace {

bool Save(const std::filesystem::path& folder, const std::string& name) {
    std::string path = (folder / (name + ".png")).string();
    if (!KitSeamSaveBackBufferPng(path.c_str())) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

bool ShootReplay(const std::filesystem::path& file, const std::filesystem::path& folder) {
    Replay replay;
    std::string error;
    if (!ParseReplay(file.string(), &replay, &error)) {
        std::fprintf(stderr, "screenshots: %s\n", error.c_str());
        return false;
    }
    std::vector<std::string> failures;
    PlayReplay(replay, &failures);
    for (const std::string& f : failures) {
        std::fprintf(stderr, "screenshots: %s: %s\n", file.filename().c_str(), f.c_str());
    }
    return failures.empty() && Save(folder, file.stem().string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [DATA_FOLDER]\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (!StartGameHeadless(argc > 2 ? argv[2] : GAME_DATA_DIR, 1)) {
        std::fprintf(stderr, "screenshots: the kit or the data set did not load\n");
        return 1;
    }
    std::vector<std::filesystem::path> shots;
    for (const auto& entry : std::filesystem::directory_iterator(SHOTS_DIR)) {
        if (entry.path().extension() == ".replay") shots.push_back(entry.path());
    }
    std::sort(shots.begin(), shots.end());
    bool ok = true;
    for (const auto& shot : shots) ok = ShootReplay(shot, folder) && ok;
    EndMediaSystem();
    return ok ? 0 : 1;
}
