// Every replay file beside this test is played on the real game headless: its expectations
// must hold, the state and picture it ends on (and those at each of its checkpoints) must match
// the fingerprint stored beside it (NAME.fingerprint, readable text), and a second play from
// the same seed must end in the very same state and picture.
//
// A fingerprint changes only on purpose. After a change of behaviour that is meant, make the
// fingerprints anew and review their diff before committing them:
//
//   REPLAY_FINGERPRINT_UPDATE=1 build/tests/game_tests --gtest_filter='Files/ReplayTest.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "tests/flow/scene_driver.h"
#include "tests/replays/replay.h"
#include "tests/support/case_names.h"
#include "tests/support/headless_kit.h"

namespace {

std::vector<std::string> ReplayFiles() {
    std::vector<std::string> files;
    std::filesystem::path folder = std::filesystem::path(GAME_SOURCE_DIR) / "tests" / "replays";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".replay") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// What a play ends on, one field a line ("name value"): the state that drives later frames,
// every stage object in the pool, the chestnut counts and a hash of the picture. Doubles are
// written with 17 digits, so any change at all shows.
// At a checkpoint the next random number is not drawn, so that taking the fingerprint leaves
// the rest of the play as it would be without it.
std::vector<std::string> Fingerprint(bool drawRandom = true) {
    std::vector<std::string> lines;
    lines.push_back(Format("scene %s timer %d", SceneName(gameState.scene), gameState.sceneTimer));
    lines.push_back(Format("stage %d lives %d", gameState.stageIndex + 1, gameState.lives));
    const Actor& p = playerActor;
    lines.push_back(Format("player at %.17g %.17g speed %.17g %.17g", p.x, p.y, p.vx, p.vy));
    lines.push_back(Format("player %s frame %d hp %d", PlayerStateName(p.state), p.frame, p.hp));
    lines.push_back(Format("sword at %.17g %.17g", swordActor.x, swordActor.y));
    std::string timers = "timers";
    for (const EventTimer& t : eventTimers) timers += Format(" %d:%d", t.active, t.count);
    lines.push_back(timers);
    for (int row = 0; row < MAP_ROWS; ++row) {
        std::string cells = Format("cells %02d ", row);
        for (int cell : cellGrid[row]) cells += static_cast<char>('A' + cell);
        lines.push_back(cells);
    }
    lines.push_back(
        Format("chestnuts %d of %d", stageState.chestnutsTaken, stageState.chestnutTotal));
    lines.push_back(Format("boss alive %d hp %d at %.17g %.17g", bossActor.alive, bossActor.hp,
                           bossActor.x, bossActor.y));
    lines.push_back(Format("objects %d", objectPool.liveCount));
    int k = 0;
    for (const Actor* o = objectPool.Head(); o != nullptr; o = o->next, ++k) {
        const char* type = o->type == TYPE_HOSTILE ? "hostile"
                           : o->type == TYPE_ITEM  ? "item"
                                                   : "?";
        // A record removed this frame stays linked until the next frame's sweep.
        lines.push_back(Format("object %d %s %d at %.17g %.17g%s", k, type, o->kind, o->x, o->y,
                               o->alive != 0 ? "" : " removed"));
    }
    lines.push_back(Format("puffs %d debris %d glows %d", puffPool.liveCount, debrisPool.liveCount,
                           glowPool.liveCount));
    if (drawRandom) lines.push_back(Format("random next %u", SfmtNextUint32()));
    std::vector<uint32_t> picture(320 * 240);
    EXPECT_TRUE(KitSeamReadBackBuffer(picture.data(), 320, 240));
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t pixel : picture) hash = (hash ^ pixel) * 1099511628211ull;
    lines.push_back(Format("picture %016llx", static_cast<unsigned long long>(hash)));
    return lines;
}

std::string FingerprintPath(const std::string& replayPath) {
    return std::filesystem::path(replayPath).replace_extension(".fingerprint").string();
}

bool UpdatingFingerprints() {
    const char* update = std::getenv("REPLAY_FINGERPRINT_UPDATE");
    return update != nullptr && std::string(update) == "1";
}

void WriteFingerprint(const std::string& path, const std::string& replayName,
                      const std::vector<std::string>& lines) {
    std::ofstream out(path);
    out << "# What " << replayName << " ends on, made by the replay test; to make it anew run\n"
        << "# the replay tests with REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp).\n";
    for (const std::string& line : lines) out << line << "\n";
}

// The stored lines, without comments; false when there is no such file.
bool ReadFingerprint(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines->push_back(line);
    }
    return true;
}

// Each line that differs, as "stored: ... / now: ...", in order; empty when they agree.
std::string FingerprintDifferences(const std::vector<std::string>& stored,
                                   const std::vector<std::string>& now) {
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < std::max(stored.size(), now.size()); ++i) {
        const std::string a = i < stored.size() ? stored[i] : "(nothing)";
        const std::string b = i < now.size() ? now[i] : "(nothing)";
        if (a == b) continue;
        if (++shown > 20) {
            text += "  ... and more\n";
            break;
        }
        text += "  stored: " + a + "\n     now: " + b + "\n";
    }
    return text;
}

