// Replays: a seed and the keys of every frame in a small text file, with expectations on the
// game's state along the way. Read by the replay test and the screenshot command.
//
//   # a comment                      blank lines and comments are skipped
//   seed 1                           the random seed (before the first frame)
//   stage 6                          optional: begin at that stage's intro (shown number 1-9)
//                                    with the title's three lives, instead of at the splash
//   X                                one frame with X held
//   67 Right                         67 frames with Right held
//   3 .                              three frames with no key held
//   Left+Z                           one frame with Left and Z held
//   expect scene play                checked after the frames above it
//   include stage1_clear.replay      the steps of another replay beside this one (its seed and
//                                    stage lines are passed over: this replay's start holds)
//   checkpoint stage-2               a named point at which the replay test takes a fingerprint
//
// Keys: Left Right Up Down Z X C A S D F12 F8. Expectations: scene (splash, title, intro,
// play, ending), stage N (shown number), lives N, player (normal, hit, dead), player-cell
// COLUMN ROW, sign-open 0|1, sign-line K TEXT (the rest of the line), retry 0|1, cleared 0|1,
// chestnuts TAKEN TOTAL, player-hp N, awakened 0|1, flight 0|1 (flight switched on),
// boss-phase (hopping, transforming, bouncing, final; none once the boss is gone), boss-hp N,
// boss-at X Y (its centre, cut to whole pixels), event NAME 0|1 (whether that timer runs:
// lifebar-fill, sign-open, sign-close, player-dying, retry, stage-clear, boss-death,
// white-fade), message TEXT (the rest of the line is a line now in the message log),
// scene-timer N, title-choice N (shown number), stage-select 0|1 (the code keyed),
// code-position N, help 0|1 (the help picture up), music NAME (the tracks playing, joined by
// "+": death, stage, help, boss, ending; none), fps-shown 0|1, fade N (fade-in frames left),
// ending-done 0|1 (the credits scrolled out), player-image N (the player's image index).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "actors/boss.h"
#include "actors/player.h"
#include "flow/scenes.h"
#include "shell/assets.h"
#include "stage/cell_events.h"
#include "tests/flow/game_driver.h"

struct ReplayStep {
    int line;
    bool expectation;
    int frames;                     // frame steps
    KeyBits keys;                   // frame steps
    std::vector<std::string> args;  // expectations: the field, then its values
    std::string file;               // the included file the step comes from; empty: the replay's
    std::string checkpoint;         // checkpoints: their name (no frames, no expectation)
};

struct Replay {
    uint32_t seed = 0;
    int stage = 0;  // shown number; 0 to begin at the splash
    std::vector<ReplayStep> steps;
};

inline bool ParseReplayKeys(const std::string& text, KeyBits* keys) {
    static const char* const names[KEY_COUNT] = {"Left", "Right", "Up", "Down", "Z",   "X",
                                                 "C",    "A",     "S",  "D",    "F12", "F8"};
    *keys = NO_KEYS;
    if (text == ".") return true;
    std::stringstream parts(text);
    std::string name;
    while (std::getline(parts, name, '+')) {
        int found = -1;
        for (int i = 0; i < KEY_COUNT; ++i) {
            if (name == names[i]) found = i;
        }
        if (found < 0) return false;
        *keys |= Key(found);
    }
    return true;
}

constexpr int REPLAY_INCLUDE_DEPTH = 4;

