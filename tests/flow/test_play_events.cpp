// The play scene's events, driven frame by frame: reading a sign and closing its box, death on
// a trap with the hit and dead steps, the retry, the stage clear and the way on to the next
// intro or the ending, the credits and the return to the splash, and the boss stage's timers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actors/boss.h"
#include "actors/kinds.h"
#include "flow/play_scene.h"
#include "shell/sound_effects.h"
#include "stage/cell_events.h"
#include "stage/world_draw.h"
#include "tests/flow/scene_driver.h"

namespace {

class PlayEvents : public SceneTest {
   protected:
    // A hostile on the player's row less than 30 px ahead on the right.
    static bool HostileAhead() {
        for (Actor* o = objectPool.Head(); o != nullptr; o = o->next) {
            double ahead = o->x - playerActor.x;
            if (o->alive && o->type == TYPE_HOSTILE && ahead > 0.0 && ahead < 30.0 &&
                std::fabs(o->y - playerActor.y) < 16.0) {
                return true;
            }
        }
        return false;
    }

    // Walks right, striking the creatures in the way, until the player stands on a readable
    // sign; false after 300 frames.
    bool WalkOntoSign() {
        for (int i = 0; i < 300; ++i) {
            if (SignCellAt(playerActor.x, playerActor.y) != 0 && playerActor.onGround) {
                StepFrames(4, NO_KEYS);  // let the walk decay away
                return SignCellAt(playerActor.x, playerActor.y) != 0;
            }
            if (HostileAhead()) {
                StepFrame(Key(KEY_Z));
                while (playerActor.actionTimer != 0) StepFrame(NO_KEYS);
                continue;
            }
            StepFrame(Key(KEY_RIGHT));
        }
        return false;
    }

    // On stage index 5 the start is beside a trap: walk left into it.
    void DieOnTheTrapBesideTheStart() {
        for (int i = 0; i < 60 && !IsPlayerDown(); ++i) StepFrame(Key(KEY_LEFT));
        ASSERT_EQ(playerActor.state, PLAYER_HIT);
    }

    // From the kill, the 50 frames of the hit step; the last one turns the player dead.
    void WaitForRetryPicture() {
        for (int i = 0; i < 60 && playerActor.state != PLAYER_DEAD; ++i) StepFrame(NO_KEYS);
        ASSERT_EQ(playerActor.state, PLAYER_DEAD);
        ASSERT_EQ(eventTimers[EVENT_RETRY].active, 1);
        ASSERT_EQ(eventTimers[EVENT_RETRY].count, 0);
    }

    // The boss stage with its fill and sign out of the way, the boss in its last phase past the
    // update at which it starts the event itself, and the boss-death event just started.
    void StartBossDeath(int playerHp) {
        EnterPlay(8);
        eventTimers[EVENT_LIFEBAR_FILL] = EventTimer{};
        eventTimers[EVENT_SIGN_OPEN] = EventTimer{};
        playerActor.hp = playerHp;
        bossActor.aiCounter = BOSS_FINAL;
        bossActor.hp = 1;
        bossActor.actionTimer = BOSS_DEATH_START;
        StartEventTimer(EVENT_BOSS_DEATH);
    }
};

TEST_F(PlayEvents, ReadingASignOpensTheBoxFreezesTheWorldAndZClosesIt) {
    EnterPlay(0);
    ASSERT_TRUE(WalkOntoSign());
    StepFrame(Key(KEY_UP));
    ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);  // started by the player, after the timers
    EXPECT_STREQ(signLines[0], "＊危険＊");
    EXPECT_STREQ(signLines[2], "部外者以外");

    // While the box runs the player stands still, whatever is held.
    double x = playerActor.x;
    for (int count = 1; count <= 15; ++count) {
        StepFrame(Key(KEY_Z) | Key(KEY_RIGHT));
        ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].count, count);
        ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    }
    EXPECT_EQ(playerActor.x, x);
    StepFrame(Key(KEY_Z));  // count 16 with Z held closes it
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
    EXPECT_EQ(eventTimers[EVENT_SIGN_CLOSE].active, 1);
    EXPECT_EQ(eventTimers[EVENT_SIGN_CLOSE].count, 1);  // started by a lower slot: same loop
    for (int count = 2; count <= 11; ++count) {
        StepFrame(Key(KEY_RIGHT));
        ASSERT_EQ(eventTimers[EVENT_SIGN_CLOSE].count, count);
        ASSERT_EQ(playerActor.x, x);
    }
    StepFrame(Key(KEY_RIGHT));  // count 12 stops it, and the world moves in the same frame
    EXPECT_EQ(eventTimers[EVENT_SIGN_CLOSE].active, 0);
    EXPECT_GT(playerActor.x, x);
}

