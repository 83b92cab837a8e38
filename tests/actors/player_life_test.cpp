// The player's reset, hurts on and off the boss stage, the kill with its effects, and the
// chestnut count that awakens the sword on the boss stage.
#include <gtest/gtest.h>

#include <cstring>

#include "actors/kinds.h"
#include "actors/player.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "tests/stage/world_fixture.h"

namespace {

// Counts active log entries whose text matches exactly, so a test can compare a count taken before
// and after a call and ignore messages already in the log.
int CountMessages(const char* text) {
    int n = 0;
    for (const MessageLogEntry& m : messageLog) {
        if (m.active && std::strcmp(m.text, text) == 0) ++n;
    }
    return n;
}

// Each field is first pushed away from its reset value, so every expectation proves
// ResetPlayerAndSword wrote it; hp comes back as 0, and StartTestStage sets the starting hp
// afterwards.
TEST(PlayerReset, PlayerAndSwordStartFresh) {
    ClearWorldForTest();
    playerActor.state = PLAYER_DEAD;
    playerActor.awakened = 100;
    playerActor.hp = 7;
    swordActor.kind = SWORD_AWAKENED;
    swordActor.x = 99.0;
    ResetPlayerAndSword();
    EXPECT_EQ(playerActor.alive, 1);
    EXPECT_EQ(playerActor.type, TYPE_PLAYER);
    EXPECT_EQ(playerActor.x, 32.0);
    EXPECT_EQ(playerActor.y, 120.0);
    EXPECT_EQ(playerActor.hp, 0);
    EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    EXPECT_EQ(playerActor.awakened, 0);
    EXPECT_EQ(playerActor.flyMode, FLY_NONE);
    EXPECT_EQ(playerActor.hitBox.h, 12);
    EXPECT_EQ(playerActor.drawBox.w, 16);
    EXPECT_FALSE(IsPlayerDown());
    EXPECT_FALSE(IsPlayerCleared());
    EXPECT_EQ(swordActor.alive, 1);
    EXPECT_EQ(swordActor.type, TYPE_SWORD);
    EXPECT_EQ(swordActor.kind, SWORD_PLAIN);
    EXPECT_EQ(swordActor.x, 0.0);
    EXPECT_EQ(swordActor.hitBox.w, 16);
}

TEST(PlayerQueries, DownClearedAndPosition) {
    ClearWorldForTest();
    // Each row pairs a state with whether IsPlayerDown should report it: the hit and dead states
    // both count as down, the normal state does not.
    const int states[][2] = {{PLAYER_NORMAL, 0}, {PLAYER_HIT, 1}, {PLAYER_DEAD, 1}};
    for (const auto& s : states) {
        playerActor.state = s[0];
        EXPECT_EQ(IsPlayerDown(), s[1] == 1);
    }
    playerActor.cleared = 1;
    EXPECT_TRUE(IsPlayerCleared());
    playerActor.x = 12.5;
    playerActor.y = -3.0;
    EXPECT_EQ(GetPlayerX(), 12.5);
    EXPECT_EQ(GetPlayerY(), -3.0);
}

// One hurt: boss-stage flag, hp before, damage n, then the expected return (1 meaning fatal), hp
// afterwards and the grace left in hurtTimer.
struct HurtCase {
    int bossStage, hp, n;
    int result, hpAfter, grace;
};

TEST(HurtPlayer, FatalOffTheBossStageCountedOnIt) {
    // Off the boss stage any hurt is fatal, even 1 damage against 10 hp. On it the damage is
    // subtracted: 2 - 1 leaves 1 hp with a 33-frame grace, 26 - 25 leaves 1, 25 - 25 is fatal, and
    // 3 - 25 is fatal with hp ending at 0 rather than -22.
    const HurtCase cases[] = {
        {0, 10, 1, 1, 0, 0},  {1, 1, 1, 1, 0, 0},    {1, 2, 1, 0, 1, 33},
        {1, 25, 25, 1, 0, 0}, {1, 26, 25, 0, 1, 33}, {1, 3, 25, 1, 0, 0},
    };
    for (const HurtCase& c : cases) {
        ClearWorldForTest();
        stageState.bossStage = c.bossStage;
        playerActor.hp = c.hp;
        // A nonzero swing timer lets the check below tell whether the hurt cleared it.
        playerActor.actionTimer = 4;
        EXPECT_EQ(HurtPlayer(c.n), c.result);
        EXPECT_EQ(playerActor.hp, c.hpAfter);
        EXPECT_EQ(playerActor.hurtTimer, c.grace);
        // A survived hurt ends the swing and bursts 43 puffs; a fatal one leaves that to the kill.
        EXPECT_EQ(playerActor.actionTimer, c.result ? 4 : 0);
        EXPECT_EQ(puffPool.liveCount, c.result ? 0 : 43);
        // Even a fatal result leaves the state normal: HurtPlayer only reports the death, and the
        // caller's KillPlayer changes the state.
        EXPECT_EQ(playerActor.state, PLAYER_NORMAL);
    }
}

using PlayerSounds = WorldKitTest;

// With 5 hp on the boss stage, 1 damage survives with one hurt sound, 9 more is fatal and adds
// none, the kill adds its own sound, and eight chestnuts give the awaken sound once although both
// the seventh and eighth reach the count.
TEST_F(PlayerSounds, HurtKillAndAwakeningEachPlayTheirSound) {
    stageState.bossStage = 1;
    playerActor.hp = 5;
    EXPECT_EQ(HurtPlayer(1), 0);
    EXPECT_EQ(SoundStarts(SE_PLAYER_HURT), 1);
    EXPECT_EQ(HurtPlayer(9), 1);
    EXPECT_EQ(SoundStarts(SE_PLAYER_HURT), 1);  // the fatal hurt leaves the sound to the kill
    KillPlayer();
    EXPECT_EQ(SoundStarts(SE_PLAYER_KILLED), 1);
    for (int i = 0; i < 8; ++i) TakeChestnut();
    EXPECT_EQ(SoundStarts(SE_AWAKEN), 1);
}

// A survived hurt clears actionTimer (see above) but leaves the queued swing, so it can still
// start after the hurt.
TEST(HurtPlayer, KeepsAQueuedSwing) {
    ClearWorldForTest();
    stageState.bossStage = 1;
    playerActor.hp = 5;
    playerActor.swingQueued = 1;
    EXPECT_EQ(HurtPlayer(1), 0);
    EXPECT_EQ(playerActor.swingQueued, 1);
}

// Both sign timers run beforehand so the test shows the kill stops them; the shake starts at 60
// and ends at 44, so the kill does not add to it.
TEST(KillPlayer, FreezesThePlayerWithShakePuffsAndMessage) {
    ClearWorldForTest();
    StartEventTimer(EVENT_SIGN_OPEN);
    StartEventTimer(EVENT_SIGN_CLOSE);
    playerActor.x = 100.0;
    playerActor.y = 60.0;
    playerActor.actionTimer = 5;
    playerActor.stateTimer = 9;
    gameState.shakeAmplitude = 60;
    int before = CountMessages("――ッ！　これは痛い！");
    KillPlayer();
    EXPECT_EQ(playerActor.state, PLAYER_HIT);
    EXPECT_EQ(playerActor.stateTimer, 0);
    EXPECT_EQ(playerActor.frame, 7);
    EXPECT_EQ(playerActor.actionTimer, 0);
    EXPECT_TRUE(IsPlayerDown());
    EXPECT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 0);
    EXPECT_EQ(eventTimers[EVENT_SIGN_CLOSE].active, 0);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].active, 1);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].count, 0);
    EXPECT_EQ(gameState.shakeAmplitude, 44);
    EXPECT_EQ(CountMessages("――ッ！　これは痛い！"), before + 1);
    // One still puff and three speeds in fourteen directions, all from the player.
    EXPECT_EQ(puffPool.liveCount, 43);
    // The 43 puffs split as one still puff plus 3 speeds times 14 directions, so exactly one has
    // zero velocity.
    int still = 0;
    for (Actor* p = puffPool.Head(); p != nullptr; p = p->next) {
        EXPECT_EQ(p->x, 100.0);
        EXPECT_EQ(p->y, 60.0);
        if (p->vx == 0.0 && p->vy == 0.0) ++still;
    }
    EXPECT_EQ(still, 1);
}