// Reads a replay file; on a fault returns false with the line and what is wrong in error. An
// included file (depth > 0) adds its steps only: its seed and stage lines are passed over.
inline bool ParseReplay(const std::string& path, Replay* replay, std::string* error,
                        int depth = 0) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string text;
    int line = 0;
    bool framesBegun = false;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::stringstream words(text);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        auto fail = [&](const std::string& what) {
            *error = path + ":" + std::to_string(line) + ": " + what;
            return false;
        };
        if (first == "include") {
            std::string name;
            if (!(words >> name)) return fail("a file must follow include");
            if (depth >= REPLAY_INCLUDE_DEPTH) return fail("includes nested too deep");
            std::string included = (std::filesystem::path(path).parent_path() / name).string();
            size_t before = replay->steps.size();
            Replay inner;
            if (!ParseReplay(included, &inner, error, depth + 1)) return false;
            for (ReplayStep& step : inner.steps) {
                if (step.file.empty()) step.file = name;
                replay->steps.push_back(step);
            }
            framesBegun = framesBegun || replay->steps.size() > before;
            continue;
        }
        if (first == "checkpoint") {
            ReplayStep step{line, false, 0, NO_KEYS, {}, {}, {}};
            if (!(words >> step.checkpoint)) return fail("a name must follow checkpoint");
            replay->steps.push_back(step);
            continue;
        }
        if (first == "seed" || first == "stage") {
            if (depth > 0) continue;
            if (framesBegun) return fail(first + " after the first frame");
            long value;
            if (!(words >> value)) return fail("a number must follow " + first);
            if (first == "seed") replay->seed = static_cast<uint32_t>(value);
            if (first == "stage") {
                if (value < 1 || value > STAGE_COUNT) return fail("stage must be 1 to 9");
                replay->stage = static_cast<int>(value);
            }
            continue;
        }
        ReplayStep step{line, false, 1, NO_KEYS, {}, {}, {}};
        if (first == "expect") {
            step.expectation = true;
            std::string word;
            while (words >> word) step.args.push_back(word);
            if (step.args.empty()) return fail("expect needs a field");
            if (step.args[0] == "message") {
                std::string value = text.substr(text.find("message") + 7);
                if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                step.args = {"message", value};
            }
            if (step.args[0] == "sign-line") {
                // The text is the rest of the line after the line number, blanks included.
                size_t at = text.find("sign-line");
                std::stringstream rest(text.substr(at + 9));
                std::string index;
                rest >> index;
                std::string value;
                std::getline(rest, value);
                if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                step.args = {"sign-line", index, value};
            }
            replay->steps.push_back(step);
            continue;
        }
        std::string keys = first;
        if (first.find_first_not_of("0123456789") == std::string::npos) {
            step.frames = std::stoi(first);
            if (!(words >> keys)) return fail("keys must follow the frame count");
        }
        if (!ParseReplayKeys(keys, &step.keys)) return fail("unknown key in '" + keys + "'");
        framesBegun = true;
        replay->steps.push_back(step);
    }
    return true;
}

inline const char* SceneName(int scene) {
    switch (scene) {
        case SCENE_SPLASH: return "splash";
        case SCENE_TITLE: return "title";
        case SCENE_INTRO: return "intro";
        case SCENE_PLAY: return "play";
        case SCENE_ENDING: return "ending";
        default: return "?";
    }
}

inline const char* PlayerStateName(int state) {
    switch (state) {
        case PLAYER_NORMAL: return "normal";
        case PLAYER_HIT: return "hit";
        case PLAYER_DEAD: return "dead";
        default: return "?";
    }
}

// The boss's phase in the words of replay files.
inline const char* BossPhaseName() {
    if (bossActor.alive == 0) return "none";
    switch (bossActor.aiCounter) {
        case BOSS_HOPPING: return "hopping";
        case BOSS_TRANSFORMING: return "transforming";
        case BOSS_BOUNCING: return "bouncing";
        case BOSS_FINAL: return "final";
        default: return "?";
    }
}

// The music tracks playing, in the words of replay files.
inline std::string MusicPlaying() {
    static const char* const names[MUSIC_TRACK_COUNT] = {"death", "stage", "help", "boss",
                                                         "ending"};
    std::string playing;
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (IsSoundPlaying(musicHandles[i]) == 0) continue;
        if (!playing.empty()) playing += "+";
        playing += names[i];
    }
    return playing.empty() ? "none" : playing;
}

// The timer slot of an event's name in replay files, or -1.
inline int EventTimerIndex(const std::string& name) {
    static const std::pair<const char*, int> names[] = {
        {"lifebar-fill", EVENT_LIFEBAR_FILL},
        {"sign-open", EVENT_SIGN_OPEN},
        {"sign-close", EVENT_SIGN_CLOSE},
        {"player-dying", EVENT_PLAYER_DYING},
        {"retry", EVENT_RETRY},
        {"stage-clear", EVENT_STAGE_CLEAR},
        {"boss-death", EVENT_BOSS_DEATH},
        {"white-fade", EVENT_WHITE_FADE},
    };
    for (auto [text, index] : names) {
        if (name == text) return index;
    }
    return -1;
}