TEST_F(PlayEvents, SignBoxGrowsToItsFullSizeAtCountTen) {
    EnterPlay(0);
    ASSERT_TRUE(WalkOntoSign());
    StepFrame(Key(KEY_UP));
    StepFrames(9, NO_KEYS);  // count 9: 270 x 79, from x 25 to 295
    ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 9);
    // Points just inside the full box's edges, and just outside them (right and bottom
    // edges are exclusive), as they look at count 9.
    const int inside[][2] = {{12, 100}, {10, 100}, {309, 100}, {100, 56}, {100, 143}};
    const int outside[][2] = {{9, 100}, {310, 100}, {100, 55}, {100, 144}};
    uint32_t before[5], beside[4];
    for (int i = 0; i < 5; ++i) before[i] = KitSeamReadPixel(inside[i][0], inside[i][1]);
    for (int i = 0; i < 4; ++i) beside[i] = KitSeamReadPixel(outside[i][0], outside[i][1]);
    uint32_t centre = KitSeamReadPixel(100, 80);

    StepFrame(NO_KEYS);  // count 10: full, 300 x 88 from (10, 56) to (310, 144)
    auto blue = [](uint32_t p) { return static_cast<int>(p & 0xFF); };
    auto red = [](uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); };
    EXPECT_EQ(KitSeamReadPixel(100, 80), centre);  // inside both boxes: unchanged
    uint32_t full[5];
    for (int i = 0; i < 5; ++i) {
        full[i] = KitSeamReadPixel(inside[i][0], inside[i][1]);
        EXPECT_NE(full[i], before[i]) << inside[i][0] << "," << inside[i][1];
        EXPECT_GE(blue(full[i]) - red(full[i]), blue(before[i]) - red(before[i]));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(KitSeamReadPixel(outside[i][0], outside[i][1]), beside[i])
            << outside[i][0] << "," << outside[i][1];
    }
    StepFrames(5, NO_KEYS);  // count 15
    StepFrame(Key(KEY_X));   // count 16 closes; the close timer's count 1 is still the full box
    ASSERT_EQ(eventTimers[EVENT_SIGN_CLOSE].count, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KitSeamReadPixel(inside[i][0], inside[i][1]), full[i]);
    StepFrame(NO_KEYS);  // count 2: t = 9 again, the edges are uncovered
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KitSeamReadPixel(inside[i][0], inside[i][1]), before[i]);
}

TEST_F(PlayEvents, TrapKillsThenHitStepThenRetryPictureAndAOrXAfterSeventy) {
    EnterPlay(5);
    DieOnTheTrapBesideTheStart();
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 1);
    EXPECT_EQ(cellGrid[13][1], CELL_TRAP);
    WaitForRetryPicture();
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 0);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_DEATH]), 1);

    // X is ignored up to count 70 and must be a fresh press afterwards.
    for (int count = 1; count <= 70; ++count) {
        StepFrame(count % 2 ? Key(KEY_X) : NO_KEYS);
        ASSERT_EQ(gameState.scene, SCENE_PLAY) << count;
    }
    StepFrame(Key(KEY_X));  // count 71: a fresh press after the release at count 70
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(gameState.lives, START_LIVES - 1);
    EXPECT_EQ(gameState.stageIndex, 5);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    EXPECT_EQ(eventTimers[EVENT_RETRY].active, 0);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_DEATH]), 0);
}

TEST_F(PlayEvents, RetryWithAWorksInTheRetryTimersFirstFrameAndLivesGoBelowZero) {
    EnterPlay(5);
    for (int retry = 1; retry <= 5; ++retry) {
        SCOPED_TRACE(retry);
        DieOnTheTrapBesideTheStart();
        WaitForRetryPicture();
        StepFrame(Key(KEY_A));
        ASSERT_EQ(gameState.scene, SCENE_INTRO);
        EXPECT_EQ(gameState.lives, START_LIVES - retry);
        // The rest of the retry's frame ran on the fresh stage: its player fell and landed.
        EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
        EXPECT_EQ(playerActor.onGround, 1);
        StepFrame(NO_KEYS);
        StepFrame(Key(KEY_A));
        ASSERT_EQ(gameState.scene, SCENE_PLAY);
    }
    EXPECT_EQ(gameState.lives, -2);
}

