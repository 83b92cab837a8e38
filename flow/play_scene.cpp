// One frame of play. The nine event timers are counted in slot order and each acts on its new
// count; then the shake decays, the awakening flash ages, and the world is updated in its fixed
// order under the freezes the timers impose; last the message log ages.
#include "flow/play_scene.h"

#include "actors/actor.h"
#include "actors/contacts.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "actors/spawn.h"
#include "flow/game_state.h"
#include "flow/scenes.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/stage.h"

namespace {

// Per-call flags: a skipped timer neither counts nor acts this frame; the dying flag freezes
// the boss, the objects, the contacts, the clear test and the glows.
bool skipTimer[EVENT_TIMER_COUNT];
// Set again each frame, and only while the dying timer is active and counted. It holds the boss,
// objects, contacts, clear test and glows still, while the player and the puffs and debris still
// move.
bool playerDying;

bool Pressed(int key) {
    return keyStates[key].pressed != 0;
}
bool Held(int key) {
    return keyStates[key].down != 0;
}

// n is the pips each side should show by now. For example, with boss hp 30 and player hp 20, count
// 93 gives n 31, which is above both, so the fill stops. Until then the sign timers are skipped
// this frame. A skip only holds back slots the loop reaches after this one.
void TickLifebarFill(int count) {
    int n = count / LIFEBAR_TICK_FRAMES;
    if (bossActor.hp < n && playerActor.hp < n) {
        StopEventTimer(EVENT_LIFEBAR_FILL);
    } else {
        skipTimer[EVENT_SIGN_OPEN] = true;
        skipTimer[EVENT_SIGN_CLOSE] = true;
    }
    // A tick sounds on every third count, including the count on which the fill stops.
    if (count % LIFEBAR_TICK_FRAMES == 0) PlaySoundEffect(SE_LIFEBAR_TICK);
}

void TickSignOpen(int count) {
    if (count > SIGN_CLOSE_AFTER && (Held(KEY_Z) || Held(KEY_X))) {
        StopEventTimer(EVENT_SIGN_OPEN);
        StartEventTimer(EVENT_SIGN_CLOSE);
    }
}

void TickSignClose(int count) {
    if (count > SIGN_CLOSE_FRAMES) StopEventTimer(EVENT_SIGN_CLOSE);
}

void TickRetry(int count) {
    // A retries at any count. X retries only from count 71.
    if (!((count > RETRY_X_AFTER && Pressed(KEY_X)) || Pressed(KEY_A))) return;
    StopEventTimer(EVENT_RETRY);
    StopEventTimer(EVENT_PLAYER_DYING);
    // A life is spent before the stage restarts. StartStage stops the retry and dying timers again
    // and also sets the intro scene.
    gameState.lives -= 1;
    gameState.scene = SCENE_INTRO;
    gameState.sceneTimer = 0;
    StopAllMusic();
    StartStage();
}

void TickStageClear(int count) {
    // X must be held, not just pressed, from count 101.
    if (!(count > CLEAR_X_AFTER && Held(KEY_X))) return;
    StopEventTimer(EVENT_STAGE_CLEAR);
    StopEventTimer(EVENT_PLAYER_DYING);
    StopEventTimer(EVENT_RETRY);
    gameState.scene = SCENE_INTRO;
    gameState.sceneTimer = 0;
    gameState.stageIndex += 1;
    // After the last stage the ending begins, and StartStage is not called. stageIndex is held at
    // the last stage.
    if (gameState.stageIndex > LAST_STAGE_INDEX) {
        gameState.scene = SCENE_ENDING;
        gameState.sceneTimer = 0;
        SwitchMusic(MUSIC_ENDING);
        gameState.stageIndex = LAST_STAGE_INDEX;
    } else {
        StartStage();
    }
}

void TickBossDeath(int count) {
    if (count == 3 || count == 23 || count == 43) {
        PushMessage(COLOUR_LIGHT_RED, "* WARNING *");
        PlaySoundEffect(SE_WARNING);
    }
    if (count == 50) PushMessage(COLOUR_LIGHT_RED, "ガンマ線バーストだ！");
    if (count == 54) PlaySoundEffect(SE_BURST);
    // At count 80 the music stops and the player takes the burst. KillPlayer follows only when
    // HurtPlayer returns 1.
    if (count == BOSS_DEATH_BURST_COUNT) {
        StopAllMusic();
        if (HurtPlayer(DEATH_BLOW_DAMAGE) == 1) KillPlayer();
    }
    if (count > BOSS_DEATH_SHAKE_FROM && gameState.shakeAmplitude < BOSS_DEATH_SHAKE_FLOOR) {
        gameState.shakeAmplitude = BOSS_DEATH_SHAKE_FLOOR;
    }
    // This is an equality test. If the player is down at count 155, the item is never dropped by a
    // later count.
    if (count == BOSS_DEATH_END_COUNT && !IsPlayerDown()) {
        StopEventTimer(EVENT_BOSS_DEATH);
        StartEventTimer(EVENT_WHITE_FADE);
        SpawnObjectAtCell(VICTORY_ITEM_COLUMN, VICTORY_ITEM_ROW, TYPE_ITEM, ITEM_VICTORY);
        bossActor.alive = 0;
        bossActor.hp = 0;
    }
}

void TickWhiteFade(int count) {
    if (count > WHITE_FADE_FRAMES) StopEventTimer(EVENT_WHITE_FADE);
}

void ApplyTimerRule(int index, int count) {
    switch (index) {
        case EVENT_LIFEBAR_FILL: TickLifebarFill(count); break;
        case EVENT_SIGN_OPEN: TickSignOpen(count); break;
        case EVENT_SIGN_CLOSE: TickSignClose(count); break;
        // This slot has no rule of its own. Being counted sets the flag that freezes part of the
        // world.
        case EVENT_PLAYER_DYING: playerDying = true; break;
        case EVENT_RETRY: TickRetry(count); break;
        case EVENT_STAGE_CLEAR: TickStageClear(count); break;
        case EVENT_BOSS_DEATH: TickBossDeath(count); break;
        case EVENT_WHITE_FADE: TickWhiteFade(count); break;
        default: break;  // slot 1 is never started and has no rule
    }
}

void RunEventTimers() {
    for (int i = 0; i < EVENT_TIMER_COUNT; ++i) {
        EventTimer& timer = eventTimers[i];
        if (!timer.active || skipTimer[i]) continue;
        // The count rises before its rule runs, so a timer first acts on count 1. For example, the
        // close timer is stopped on count 12.
        timer.count += 1;
        ApplyTimerRule(i, timer.count);
    }
}

void TestStageClear() {
    // Only non-boss stages clear here. The player must stand on ground with every chestnut taken.
    if (stageState.bossStage != 0 || playerActor.onGround == 0 ||
        stageState.chestnutsTaken < stageState.chestnutTotal) {
        return;
    }
    ClearStage("**************", "*** クリア ***");
}

bool WorldFrozen() {
    // While the life bars fill, or the sign opens or closes, no part of the world updates.
    return eventTimers[EVENT_LIFEBAR_FILL].active || eventTimers[EVENT_SIGN_OPEN].active ||
           eventTimers[EVENT_SIGN_CLOSE].active;
}

}  // namespace

