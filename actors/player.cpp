// The player update: every frame the sword's trail takes its newest copy, then one branch runs:
// the hit or dead step, the clear pose, or the normal state, which reads the keys and does in
// order sign reading, jumping, flight, gravity, the swing start, walking, the wind, the moves
// through the cells, the player's image, the swing or the sword's following, and the cell touches.
#include <cmath>
#include <numbers>

#include "actors/actor.h"
#include "actors/boss.h"
#include "actors/effects.h"
#include "actors/player.h"
#include "actors/sword.h"
#include "random/sfmt.h"
#include "shell/event_timers.h"
#include "shell/keys.h"
#include "shell/sound_effects.h"
#include "stage/cell_events.h"
#include "stage/movement.h"
#include "stage/stage.h"
#include "stage/world_draw.h"

const int walkFrames[4] = {0, 1, 0, 2};

namespace {

constexpr double SPIN_STEP = std::numbers::pi / 18.0;
constexpr double FULL_TURN = 2.0 * std::numbers::pi;

// Sword placement relative to the player during a swing.
constexpr double WINDUP_BACK = 5.0;
constexpr double WINDUP_RISE = 7.0;
constexpr double PLAIN_REACH = 19.0;
constexpr double AWAKENED_REACH = 26.0;

// Swing timelines by t, the swing's frame number (2 in its first frame).
constexpr int PLAIN_STRIKE_FROM = 5;  // wind-up before it; the swing sound plays here
constexpr int PLAIN_LAST_FRAME = 9;   // the frame that ends the swing
constexpr int AWAKENED_STRIKE_FROM = 3;
constexpr int AWAKENED_LAST_FRAME = 8;
constexpr int AWAKENED_QUEUE_FROM = 3;  // Z pressed from here on queues the next swing

constexpr double WIND_GLOW_SPEED = 6.0;
constexpr double WIND_GLOW_SPREAD = 2.0;
constexpr double WIND_GLOW_SIZE = 9.0;

bool Held(int key) {
    return keyStates[key].down != 0;
}
bool Pressed(int key) {
    return keyStates[key].pressed != 0;
}

bool RandomBit() {
    return (SfmtNextUint32() & 1) != 0;
}

// The boss's last stand blows the player away from it, and so does its death.
bool WindBlows() {
    return IsBossInFinalPhase() || eventTimers[EVENT_BOSS_DEATH].active != 0;
}

// Copies 19..1 take copies 18..0, then copy 0 takes the sword as the last frame left it.
void ShiftSwordTrail() {
    for (int k = TRAIL_LENGTH - 1; k > 0; --k) swordTrail[k] = swordTrail[k - 1];
    swordTrail[0] = swordActor;
}

// Up pressed alone over a sign or plaque opens it; true when it did.
bool ReadSign(bool swinging) {
    bool signKey = !Held(KEY_LEFT) && !Held(KEY_RIGHT) && Pressed(KEY_UP);
    if (swinging || !signKey) return false;
    int cell = SignCellAt(playerActor.x, playerActor.y);
    if (cell == 0) return false;
    int text = SignTextOfCell(cell);
    if (text < 0) return false;
    SplitSignText(stageState.signTexts[text]);
    StartEventTimer(EVENT_SIGN_OPEN);
    return true;
}

void PressJumpOrFlight() {
    Actor& p = playerActor;
    if (p.onGround != 0) {
        PlaySoundEffect(SE_JUMP);
        p.vy = JUMP_SPEED;
        p.airFrames = 0;
        p.onGround = 0;
        p.flyMode = FLY_JUMPED;
        stageState.playerActed = 1;
    } else if (p.awakened > 0) {
        p.flyMode = p.flyMode == FLY_FLYING ? FLY_JUMPED : FLY_FLYING;
    }
}

void SteerFlight() {
    Actor& p = playerActor;
    if (RandomBit()) SpawnRandomGlow(p.x, p.y);
    p.vy = FLY_BASE_VY;
    if (Held(KEY_UP)) p.vy -= FLY_STEER_SPEED;
    if (Held(KEY_DOWN)) p.vy += FLY_STEER_SPEED;
}

void BlowWind() {
    Actor& p = playerActor;
    p.vx -= WIND_SPEED;
    if (RandomBit()) {
        double speed = WIND_GLOW_SPEED + WIND_GLOW_SPREAD * RandomUnit();
        SpawnGlow(p.x, p.y, speed, std::numbers::pi, WIND_GLOW_SIZE);
    }
}

// The player's image and facing from the ground contact the moves left.
void ChoosePlayerFrame(bool walking, int walkDir, bool swinging) {
    Actor& p = playerActor;
    bool turns = true;
    if (p.onGround == 0) {
        p.frame = PLAYER_FRAME_AIR;
    } else if (walking) {
        if (p.animCounter >= WALK_CYCLE) p.animCounter = 0;
        p.frame = walkFrames[p.animCounter / 3];
        p.animCounter += 1;
    } else {
        p.frame = PLAYER_FRAME_STAND;
        turns = false;
    }
    if (turns && walkDir != -1 && !swinging) p.facing = walkDir;
    if (Held(KEY_C)) p.frame = PLAYER_FRAME_HIT;
}

void PlaceSword(double dx, double dy) {
    swordActor.x = playerActor.x + dx;
    swordActor.y = playerActor.y + dy;
}

void EndSwing() {
    swordActor.vx = 0.0;
    swordActor.vy = 0.0;
    playerActor.actionTimer = 0;
}

// One frame of a running swing: the player's pose and where the sword stands.
void AdvanceSwing() {
    Actor& p = playerActor;
    int t = p.actionTimer + 1;
    p.actionTimer = t;
    double dir = p.facing == 0 ? 1.0 : -1.0;
    swordActor.facing = p.facing;

    if (p.awakened <= 0) {
        if (t < PLAIN_STRIKE_FROM) {
            p.frame = PLAYER_FRAME_WINDUP;
            PlaceSword(-WINDUP_BACK * dir, -WINDUP_RISE);
        } else if (t < PLAIN_LAST_FRAME) {
            p.frame = PLAYER_FRAME_STRIKE;
            PlaceSword(PLAIN_REACH * dir, 0.0);
            if (t == PLAIN_STRIKE_FROM) PlaySoundEffect(SE_SWING);
        } else {
            EndSwing();
        }
        return;
    }

    if (t >= AWAKENED_QUEUE_FROM && Pressed(KEY_Z)) p.swingQueued = 1;
    if (t < AWAKENED_STRIKE_FROM) {
        p.frame = PLAYER_FRAME_WINDUP;
        PlaceSword(-WINDUP_BACK * dir, -WINDUP_RISE);
        p.swingVariant = static_cast<int>(SfmtNextUint32() & 1);
    } else if (t < AWAKENED_LAST_FRAME) {
        p.frame = PLAYER_FRAME_STRIKE;
        PlaceSword(AWAKENED_REACH * dir, 0.0);
        if (t == AWAKENED_STRIKE_FROM) PlaySoundEffect(SE_SWING);
    } else {
        EndSwing();
    }
}

// The nine cells around the player's cell, row by row; a trap that kills ends the touches.
void TouchNearbyCells() {
    Actor& p = playerActor;
    for (int k = -1; k <= 1; ++k) {
        for (int l = -1; l <= 1; ++l) {
            if (IsPlayerDown()) return;
            double px = p.x + TILE_SIZE * l;
            double py = p.y + TILE_SIZE * k;
            if (!IsOnScreen(px, py)) continue;
            int column = static_cast<int>(p.x / TILE_SIZE + l);
            int row = static_cast<int>(p.y / TILE_SIZE + k);
            TouchCell(&p, column, row);
        }
    }
}

void UpdateNormalPlayer() {
    Actor& p = playerActor;
    int walkDir = -1;
    bool walking = false;

    if (p.hurtTimer > 0) p.hurtTimer -= 1;
    bool swinging = p.actionTimer > 0;
    if (ReadSign(swinging)) return;

    if (Pressed(KEY_X)) PressJumpOrFlight();
    bool flying = p.flyMode == FLY_FLYING && !WindBlows();
    if (flying) SteerFlight();
    p.vy += GRAVITY;
    if (p.onGround == 0) {
        p.airFrames += 1;
        if (p.airFrames <= JUMP_HOLD_FRAMES && Held(KEY_X)) p.vy -= JUMP_HOLD_BOOST;
    }

    if (!swinging && (Pressed(KEY_Z) || p.swingQueued != 0)) {
        p.actionTimer = 1;
        p.swingQueued = 0;
        swinging = true;
    }
    if (p.vy > MAX_FALL_SPEED) p.vy = MAX_FALL_SPEED;
    if (p.vy < -MAX_RISE_SPEED) p.vy = -MAX_RISE_SPEED;
    if (swinging) stageState.playerActed = 1;

    if (Held(KEY_LEFT)) {
        walkDir = 1;
        walking = true;
        p.vx = flying ? -FLY_WALK_SPEED : -WALK_SPEED;
        stageState.playerActed = 1;
    }
    if (Held(KEY_RIGHT)) {
        walkDir = 0;
        walking = true;
        p.vx = flying ? FLY_WALK_SPEED : WALK_SPEED;
    }
    if (!walking) {
        p.vx *= WALK_DECAY;
        if (std::fabs(p.vx) < STOP_SPEED) p.vx = 0.0;
    }
    if (WindBlows()) BlowWind();

    MoveHorizontal(&p, p.vx);
    MoveVertical(&p, p.vy);

    ChoosePlayerFrame(walking, walkDir, swinging);

    if (swinging) {
        AdvanceSwing();
    } else {
        SwordFollow();
        swordActor.spin = std::fmod(swordActor.spin + SPIN_STEP, FULL_TURN);
    }

    TouchNearbyCells();
}

}  // namespace

void UpdatePlayer() {
    ShiftSwordTrail();
    if (playerActor.state == PLAYER_DEAD) {
        UpdateDeadPlayer();
    } else if (playerActor.state == PLAYER_HIT) {
        UpdateHitPlayer();
    } else if (playerActor.cleared != 0) {
        UpdateClearPose();
    } else {
        UpdateNormalPlayer();
    }
}