TEST_F(PlayEvents, TrapHintShowsWhileTheHitboxOverlapsATrap) {
    EnterPlay(5);
    auto whiteInHintLine = [] {
        int n = 0;
        for (int y = 229; y < 240; ++y) {
            for (int x = 100; x < 220; ++x) n += KitSeamReadPixel(x, y) == 0xFFFFFFu;
        }
        return n;
    };
    StepFrame(NO_KEYS);
    int before = whiteInHintLine();
    DieOnTheTrapBesideTheStart();
    StepFrame(NO_KEYS);
    EXPECT_GT(whiteInHintLine(), before + 10);
}

TEST_F(PlayEvents, StageClearWaitsForTheGroundThenXHeldAfterAHundredGoesOn) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    ASSERT_EQ(playerActor.onGround, 1);
    StepFrame(Key(KEY_X));  // jump
    stageState.chestnutsTaken = stageState.chestnutTotal;
    int airborne = 0;
    while (!playerActor.onGround && airborne < 100) {
        EXPECT_EQ(playerActor.cleared, 0);
        StepFrame(NO_KEYS);
        ++airborne;
    }
    EXPECT_GT(airborne, 5);
    EXPECT_EQ(playerActor.cleared, 1);  // in the first frame back on the ground
    EXPECT_EQ(eventTimers[EVENT_STAGE_CLEAR].active, 1);
    EXPECT_STREQ(messageLog[2].text, "*** クリア ***");
    for (int count = 1; count <= 100; ++count) {
        StepFrame(Key(KEY_X));
        ASSERT_EQ(gameState.scene, SCENE_PLAY);
    }
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_INTRO);
    EXPECT_EQ(gameState.stageIndex, 1);
    EXPECT_EQ(stageState.chestnutTotal, 10);
    EXPECT_EQ(gameState.lives, START_LIVES);
}

TEST_F(PlayEvents, ClearOfTheNinthStageLeadsToTheEndingAndTheCreditsBackToTheSplash) {
    EnterPlay(8);
    StepFrames(10, NO_KEYS);
    EXPECT_EQ(playerActor.cleared, 0);   // the clear test never runs on the boss stage
    StartEventTimer(EVENT_STAGE_CLEAR);  // as the victory item starts it
    eventTimers[EVENT_STAGE_CLEAR].count = 100;
    StepFrame(Key(KEY_X));
    ASSERT_EQ(gameState.scene, SCENE_ENDING);
    EXPECT_EQ(gameState.stageIndex, 8);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_ENDING]), 1);

    endingDone = 1;  // left over from an earlier ending: dropped in the first frames
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_ENDING);
    while (gameState.scene == SCENE_ENDING && gameState.sceneTimer < 1754) {
        StepFrame(gameState.sceneTimer % 2 ? Key(KEY_X) : NO_KEYS);
    }
    ASSERT_EQ(gameState.scene, SCENE_ENDING);  // X left nothing before the credits were over
    EXPECT_EQ(endingDone, 0);
    StepFrame(NO_KEYS);  // sceneTimer 1755: the end mark's y falls below -40
    EXPECT_EQ(endingDone, 1);
    StepFrame(Key(KEY_X));
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_ENDING]), 0);
    StepFrame(Key(KEY_X));  // held: not a new press, the splash stays
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
}

TEST_F(PlayEvents, BossStageFillsTheLifeBarsBeforeItsSignOpens) {
    EnterIntro(8);
    StepFrame(Key(KEY_A));
    ASSERT_EQ(eventTimers[EVENT_LIFEBAR_FILL].active, 1);
    ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    EXPECT_STREQ(signLines[0], "《グレート・ポムリ》だ！！");
    EXPECT_STREQ(signLines[1], " ");
    EXPECT_EQ(KitSeamVoicesPlaying(musicHandles[MUSIC_BOSS]), 1);
    int frames = 0;
    while (eventTimers[EVENT_LIFEBAR_FILL].active && frames < 200) {
        StepFrame(NO_KEYS);
        ++frames;
        if (eventTimers[EVENT_LIFEBAR_FILL].active) {
            ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 0);
        }
    }
    EXPECT_EQ(frames, 93);  // n = 31 passes both the boss's 30 and the player's 10 hit points
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].count, 1);  // counts from the frame the fill ends
}

