// The play scene in each of its phases: F8 back to the title from every one of them, leaving the
// stage as it stood; the screen shake's decay, which only the play frame runs; and the boss
// stage's retry, which starts the life-bar fill and the boss music afresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actors/boss.h"
#include "stage/cell_events.h"
#include "tests/flow/scene_driver.h"

namespace {

// One piece of the stage's state, as bytes, under a name for the failure message.
struct StatePart {
    const char* name;
    std::string bytes;
};

template <typename T>
StatePart Part(const char* name, const T& value) {
    return {name, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

// Everything a stage start resets: the pools, the single actors, the timers, the stage, the
// cells, the message log and the sign lines.
std::vector<StatePart> StageStateParts() {
    return {Part("glowPool", glowPool),       Part("objectPool", objectPool),
            Part("puffPool", puffPool),       Part("debrisPool", debrisPool),
            Part("playerActor", playerActor), Part("swordActor", swordActor),
            Part("swordTrail", swordTrail),   Part("bossActor", bossActor),
            Part("eventTimers", eventTimers), Part("stageState", stageState),
            Part("cellGrid", cellGrid),       Part("messageLog", messageLog),
            Part("signLines", signLines)};
}

void ExpectSameState(const std::vector<StatePart>& want) {
    std::vector<StatePart> now = StageStateParts();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(now[i].bytes == want[i].bytes) << want[i].name << " changed";
    }
}

int MusicVoicesPlaying() {
    int n = 0;
    for (int handle : musicHandles) n += KitSeamVoicesPlaying(handle);
    return n;
}

class PlayPhases : public SceneTest {
   protected:
    // On stage index 5 the start is beside a trap: walk left into it.
    static void DieOnTheTrapBesideTheStart() {
        for (int i = 0; i < 60 && !IsPlayerDown(); ++i) StepFrame(Key(KEY_LEFT));
        ASSERT_EQ(playerActor.state, PLAYER_HIT);
    }

    static void WaitForRetryPicture() {
        for (int i = 0; i < 80 && !eventTimers[EVENT_RETRY].active; ++i) StepFrame(NO_KEYS);
        ASSERT_EQ(eventTimers[EVENT_RETRY].active, 1);
    }

    // On the first stage, stands on the sign by the floor's right end and reads it.
    static void ReadTheFloorSign() {
        StepFrames(3, NO_KEYS);
        playerActor.x = 248;
        StepFrame(NO_KEYS);
        StepFrame(Key(KEY_UP));
        ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    }

    // The boss in its last phase, past the update at which it starts its death itself.
    static void StartBossDeath() {
        eventTimers[EVENT_LIFEBAR_FILL] = EventTimer{};
        eventTimers[EVENT_SIGN_OPEN] = EventTimer{};
        bossActor.aiCounter = BOSS_FINAL;
        bossActor.hp = 1;
        bossActor.actionTimer = BOSS_DEATH_START;
        StartEventTimer(EVENT_BOSS_DEATH);
    }
};

struct Phase {
    const char* name;
    std::function<void()> enter;
    int timer;  // the event timer running in this phase; -1 for none
    int music;  // the track playing then; -1 for none
};

TEST_F(PlayPhases, F8InEveryPhaseReturnsToTheTitleAndLeavesTheStageAsItWas) {
    const Phase phases[] = {
        {"walking",
         [this] {
             EnterPlay(0);
             StepFrames(10, Key(KEY_RIGHT));
         },
         -1, MUSIC_STAGE},
        {"sign open",
         [this] {
             EnterPlay(0);
             ReadTheFloorSign();
             StepFrames(5, NO_KEYS);
         },
         EVENT_SIGN_OPEN, MUSIC_STAGE},
        {"sign closing",
         [this] {
             EnterPlay(0);
             ReadTheFloorSign();
             StepFrames(16, Key(KEY_Z));
         },
         EVENT_SIGN_CLOSE, MUSIC_STAGE},
        {"dying",
         [this] {
             EnterPlay(5);
             DieOnTheTrapBesideTheStart();
             StepFrames(10, NO_KEYS);
         },
         EVENT_PLAYER_DYING, -1},
        {"retry picture",
         [this] {
             EnterPlay(5);
             DieOnTheTrapBesideTheStart();
             WaitForRetryPicture();
             StepFrames(80, NO_KEYS);  // past the count from which X would retry
         },
         EVENT_RETRY, MUSIC_DEATH},
        {"stage clear",
         [this] {
             EnterPlay(0);
             StepFrames(3, NO_KEYS);
             stageState.chestnutsTaken = stageState.chestnutTotal;
             StepFrames(120, NO_KEYS);  // past the count from which X held would go on
         },
         EVENT_STAGE_CLEAR, MUSIC_STAGE},
        {"life-bar fill",
         [this] {
             EnterIntro(8);
             StepFrame(Key(KEY_A));
             StepFrames(20, NO_KEYS);
         },
         EVENT_LIFEBAR_FILL, MUSIC_BOSS},
        {"boss death",
         [this] {
             EnterPlay(8);
             StartBossDeath();
             StepFrames(40, NO_KEYS);
         },
         EVENT_BOSS_DEATH, MUSIC_BOSS},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        ResetGameForTest(1);
        phase.enter();
        if (HasFatalFailure()) return;
        ASSERT_EQ(gameState.scene, SCENE_PLAY);
        if (phase.timer >= 0) {
            ASSERT_EQ(eventTimers[phase.timer].active, 1);
        }
        EXPECT_EQ(MusicVoicesPlaying(), phase.music < 0 ? 0 : 1);
        if (phase.music >= 0) {
            EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[phase.music]), 1);
        }
        gameState.codePosition = 3;
        std::vector<StatePart> before = StageStateParts();
        const GameState game = gameState;

        StepFrame(Key(KEY_F8));
        EXPECT_EQ(gameState.scene, SCENE_TITLE);
        EXPECT_EQ(gameState.sceneTimer, 0);
        EXPECT_EQ(gameState.codePosition, 0);
        EXPECT_EQ(MusicVoicesPlaying(), 0);
        ExpectSameState(before);
        EXPECT_EQ(gameState.shakeAmplitude, game.shakeAmplitude);
        EXPECT_EQ(gameState.lives, game.lives);
        EXPECT_EQ(gameState.stageIndex, game.stageIndex);

        // The title runs on; the stage is neither updated nor drawn.
        StepFrames(30, NO_KEYS);
        EXPECT_EQ(gameState.scene, SCENE_TITLE);
        EXPECT_EQ(gameState.sceneTimer, 30);
        ExpectSameState(before);
        EXPECT_EQ(gameState.shakeAmplitude, game.shakeAmplitude);
        EXPECT_EQ(gameState.shakeX, game.shakeX);
        EXPECT_EQ(gameState.shakeY, game.shakeY);
    }
}