// A second kill on a player already down restarts the state timer and the dying timer from 0 and
// spawns another 43 puffs, 86 in all.
TEST(KillPlayer, KillingADownPlayerStartsOver) {
    ClearWorldForTest();
    KillPlayer();
    playerActor.stateTimer = 30;
    eventTimers[EVENT_PLAYER_DYING].count = 30;
    KillPlayer();
    EXPECT_EQ(playerActor.stateTimer, 0);
    EXPECT_EQ(eventTimers[EVENT_PLAYER_DYING].count, 0);
    EXPECT_EQ(puffPool.liveCount, 86);
}

// Nine chestnuts per stage kind: on the boss stage the seventh awakens the sword, and the eighth
// and ninth keep it awakened without repeating the effects.
TEST(TakeChestnut, OnlyTheSeventhOnTheBossStageAwakensTheSword) {
    for (int boss = 0; boss <= 1; ++boss) {
        ClearWorldForTest();
        stageState.bossStage = boss;
        // The background starts at 0 so that the switch to 2 can only come from the awakening.
        stageState.backgroundIndex = 0;
        int before = CountMessages("タマシイを欲している！");
        for (int i = 1; i <= 9; ++i) {
            TakeChestnut();
            EXPECT_EQ(stageState.chestnutsTaken, i);
            bool awake = boss == 1 && i >= 7;
            EXPECT_EQ(playerActor.awakened, awake ? 100 : 0) << "chestnut " << i;
            EXPECT_EQ(swordActor.kind, awake ? SWORD_AWAKENED : SWORD_PLAIN);
            EXPECT_EQ(stageState.backgroundIndex, awake ? 2 : 0);
        }
        // The flash timer reads 1 after nine chestnuts, so it was started once, at the seventh,
        // not again at the eighth or ninth.
        EXPECT_EQ(stageState.awakenFlashTimer, boss == 1 ? 1 : 0);
        // before + boss adds one message on the boss stage and none off it.
        EXPECT_EQ(CountMessages("タマシイを欲している！"), before + boss);
    }
}

}  // namespace
