// Every replay file beside this test is played on the real game headless: its expectations
// must hold, and a second play from the same seed must end in the very same state and picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/flow/scene_driver.h"
#include "tests/replays/replay.h"
#include "tests/support/headless_kit.h"

namespace {

std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What two plays of one replay must agree on: state that drives later frames, and the picture.
std::string Fingerprint() {
    std::string s;
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%d %d %d %d %.17g %.17g %.17g %.17g %d %d %.17g %.17g|",
                  gameState.scene, gameState.sceneTimer, gameState.stageIndex, gameState.lives,
                  playerActor.x, playerActor.y, playerActor.vx, playerActor.vy, playerActor.state,
                  playerActor.frame, swordActor.x, swordActor.y);
    s += buffer;
    for (const EventTimer& t : eventTimers)
        s += std::to_string(t.active) + ":" + std::to_string(t.count) + " ";
    for (const auto& row : cellGrid) {
        for (int cell : row) s += static_cast<char>('A' + cell);
    }
    s += "|" + std::to_string(puffPool.liveCount) + " " + std::to_string(debrisPool.liveCount) +
         " " + std::to_string(glowPool.liveCount) + " " + std::to_string(SfmtNextUint32());
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) hash = (hash ^ KitSeamReadPixel(x, y)) * 1099511628211ull;
    }
    return s + "|" + std::to_string(hash);
}

class ReplayTest : public SceneTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReplayTest, MeetsItsExpectationsAndPlaysTheSameTwice) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(GetParam(), &replay, &error)) << error;
    std::vector<std::string> failures;
    int frames = PlayReplay(replay, &failures);
    EXPECT_GT(frames, 0);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    std::string first = Fingerprint();

    std::vector<std::string> again;
    PlayReplay(replay, &again);
    EXPECT_EQ(Fingerprint(), first);
}

std::string ReplayName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ReplayTest, ::testing::ValuesIn(ReplayFiles()), ReplayName);

TEST(ReplayFormat, ReadsCountsKeysAndExpectationsAndReportsFaultsByLine) {
    ScratchFolder folder;
    folder.Write("a.replay",
                 "# comment\nseed 42\nstage 6\n\n3 Left+Z\nX\n2 .\nexpect sign-line 1 　a b\n");
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay((folder.path() / "a.replay").string(), &replay, &error)) << error;
    EXPECT_EQ(replay.seed, 42u);
    EXPECT_EQ(replay.stage, 6);
    ASSERT_EQ(replay.steps.size(), 4u);
    EXPECT_EQ(replay.steps[0].frames, 3);
    EXPECT_EQ(replay.steps[0].keys, Key(KEY_LEFT) | Key(KEY_Z));
    EXPECT_EQ(replay.steps[1].keys, Key(KEY_X));
    EXPECT_EQ(replay.steps[2].keys, NO_KEYS);
    EXPECT_EQ(replay.steps[3].args, (std::vector<std::string>{"sign-line", "1", "　a b"}));

    const char* faulty[][2] = {
        {"3 Jump\n", ":1: unknown key"},
        {"X\nseed 3\n", ":2: seed after the first frame"},
        {"stage 10\n", ":1: stage must be 1 to 9"},
        {"\n\n12\n", ":3: keys must follow"},
    };
    for (auto [text, message] : faulty) {
        folder.Write("b.replay", text);
        Replay bad;
        EXPECT_FALSE(ParseReplay((folder.path() / "b.replay").string(), &bad, &error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

}  // namespace