void UpdatePlayScene() {
    // Skips and the dying flag come from this frame's timers only, so they are cleared before the
    // timers run.
    for (bool& skip : skipTimer) skip = false;
    playerDying = false;

    RunEventTimers();

    // Decay comes after the timers. During the boss death the floor of 20 set by the timer is at
    // least 19 once it has decayed.
    if (gameState.shakeAmplitude > 0) gameState.shakeAmplitude -= 1;
    // Zero means no flash. Any other value counts up each frame and returns to 0 once it passes
    // 30.
    if (stageState.awakenFlashTimer != 0) {
        stageState.awakenFlashTimer += 1;
        if (stageState.awakenFlashTimer > AWAKEN_FLASH_FRAMES) stageState.awakenFlashTimer = 0;
    }

    if (!WorldFrozen()) {
        UpdatePlayer();
        UpdatePuffsAndDebris();
        if (!playerDying) {
            UpdateBossAndObjects();
            // Contacts are checked only for a player not yet cleared and not down. The clear test
            // runs only if those contacts left the player standing.
            if (playerActor.cleared == 0 && !IsPlayerDown()) {
                ResolvePlayerContacts(&playerActor);
                if (!IsPlayerDown()) TestStageClear();
            }
            UpdateGlows();
        }
    }

    // The log ages even while the world is frozen.
    UpdateMessageLog();
}