// The game's value of an expectation's field, in the words of the replay file.
inline std::string ReplayActual(const ReplayStep& step) {
    const std::string& field = step.args[0];
    auto number = [](long v) { return std::to_string(v); };
    if (field == "scene") return SceneName(gameState.scene);
    if (field == "stage") return number(gameState.stageIndex + 1);
    if (field == "lives") return number(gameState.lives);
    if (field == "player") return PlayerStateName(playerActor.state);
    if (field == "player-cell") {
        return number(static_cast<long>(playerActor.x) / TILE_SIZE) + " " +
               number(static_cast<long>(playerActor.y) / TILE_SIZE);
    }
    if (field == "sign-open") return number(eventTimers[EVENT_SIGN_OPEN].active);
    if (field == "sign-line" && step.args.size() == 3) {
        int k = std::atoi(step.args[1].c_str());
        if (k < 0 || k >= SIGN_LINE_COUNT) return "(no such line)";
        return signLines[k];
    }
    if (field == "retry") return number(eventTimers[EVENT_RETRY].active);
    if (field == "cleared") return number(playerActor.cleared);
    if (field == "chestnuts") {
        return number(stageState.chestnutsTaken) + " " + number(stageState.chestnutTotal);
    }
    if (field == "player-hp") return number(playerActor.hp);
    if (field == "awakened") return number(playerActor.awakened > 0 ? 1 : 0);
    if (field == "flight") return number(playerActor.flyMode == FLY_FLYING ? 1 : 0);
    if (field == "boss-phase") return BossPhaseName();
    if (field == "boss-hp") return number(bossActor.hp);
    if (field == "boss-at") {
        return number(static_cast<long>(bossActor.x)) + " " +
               number(static_cast<long>(bossActor.y));
    }
    if (field == "event" && step.args.size() == 3) {
        int index = EventTimerIndex(step.args[1]);
        if (index < 0) return "(no such event " + step.args[1] + ")";
        return number(eventTimers[index].active);
    }
    if (field == "message" && step.args.size() == 2) {
        for (const MessageLogEntry& e : messageLog) {
            if (e.active && step.args[1] == e.text) return e.text;
        }
        return "(not in the message log)";
    }
    if (field == "scene-timer") return number(gameState.sceneTimer);
    if (field == "title-choice") return number(gameState.titleStageChoice + 1);
    if (field == "stage-select") return number(gameState.stageSelectUnlocked);
    if (field == "code-position") return number(gameState.codePosition);
    if (field == "help") return number(helpShown);
    if (field == "music") return MusicPlaying();
    if (field == "fps-shown") return number(gameState.fpsShown);
    if (field == "fade") return number(gameState.fadeCounter);
    if (field == "ending-done") return number(endingDone);
    if (field == "player-image") return number(playerActor.frame);
    return "(unknown field " + field + ")";
}

inline std::string ReplayExpected(const ReplayStep& step) {
    size_t first = step.args[0] == "sign-line" || step.args[0] == "event" ? 2 : 1;
    std::string value;
    for (size_t i = first; i < step.args.size(); ++i) {
        if (i > first) value += " ";
        value += step.args[i];
    }
    return value;
}

// A hash of the back buffer as it stands (FNV-1a over its 0xRRGGBB pixels).
inline uint64_t BackBufferHash() {
    static uint32_t picture[640 * 480];
    const int w = KitSeamBackBufferWidth(), h = KitSeamBackBufferHeight();
    if (!KitSeamReadBackBuffer(picture, w, h)) return 0;
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < w * h; ++i) hash = (hash ^ picture[i]) * 1099511628211ull;
    return hash;
}

// What a replay's fingerprint keeps of a frame's picture: a few hex digits of its hash, folded
// so that every pixel's every bit counts in them.
constexpr int FRAME_PICTURE_DIGITS = 4;
inline std::string FramePictureCode() {
    uint64_t hash = BackBufferHash();
    hash ^= hash >> 32;
    hash ^= hash >> 16;
    char code[8];
    std::snprintf(code, sizeof code, "%04x", static_cast<unsigned>(hash & 0xFFFF));
    return code;
}

// Puts the game where the replay begins: the splash, or a stage's intro. The sound calls of a
// stage's start stay in the seam's log, as those before the first frame.
inline void BeginReplay(const Replay& replay) {
    ResetGameForTest(replay.seed);
    KitSeamTakeSoundCalls();  // the halts of the reset: they depend on what played before
    if (replay.stage == 0) return;
    gameState.stageIndex = replay.stage - 1;
    gameState.titleStageChoice = replay.stage - 1;
    StartStage();
    gameState.lives = START_LIVES;
}

// Plays the replay from its beginning; every expectation that fails adds a line to failures,
// each checkpoint reached calls atCheckpoint with its name and the frames played, and each
// frame drawn calls afterFrame with its number (the first is 1).
inline int PlayReplay(const Replay& replay, std::vector<std::string>* failures,
                      const std::function<void(const std::string&, int)>& atCheckpoint = {},
                      const std::function<void(int)>& afterFrame = {}) {
    BeginReplay(replay);
    int frames = 0;
    for (const ReplayStep& step : replay.steps) {
        if (!step.checkpoint.empty()) {
            if (atCheckpoint) atCheckpoint(step.checkpoint, frames);
            continue;
        }
        if (!step.expectation) {
            for (int i = 0; i < step.frames; ++i) {
                StepFrame(step.keys);
                ++frames;
                if (afterFrame) afterFrame(frames);
            }
            continue;
        }
        std::string actual = ReplayActual(step), expected = ReplayExpected(step);
        if (actual != expected) {
            std::string where = step.file.empty() ? "" : step.file + " ";
            failures->push_back(where + "line " + std::to_string(step.line) + ", after frame " +
                                std::to_string(frames) + ": " + step.args[0] + " is '" + actual +
                                "', expected '" + expected + "'");
        }
    }
    return frames;
}