TEST_F(PlayEvents, BossDeathBurstKillsAWeakPlayerAndTheSequenceRunsOn) {
    StartBossDeath(PLAYER_START_HP);
    for (int count = 1; count <= 79; ++count) {
        StepFrame(NO_KEYS);
        if (count > 20) {
            ASSERT_GE(gameState.shakeAmplitude, 19);
        }
    }
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    EXPECT_EQ(KitSeamReadPixel(250, 180), 0xFFFFFFu);  // full white from count 60
    StepFrame(NO_KEYS);                                // count 80: 25 points of harm
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    StepFrames(100, NO_KEYS);
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 1);  // past 155 with the player down
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].count, 180);
    EXPECT_EQ(eventTimers[EVENT_WHITE_FADE].active, 0);
}

TEST_F(PlayEvents, BossDeathWithAStrongPlayerDropsTheVictoryItemAndFadesOut) {
    StartBossDeath(40);
    StepFrames(80, NO_KEYS);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    EXPECT_EQ(playerActor.hp, 15);
    int warnings = 0;
    for (const MessageLogEntry& e : messageLog) {
        warnings += e.active && std::string(e.text) == "* WARNING *";
    }
    EXPECT_EQ(warnings, 3);
    StepFrames(75, NO_KEYS);  // count 155
    EXPECT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 0);
    EXPECT_EQ(eventTimers[EVENT_WHITE_FADE].active, 1);
    EXPECT_EQ(bossActor.alive, 0);
    bool victory = false;
    for (Actor* a = objectPool.Head(); a; a = a->next) {
        victory |= a->type == TYPE_ITEM && a->kind == ITEM_VICTORY;
    }
    EXPECT_TRUE(victory);
    StepFrames(49, NO_KEYS);
    EXPECT_EQ(eventTimers[EVENT_WHITE_FADE].active, 1);
    StepFrame(NO_KEYS);  // count 51
    EXPECT_EQ(eventTimers[EVENT_WHITE_FADE].active, 0);
}

// Which sound effect starts in which frame of the boss-death event, by the event's count, and in
// which the music stops. The player lives through the burst, so its hurt sounds at 80 (a kill
// would stop the music itself).
TEST_F(PlayEvents, BossDeathSoundsItsWarningsAndBurstAndStopsTheMusicOnTheirCounts) {
    StartBossDeath(40);
    // Every effect has a handle of its own, so a start names its effect.
    std::set<int> distinct(soundEffects, soundEffects + SOUND_EFFECT_SLOTS);
    ASSERT_EQ(distinct.size(), size_t{SOUND_EFFECT_SLOTS});
    ASSERT_EQ(distinct.count(-1), 0u);
    auto starts = [] {
        std::vector<int> n;
        for (int handle : soundEffects) n.push_back(KitSeamStartCount(handle));
        return n;
    };
    auto musicPlaying = [] {
        for (int handle : musicHandles) {
            if (KitSeamVoicesPlaying(handle) > 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(musicPlaying());

    std::vector<std::pair<int, int>> sounds;  // (count, effect)
    std::vector<int> musicStops;
    while (eventTimers[EVENT_BOSS_DEATH].active) {
        std::vector<int> before = starts();
        bool playing = musicPlaying();
        StepFrame(NO_KEYS);
        int count = eventTimers[EVENT_BOSS_DEATH].count;
        std::vector<int> after = starts();
        for (int effect = 0; effect < SOUND_EFFECT_SLOTS; ++effect) {
            for (int k = before[effect]; k < after[effect]; ++k) sounds.push_back({count, effect});
        }
        if (playing && !musicPlaying()) musicStops.push_back(count);
        ASSERT_LE(count, BOSS_DEATH_END_COUNT);
    }
    EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{3, SE_WARNING},
                                                        {23, SE_WARNING},
                                                        {43, SE_WARNING},
                                                        {54, SE_BURST},
                                                        {80, SE_PLAYER_HURT}}));
    EXPECT_EQ(musicStops, std::vector<int>{80});
}