TEST_F(PlayPhases, TheNextStartFromTheTitleResetsWhatF8Left) {
    EnterPlay(5);
    DieOnTheTrapBesideTheStart();
    WaitForRetryPicture();
    StepFrame(Key(KEY_F8));
    StepFrame(NO_KEYS);
    ASSERT_EQ(eventTimers[EVENT_RETRY].active, 1);
    gameState.lives = -4;
    StepFrame(Key(KEY_X));  // starts the chosen stage
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(gameState.stageIndex, 5);
    EXPECT_EQ(gameState.lives, START_LIVES);
    EXPECT_EQ(gameState.shakeAmplitude, 0);
    for (int i = 0; i < EVENT_TIMER_COUNT; ++i) EXPECT_EQ(eventTimers[i].active, 0) << i;
    for (const MessageLogEntry& e : messageLog) EXPECT_EQ(e.active, 0);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    EXPECT_EQ(playerActor.hp, PLAYER_START_HP);
}

TEST_F(PlayPhases, F8WithTheFadeRunningLetsItCountDownUnderTheTitle) {
    EnterIntro(0);
    StepFrame(Key(KEY_A));
    StepFrame(NO_KEYS);
    ASSERT_EQ(gameState.fadeCounter, 3);
    StepFrame(Key(KEY_F8));
    EXPECT_EQ(gameState.scene, SCENE_TITLE);
    EXPECT_EQ(gameState.fadeCounter, 2);
    // The title brightens under alpha 153, 102 and 51, then shows as it is.
    auto brightness = [] {
        long sum = 0;
        for (int y = 0; y < 240; y += 4) {
            for (int x = 0; x < 320; x += 4) {
                uint32_t p = KitSeamReadPixel(x, y);
                sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
            }
        }
        return sum;
    };
    long last = brightness();
    for (int left = 1; left >= 0; --left) {
        StepFrame(NO_KEYS);
        EXPECT_EQ(gameState.fadeCounter, left);
        EXPECT_GT(brightness(), last);
        last = brightness();
    }
    StepFrame(NO_KEYS);
    EXPECT_EQ(gameState.fadeCounter, 0);
}

