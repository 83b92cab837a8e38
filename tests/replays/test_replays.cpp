// Every replay file beside this test is played on the real game headless: its expectations
// must hold, and the fingerprint stored beside it (NAME.fingerprint, readable text) must match:
// the state and picture it ends on and those at each of its checkpoints, the sound calls of
// every frame ("sound FRAME CALLS", frame 0 being the start before the first frame) and a code
// of the picture of every frame ("pictures FRAME CODE CODE ...", a line of codes beginning at
// that frame). A second play from the same seed must match the first in all of it.
//
// When the pictures differ, the failure names the first frame that differs and saves that
// frame as drawn now and the one before it, the last that matched, into
// BUILD/replay-pictures/NAME/.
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
#include <functional>
#include <map>
#include <sstream>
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
    lines.push_back(Format("picture %016llx", static_cast<unsigned long long>(BackBufferHash())));
    return lines;
}

constexpr int PICTURE_CODES_PER_LINE = 20;

// Plays the replay and returns its whole fingerprint: each checkpoint's under a line naming it,
// the end's, then the sound calls and the picture codes of every frame. afterFrame is called
// with each frame's number once it is drawn (0: the start, before the first frame).
std::vector<std::string> PlayForFingerprint(const Replay& replay,
                                            std::vector<std::string>* failures,
                                            const std::function<void(int)>& afterFrame) {
    std::vector<std::string> lines, sounds, codes;
    auto atCheckpoint = [&lines](const std::string& name, int frame) {
        lines.push_back(Format("checkpoint %s after frame %d", name.c_str(), frame));
        for (const std::string& line : Fingerprint(false)) lines.push_back(line);
    };
    auto eachFrame = [&](int frame) {
        std::string calls = KitSeamTakeSoundCalls();
        if (!calls.empty()) sounds.push_back(Format("sound %d ", frame) + calls);
        if (frame > 0) codes.push_back(FramePictureCode());
        if (afterFrame) afterFrame(frame);
    };
    int frames = PlayReplay(replay, failures, atCheckpoint, eachFrame);
    EXPECT_GT(frames, 0);
    if (!lines.empty()) lines.push_back("end");
    for (const std::string& line : Fingerprint()) lines.push_back(line);
    for (const std::string& line : sounds) lines.push_back(line);
    for (size_t i = 0; i < codes.size(); i += PICTURE_CODES_PER_LINE) {
        std::string line = Format("pictures %zu", i + 1);
        for (size_t k = i; k < std::min(codes.size(), i + PICTURE_CODES_PER_LINE); ++k) {
            line += " " + codes[k];
        }
        lines.push_back(line);
    }
    return lines;
}

// A fingerprint taken apart: the state lines, the sound calls by frame and the picture code of
// each frame (the first is frame 1's).
struct FingerprintParts {
    std::vector<std::string> state;
    std::map<int, std::string> sounds;
    std::vector<std::string> pictures;
};

FingerprintParts SplitFingerprint(const std::vector<std::string>& lines) {
    FingerprintParts parts;
    for (const std::string& line : lines) {
        std::stringstream words(line);
        std::string first;
        long frame = -1;
        words >> first >> frame;
        if (first == "sound" && frame >= 0) {
            std::string calls;
            std::getline(words, calls);
            parts.sounds[static_cast<int>(frame)] = calls.empty() ? calls : calls.substr(1);
        } else if (first == "pictures" && frame >= 1 && frame < 1000000) {
            std::string code;
            size_t at = static_cast<size_t>(frame) - 1;
            while (words >> code) {
                if (parts.pictures.size() <= at) parts.pictures.resize(at + 1, "(none)");
                parts.pictures[at++] = code;
            }
        } else {
            parts.state.push_back(line);
        }
    }
    return parts;
}

// The first frame whose sound calls differ, or -1; its calls in each.
int FirstSoundDifference(const FingerprintParts& stored, const FingerprintParts& now,
                         std::string* was, std::string* is) {
    auto a = stored.sounds.begin(), b = now.sounds.begin();
    while (a != stored.sounds.end() || b != now.sounds.end()) {
        int frame = a == stored.sounds.end() ? b->first
                    : b == now.sounds.end()  ? a->first
                                             : std::min(a->first, b->first);
        *was = a != stored.sounds.end() && a->first == frame ? (a++)->second : "(none)";
        *is = b != now.sounds.end() && b->first == frame ? (b++)->second : "(none)";
        if (*was != *is) return frame;
    }
    return -1;
}