class ReplayTest : public SceneTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReplayTest, MeetsItsExpectationsMatchesItsFingerprintAndPlaysTheSameTwice) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(GetParam(), &replay, &error)) << error;
    std::vector<std::string> failures;
    // The fingerprints of the checkpoints passed, each under a line naming it, then the end's.
    std::vector<std::string> checkpoints;
    auto atCheckpoint = [&checkpoints](const std::string& name, int frame) {
        checkpoints.push_back(Format("checkpoint %s after frame %d", name.c_str(), frame));
        for (const std::string& line : Fingerprint(false)) checkpoints.push_back(line);
    };
    int frames = PlayReplay(replay, &failures, atCheckpoint);
    EXPECT_GT(frames, 0);
    for (const std::string& f : failures) ADD_FAILURE() << f;
    std::vector<std::string> first = checkpoints;
    if (!checkpoints.empty()) first.push_back("end");
    for (const std::string& line : Fingerprint()) first.push_back(line);

    const std::string path = FingerprintPath(GetParam());
    const std::string name = std::filesystem::path(GetParam()).filename().string();
    if (UpdatingFingerprints()) {
        WriteFingerprint(path, name, first);
    } else {
        std::vector<std::string> stored;
        if (!ReadFingerprint(path, &stored)) {
            ADD_FAILURE() << "no stored fingerprint " << path
                          << "; make it with REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp)";
        } else {
            std::string differences = FingerprintDifferences(stored, first);
            EXPECT_TRUE(differences.empty())
                << name << " no longer ends as its fingerprint says (" << path << "):\n"
                << differences
                << "If the change is meant, make the fingerprint anew with "
                   "REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp).";
        }
    }

    std::vector<std::string> again;
    checkpoints.clear();
    PlayReplay(replay, &again, atCheckpoint);
    std::vector<std::string> second = checkpoints;
    if (!checkpoints.empty()) second.push_back("end");
    for (const std::string& line : Fingerprint()) second.push_back(line);
    std::string differences = FingerprintDifferences(first, second);
    EXPECT_TRUE(differences.empty()) << "the second play ended otherwise (\"stored\" is the "
                                        "first play):\n"
                                     << differences;
}

INSTANTIATE_TEST_SUITE_P(Files, ReplayTest, ::testing::ValuesIn(ReplayFiles()), ByFileStem);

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

namespace {

TEST(ReplayFormat, IncludesStepsOfAnotherFileAndNamesCheckpoints) {
    ScratchFolder folder;
    // The included file's own seed and stage are passed over; its steps keep their lines.
    folder.Write("part.part", "seed 9\nstage 4\n2 Left\nexpect scene play\n");
    folder.Write("whole.replay", "seed 5\nX\ncheckpoint first\ninclude part.part\nZ\n");
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay((folder.path() / "whole.replay").string(), &replay, &error)) << error;
    EXPECT_EQ(replay.seed, 5u);
    EXPECT_EQ(replay.stage, 0);
    ASSERT_EQ(replay.steps.size(), 5u);
    EXPECT_EQ(replay.steps[0].keys, Key(KEY_X));
    EXPECT_EQ(replay.steps[1].checkpoint, "first");
    EXPECT_EQ(replay.steps[1].frames, 0);
    EXPECT_EQ(replay.steps[2].frames, 2);
    EXPECT_EQ(replay.steps[2].keys, Key(KEY_LEFT));
    EXPECT_EQ(replay.steps[2].file, "part.part");
    EXPECT_EQ(replay.steps[2].line, 3);
    EXPECT_TRUE(replay.steps[3].expectation);
    EXPECT_EQ(replay.steps[3].file, "part.part");
    EXPECT_EQ(replay.steps[4].keys, Key(KEY_Z));
    EXPECT_EQ(replay.steps[4].file, "");

    // A seed after an include's frames is a seed after the first frame.
    folder.Write("late.replay", "include part.part\nseed 3\n");
    Replay late;
    EXPECT_FALSE(ParseReplay((folder.path() / "late.replay").string(), &late, &error));
    EXPECT_NE(error.find("late.replay:2: seed after the first frame"), std::string::npos) << error;

    const char* faulty[][2] = {
        {"include\n", ":1: a file must follow include"},
        {"include none.part\n", "cannot open"},
        {"checkpoint\n", ":1: a name must follow checkpoint"},
        {"include loop.replay\n", "includes nested too deep"},
    };
    for (auto [text, message] : faulty) {
        folder.Write("loop.replay", text);
        Replay bad;
        EXPECT_FALSE(ParseReplay((folder.path() / "loop.replay").string(), &bad, &error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

class ReplayCheckpoints : public SceneTest {};

TEST_F(ReplayCheckpoints, AreReachedInOrderWithTheFramesPlayed) {
    ScratchFolder folder;
    folder.Write("c.replay", "seed 1\ncheckpoint a\nX\n.\ncheckpoint b\n3 .\ncheckpoint c\n");
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay((folder.path() / "c.replay").string(), &replay, &error)) << error;
    std::vector<std::string> reached;
    std::vector<std::string> failures;
    int frames = PlayReplay(replay, &failures, [&reached](const std::string& name, int frame) {
        reached.push_back(name + "@" + std::to_string(frame));
    });
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(reached, (std::vector<std::string>{"a@0", "b@2", "c@5"}));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
}

}  // namespace