// What the boss-death event writes to the message log, by the event's count: the three warnings
// and the burst's name at 50, all in light red.
TEST_F(PlayEvents, BossDeathWarnsThriceAndNamesTheBurstAtCountFifty) {
    StartBossDeath(40);
    std::vector<std::tuple<int, int, std::string>> pushed;  // (count, colour, text)
    while (eventTimers[EVENT_BOSS_DEATH].active) {
        StepFrame(NO_KEYS);
        // A line pushed in this frame has aged once, at the frame's end.
        for (const MessageLogEntry& e : messageLog) {
            if (e.active && e.age == 1) {
                pushed.push_back({eventTimers[EVENT_BOSS_DEATH].count, e.colour, e.text});
            }
        }
    }
    using Line = std::tuple<int, int, std::string>;
    EXPECT_EQ(pushed, (std::vector<Line>{Line{3, COLOUR_LIGHT_RED, "* WARNING *"},
                                         Line{23, COLOUR_LIGHT_RED, "* WARNING *"},
                                         Line{43, COLOUR_LIGHT_RED, "* WARNING *"},
                                         Line{50, COLOUR_LIGHT_RED, "ガンマ線バーストだ！"}}));
}

// The boss death holds the shake at 20 from its count 21 on; the frame's decay then leaves 19.
TEST_F(PlayEvents, BossDeathHoldsTheShakeFromCountTwentyOne) {
    StartBossDeath(40);
    gameState.shakeAmplitude = 0;
    std::vector<int> shake;
    for (int count = 1; count <= 79; ++count) {
        StepFrame(NO_KEYS);
        ASSERT_EQ(eventTimers[EVENT_BOSS_DEATH].count, count);
        shake.push_back(gameState.shakeAmplitude);
    }
    std::vector<int> expected(20, 0);
    expected.insert(expected.end(), 59, 19);
    EXPECT_EQ(shake, expected);
}

TEST_F(PlayEvents, AwakeningFlashAgesToThirtyAndDrawsAClosingBlackCross) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    int px = static_cast<int>(playerActor.x), py = static_cast<int>(playerActor.y);
    ASSERT_EQ(px, 40);
    ASSERT_EQ(py, 216);
    stageState.awakenFlashTimer = 1;  // as the seventh chestnut of the boss stage sets it
    StepFrame(NO_KEYS);
    // t = 2: a column 277 wide (x 0 to 178) and a band 208 high (y 112 to 240).
    ASSERT_EQ(stageState.awakenFlashTimer, 2);
    EXPECT_EQ(KitSeamReadPixel(100, 30), 0u);
    EXPECT_EQ(KitSeamReadPixel(177, 30), 0u);
    EXPECT_NE(KitSeamReadPixel(179, 30), 0u);
    EXPECT_EQ(KitSeamReadPixel(300, 113), 0u);
    EXPECT_NE(KitSeamReadPixel(300, 110), 0u);
    StepFrames(12, NO_KEYS);
    // t = 14: 21 x 16, the column from x 30 to 50.
    ASSERT_EQ(stageState.awakenFlashTimer, 14);
    EXPECT_NE(KitSeamReadPixel(100, 30), 0u);
    EXPECT_EQ(KitSeamReadPixel(45, 30), 0u);
    StepFrames(16, NO_KEYS);
    EXPECT_EQ(stageState.awakenFlashTimer, 30);
    StepFrame(NO_KEYS);
    EXPECT_EQ(stageState.awakenFlashTimer, 0);
    EXPECT_NE(KitSeamReadPixel(45, 30), 0u);
}

TEST_F(PlayEvents, CellsShakeOneFrameAfterTheActors) {
    EnterPlay(5);
    // The top wall row holds only the background and wall tiles right of the chestnut count.
    auto topWall = [] {
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < 16; ++y) {
            for (int x = 100; x < 320; ++x) {
                hash = (hash ^ KitSeamReadPixel(x, y)) * 1099511628211ull;
            }
        }
        return hash;
    };
    StepFrame(Key(KEY_LEFT));
    ASSERT_EQ(gameState.shakeAmplitude, 0);
    uint64_t still = topWall();
    StepFrame(Key(KEY_LEFT));  // the trap kills: the shake starts in this frame's update
    ASSERT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(topWall(), still);  // drawn with the previous frame's offset, none
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        StepFrame(NO_KEYS);
        moved |= topWall() != still;
    }
    EXPECT_TRUE(moved);
}

}  // namespace
