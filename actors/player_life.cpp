// The player's reset, questions about the player, hurts and death, and the chestnut count with
// the awakening of the sword on the boss stage.
#include <cmath>
#include <numbers>

#include "actors/actor.h"
#include "actors/effects.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/stage.h"

namespace {

// One puff that stays in place, then fourteen directions with three speeds each: 43 puffs.
void SpawnHurtPuffs() {
    // The position is read once, so all 43 puffs start from the same point.
    double x = playerActor.x;
    double y = playerActor.y;
    SpawnPuff(x, y, 0.0, 0.0);
    for (int i = 0; i < 14; ++i) {
        // i * pi / 7 for i from 0 to 13 steps 2pi/14 around the whole circle; i = 7 gives pi,
        // straight opposite i = 0.
        double angle = i * std::numbers::pi / 7.0;
        SpawnPuff(x, y, angle, 3.0);
        SpawnPuff(x, y, angle, 6.0);
        SpawnPuff(x, y, angle, 12.0);
    }
}

}  // namespace

void ResetPlayerAndSword() {
    // Assigning Actor{} resets every field the lines below don't set, such as hp, timers and
    // state, so nothing carries over from the last life.
    playerActor = Actor{};
    playerActor.alive = 1;
    playerActor.hitBox = playerHitBox;
    playerActor.drawBox = defaultBox;
    playerActor.x = PLAYER_RESET_X;
    playerActor.y = PLAYER_RESET_Y;
    playerActor.type = TYPE_PLAYER;

    // The sword gets no position here and keeps what Actor{} gives until it is moved.
    swordActor = Actor{};
    swordActor.alive = 1;
    swordActor.hitBox = defaultBox;
    swordActor.drawBox = defaultBox;
    swordActor.type = TYPE_SWORD;
}

// The hit freeze and the dead state both count as down.
bool IsPlayerDown() {
    return playerActor.state == PLAYER_HIT || playerActor.state == PLAYER_DEAD;
}

double GetPlayerX() {
    return playerActor.x;
}
double GetPlayerY() {
    return playerActor.y;
}
bool IsPlayerCleared() {
    return playerActor.cleared != 0;
}

int HurtPlayer(int n) {
    playerActor.hp -= n;
    // Outside the boss stage any hurt is fatal: hp 3 hurt by 1 becomes 0 and the call returns 1.
    // On the boss stage the same hurt leaves hp 2 and returns 0, with a grace period and puffs.
    if (playerActor.hp <= 0 || stageState.bossStage == 0) {
        playerActor.hp = 0;
        return 1;
    }
    PlaySoundEffect(SE_PLAYER_HURT);
    playerActor.hurtTimer = HURT_GRACE_FRAMES;
    playerActor.actionTimer = 0;
    SpawnHurtPuffs();
    return 0;
}

void KillPlayer() {
    // Both sign timers stop first, so neither runs on during the dying sequence.
    StopEventTimer(EVENT_SIGN_OPEN);
    StopEventTimer(EVENT_SIGN_CLOSE);
    StartEventTimer(EVENT_PLAYER_DYING);
    playerActor.state = PLAYER_HIT;
    playerActor.stateTimer = 0;
    playerActor.frame = 7;
    playerActor.actionTimer = 0;
    PushMessage(COLOUR_DARK_RED, "――ッ！　これは痛い！");
    gameState.shakeAmplitude = KILL_SHAKE;
    StopAllMusic();
    PlaySoundEffect(SE_PLAYER_KILLED);
    SpawnHurtPuffs();
}

void TakeChestnut() {
    stageState.chestnutsTaken += 1;
    // Chestnuts count on every stage, but awakening needs the boss stage and an exact match with
    // AWAKEN_CHESTNUT, so later chestnuts never repeat it.
    if (stageState.bossStage == 0 || stageState.chestnutsTaken != AWAKEN_CHESTNUT) return;
    playerActor.awakened = AWAKENED_VALUE;
    swordActor.kind = SWORD_AWAKENED;
    stageState.backgroundIndex = AWAKENED_BACKGROUND;
    PlaySoundEffect(SE_AWAKEN);
    stageState.awakenFlashTimer = 1;
    PushMessage(COLOUR_LIGHT_RED, "妖刀『ランレンジャ』が目を覚ました！");
    PushMessage(COLOUR_LIGHT_RED, "タマシイを欲している！");
}

void ClearStage(const char* edge, const char* middle) {
    playerActor.cleared = 1;
    playerActor.stateTimer = 0;
    StartEventTimer(EVENT_STAGE_CLEAR);
    // The edge line is pushed before and after the middle one, framing it as three lines.
    PushMessage(COLOUR_YELLOW, edge);
    PushMessage(COLOUR_YELLOW, middle);
    PushMessage(COLOUR_YELLOW, edge);
}
