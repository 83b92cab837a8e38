// The player out of the player's hands: frozen after a kill until the death burst, dead while
// the retry picture runs, and the looping pose with the sword circling once the stage is
// cleared. None of these moves the player or touches cells; each ends with hurtTimer 0.
#include <cmath>
#include <numbers>

#include "actors/actor.h"
#include "actors/effects.h"
#include "actors/player.h"
#include "actors/sword.h"
#include "flow/game_state.h"
#include "random/sfmt.h"
#include "shell/assets.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "stage/stage.h"

// clang-format off
const AnimStep poseAnimPlain[10] = {
    // frame ticks next
    {8,  6, ANIM_STEP_ON},
    {9,  6, ANIM_STEP_BACK},
    {-1, 0, 0},
};

const AnimStep poseAnimFlourish[30] = {
    // frame ticks next
    {10, 4, ANIM_STEP_ON},
    {11, 4, ANIM_STEP_ON},
    {10, 4, ANIM_STEP_ON},
    {11, 4, ANIM_STEP_ON},
    {10, 4, ANIM_STEP_ON},
    {11, 4, ANIM_STEP_ON},
    {12, 3, ANIM_STEP_ON},
    {13, 3, ANIM_STEP_BACK},
    {-1, 0, 0},
};

const AnimStep poseAnimBoss[10] = {
    // frame ticks next
    {14, 3, ANIM_STEP_ON},
    {15, 3, ANIM_STEP_BACK},
    {-1, 0, 0},
};
// clang-format on

namespace {

constexpr int DEATH_SHAKE = 47;
constexpr int DEATH_RING_DIRECTIONS = 14;
constexpr int DEATH_DEBRIS_COUNT = 110;
constexpr double DEATH_DEBRIS_SPEED = 3.0;
constexpr double DEATH_DEBRIS_SPEED_STEP = 0.03;  // later pieces fly faster
constexpr double CLEAR_SPIN_STEP = 2.0 * std::numbers::pi / 11.0;

// Three rings of puffs and a spray of debris where the player stood.
void BurstApart() {
    const Actor& p = playerActor;
    for (int i = 0; i < DEATH_RING_DIRECTIONS; ++i) {
        double angle = i * std::numbers::pi / 7.0;
        SpawnPuff(p.x, p.y, angle, 3.0);
        SpawnPuff(p.x, p.y, angle, 6.0);
        SpawnPuff(p.x, p.y, angle, 9.0);
    }
    for (int j = 0; j < DEATH_DEBRIS_COUNT; ++j) {
        double angle = 2.0 * std::numbers::pi * RandomUnit();
        double speed = DEATH_DEBRIS_SPEED * RandomUnit() + DEATH_DEBRIS_SPEED_STEP * j;
        int variant = static_cast<int>(SfmtNextUint32() & 15);
        SpawnDebris(p.x, p.y, angle, speed, variant);
    }
}

const AnimStep* PoseTable(int script) {
    switch (script) {
        case POSE_PLAIN: return poseAnimPlain;
        case POSE_BOSS: return poseAnimBoss;
        default: return poseAnimFlourish;
    }
}

}  // namespace

void UpdateHitPlayer() {
    Actor& p = playerActor;
    p.frame = PLAYER_FRAME_HIT;
    p.stateTimer += 1;
    if (p.stateTimer >= HIT_FRAMES) {
        p.state = PLAYER_DEAD;
        p.stateTimer = 0;
        StopEventTimer(EVENT_PLAYER_DYING);
        StartEventTimer(EVENT_RETRY);
        PlaySoundEffect(SE_BLAST);
        SwitchMusic(MUSIC_DEATH);
        BurstApart();
        gameState.shakeAmplitude = DEATH_SHAKE;
    }
    p.hurtTimer = 0;
}

void UpdateDeadPlayer() {
    Actor& p = playerActor;
    p.stateTimer += 1;
    if (p.stateTimer % 2 == 0) SpawnRandomGlow(p.x, p.y);
    p.hurtTimer = 0;
}

void UpdateClearPose() {
    Actor& p = playerActor;
    p.actionTimer = 0;
    if (p.stateTimer == 0) {
        p.poseScript = keyStates[KEY_Z].down != 0 ? POSE_FLOURISH : POSE_PLAIN;
        if (stageState.bossStage != 0) p.poseScript = POSE_BOSS;
        p.poseStep = 0;
        p.poseTimer = 0;
    }
    const AnimStep* script = PoseTable(p.poseScript);
    const AnimStep& step = script[p.poseStep];
    if (step.ticks <= p.poseTimer) {
        if (step.next == ANIM_STEP_ON) {
            p.poseStep += 1;
        } else if (step.next == ANIM_STEP_BACK) {
            p.poseStep -= 1;
        } else {
            p.poseStep = step.next;
        }
        p.poseTimer = 0;
    }
    p.frame = script[p.poseStep].frame;
    p.poseTimer += 1;
    p.stateTimer += 1;
    SwordOrbit();
    swordActor.spin = std::fmod(swordActor.spin + CLEAR_SPIN_STEP, 2.0 * std::numbers::pi);
    p.hurtTimer = 0;
}