// The first frame whose picture code differs, or -1; its code in each.
int FirstPictureDifference(const FingerprintParts& stored, const FingerprintParts& now,
                           std::string* was, std::string* is) {
    for (size_t i = 0; i < std::max(stored.pictures.size(), now.pictures.size()); ++i) {
        *was = i < stored.pictures.size() ? stored.pictures[i] : "(none)";
        *is = i < now.pictures.size() ? now.pictures[i] : "(none)";
        if (*was != *is) return static_cast<int>(i) + 1;
    }
    return -1;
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
    out << "# What " << replayName << " plays and ends on, made by the replay test; to make it\n"
        << "# anew run the replay tests with REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp).\n";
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
std::string StateDifferences(const std::vector<std::string>& stored,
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

// How two fingerprints differ, in lines: the state's lines that differ, the first frame whose
// sound calls differ and the first frame whose picture differs (in *pictureFrame, -1 if none).
std::string FingerprintDifferences(const std::vector<std::string>& storedLines,
                                   const std::vector<std::string>& nowLines, int* pictureFrame) {
    FingerprintParts stored = SplitFingerprint(storedLines), now = SplitFingerprint(nowLines);
    std::string text = StateDifferences(stored.state, now.state);
    std::string was, is;
    int frame = FirstSoundDifference(stored, now, &was, &is);
    if (frame >= 0) {
        text += Format("  the sounds first differ in frame %d:\n", frame) + "  stored: " + was +
                "\n     now: " + is + "\n";
    }
    *pictureFrame = FirstPictureDifference(stored, now, &was, &is);
    if (*pictureFrame >= 0) {
        text += Format("  the picture first differs in frame %d (code stored %s, now %s)\n",
                       *pictureFrame, was.c_str(), is.c_str());
    }
    return text;
}

// Where a replay's differing frames are saved: the build folder's replay-pictures/NAME/.
std::filesystem::path PictureFolder(const std::string& replayPath) {
    return std::filesystem::path(GAME_DATA_DIR) / "replay-pictures" /
           std::filesystem::path(replayPath).stem();
}

class ReplayTest : public SceneTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReplayTest, MeetsItsExpectationsMatchesItsFingerprintAndPlaysTheSameTwice) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(GetParam(), &replay, &error)) << error;
    std::vector<std::string> failures;
    std::vector<std::string> first = PlayForFingerprint(replay, &failures, {});
    for (const std::string& f : failures) ADD_FAILURE() << f;

    const std::string path = FingerprintPath(GetParam());
    const std::string name = std::filesystem::path(GetParam()).filename().string();
    const std::filesystem::path folder = PictureFolder(GetParam());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);  // pictures of an earlier failure
    int pictureFrame = -1;
    if (UpdatingFingerprints()) {
        WriteFingerprint(path, name, first);
    } else {
        std::vector<std::string> stored;
        if (!ReadFingerprint(path, &stored)) {
            ADD_FAILURE() << "no stored fingerprint " << path
                          << "; make it with REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp)";
        } else {
            std::string differences = FingerprintDifferences(stored, first, &pictureFrame);
            std::string saved;
            if (pictureFrame >= 1) {
                saved = Format("  frame %d as drawn now", pictureFrame);
                if (pictureFrame > 1) {
                    saved += Format(" and frame %d, the last that matched,", pictureFrame - 1);
                }
                saved += " are in " + folder.string() + "/\n" +
                         Format(
                             "  (replay_trace %s --shot %d OUT.png, built from the code "
                             "before the change, draws the frame as it was)\n",
                             name.c_str(), pictureFrame);
            }
            EXPECT_TRUE(differences.empty())
                << name << " no longer plays as its fingerprint says (" << path << "):\n"
                << differences << saved
                << "If the change is meant, make the fingerprint anew with "
                   "REPLAY_FINGERPRINT_UPDATE=1 (see test_replays.cpp).";
        }
    }

    // The second play also saves the pictures around the first differing frame.
    if (pictureFrame >= 1) std::filesystem::create_directories(folder, ignored);
    auto savePictures = [&](int frame) {
        if (pictureFrame < 1) return;
        const char* what = frame == pictureFrame       ? "now"
                           : frame == pictureFrame - 1 ? "last-matching"
                                                       : nullptr;
        if (what == nullptr) return;
        std::string file = (folder / Format("frame-%05d-%s.png", frame, what)).string();
        EXPECT_TRUE(KitSeamSaveBackBufferPng(file.c_str())) << file;
    };
    std::vector<std::string> again;
    std::vector<std::string> second = PlayForFingerprint(replay, &again, savePictures);
    int secondFrame = -1;
    std::string differences = FingerprintDifferences(first, second, &secondFrame);
    EXPECT_TRUE(differences.empty()) << "the second play went otherwise (\"stored\" is the "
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

// A difference names the first frame whose sounds differ and the first whose picture differs,
// wherever in their lines they fall; the state's lines are compared line by line.
TEST(ReplayFingerprint, NamesTheFirstFrameWhoseSoundsOrPictureDiffer) {
    const std::vector<std::string> stored = {"scene play timer 3", "sound 0 start a.wav loop",
                                             "sound 5 start b.wav once",
                                             "pictures 1 0a0a 0b0b 0c0c", "pictures 4 0d0d 0e0e"};
    struct Case {
        std::vector<std::string> now;
        std::string differences;
        int pictureFrame;
    };
    const Case cases[] = {
        {stored, "", -1},
        {{"scene play timer 4", "sound 0 start a.wav loop", "sound 5 start b.wav once",
          "pictures 1 0a0a 0b0b 0c0c", "pictures 4 0d0d 0e0e"},
         "  stored: scene play timer 3\n     now: scene play timer 4\n",
         -1},
        {{"scene play timer 3", "sound 0 start a.wav loop", "sound 4 start c.wav once",
          "sound 5 start b.wav loop", "pictures 1 0a0a 0b0b 0c0c", "pictures 4 0d0d 0f0f"},
         "  the sounds first differ in frame 4:\n  stored: (none)\n     now: start c.wav once\n"
         "  the picture first differs in frame 5 (code stored 0e0e, now 0f0f)\n",
         5},
        {{"scene play timer 3", "sound 0 start a.wav loop", "pictures 1 0a0a 0b0b 0c0c"},
         "  the sounds first differ in frame 5:\n  stored: start b.wav once\n     now: (none)\n"
         "  the picture first differs in frame 4 (code stored 0d0d, now (none))\n",
         4},
    };
    for (const Case& c : cases) {
        int pictureFrame = 0;
        EXPECT_EQ(FingerprintDifferences(stored, c.now, &pictureFrame), c.differences);
        EXPECT_EQ(pictureFrame, c.pictureFrame) << c.differences;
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