// ---- The shake's decay

TEST_F(PlayPhases, ShakeDecaysOneAFrameInEveryPlayPhaseOnly) {
    struct Case {
        const char* name;
        std::function<void()> enter;
        bool decays;
    };
    const Case cases[] = {
        {"walking", [this] { EnterPlay(0); }, true},
        {"sign open",
         [this] {
             EnterPlay(0);
             ReadTheFloorSign();
         },
         true},
        {"life-bar fill",
         [this] {
             EnterIntro(8);
             StepFrame(Key(KEY_A));
         },
         true},
        {"dying",
         [this] {
             EnterPlay(5);
             DieOnTheTrapBesideTheStart();
         },
         true},
        {"intro", [this] { EnterIntro(0); }, false},
        {"title after F8",
         [this] {
             EnterPlay(0);
             StepFrame(Key(KEY_F8));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGameForTest(1);
        c.enter();
        if (HasFatalFailure()) return;
        gameState.shakeAmplitude = 4;
        const int want[] = {3, 2, 1, 0, 0, 0};
        for (int frame = 0; frame < 6; ++frame) {
            StepFrame(NO_KEYS);
            EXPECT_EQ(gameState.shakeAmplitude, c.decays ? want[frame] : 4) << frame;
        }
    }
}

// ---- The boss stage's retry

TEST_F(PlayPhases, BossStageRetryStartsTheFillAndTheBossMusicAfresh) {
    struct Case {
        const char* name;
        std::function<void()> kill;
    };
    const Case cases[] = {
        {"killed by the burst of the boss's death",
         [] {
             playerActor.hp = 10;
             StartBossDeath();
             StepFrames(80, NO_KEYS);
             ASSERT_EQ(playerActor.state, PLAYER_HIT);
         }},
        {"killed with the sword awakened",
         [] {
             StepFrames(100, NO_KEYS);  // the fill and the intro sign
             while (eventTimers[EVENT_SIGN_OPEN].active || eventTimers[EVENT_SIGN_CLOSE].active) {
                 StepFrame(Key(KEY_Z));
             }
             for (int i = 0; i < 7; ++i) TakeChestnut();
             ASSERT_EQ(stageState.backgroundIndex, 2);
             KillPlayer();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGameForTest(1);
        EnterPlay(8);
        const int bossStarts = KitSeamStartCount(musicHandles[MUSIC_BOSS]);
        c.kill();
        if (HasFatalFailure()) return;
        WaitForRetryPicture();
        if (HasFatalFailure()) return;
        EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_DEATH]), 1);
        EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_BOSS]), 0);

        StepFrame(Key(KEY_A));
        ASSERT_EQ(gameState.scene, SCENE_INTRO);
        EXPECT_EQ(gameState.stageIndex, 8);
        EXPECT_EQ(gameState.lives, START_LIVES - 1);
        for (int i = 0; i < EVENT_TIMER_COUNT; ++i) EXPECT_EQ(eventTimers[i].active, 0) << i;
        EXPECT_EQ(MusicVoicesPlaying(), 0);  // silence through the intro
        EXPECT_EQ(stageState.backgroundIndex, 0);
        EXPECT_EQ(stageState.chestnutsTaken, 0);
        EXPECT_EQ(playerActor.awakened, 0);
        EXPECT_EQ(bossActor.hp, 30);
        EXPECT_EQ(bossActor.alive, 1);

        StepFrame(NO_KEYS);
        StepFrame(Key(KEY_A));  // play begins again
        ASSERT_EQ(gameState.scene, SCENE_PLAY);
        EXPECT_EQ(eventTimers[EVENT_LIFEBAR_FILL].active, 1);
        EXPECT_EQ(eventTimers[EVENT_LIFEBAR_FILL].count, 0);
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
        EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);
        EXPECT_EQ(KitSeamStartCount(musicHandles[MUSIC_BOSS]), bossStarts + 1);
        EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_BOSS]), 1);
        EXPECT_EQ(MusicVoicesPlaying(), 1);

        // The same 93 counts of fill as on the first try.
        int frames = 0;
        while (eventTimers[EVENT_LIFEBAR_FILL].active && frames < 200) {
            StepFrame(NO_KEYS);
            ++frames;
        }
        EXPECT_EQ(frames, 93);
        EXPECT_NE(KitSeamReadPixel(100, 20), 0xFFFFFFu);  // no white overlay left
    }
}

}  // namespace
