// The cursed sword between swings: it follows a bobbing point above the player's head, or
// circles it during the clear pose; its image follows the player's swing; and the drawing of
// the player, the twenty fading after-images and the sword itself.
#include "actors/sword.h"

#include <cmath>

#include "actors/actor.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "kit/kit.h"
#include "shell/assets.h"
#include "stage/world_draw.h"

const int swordBobFollow[SWORD_BOB_STEPS] = {-100, -95, -85, -70, -50, -25, 0,
                                             25,   50,  70,  85,  95,  100};
const int swordBobOrbit[SWORD_BOB_STEPS] = {-100, -95, -85, -70, -50, -25, 0,
                                            25,   50,  70,  85,  95,  100};

namespace {

constexpr int BOB_PERIOD = 2 * SWORD_BOB_STEPS;

// Where the sword heads this frame, with the offsets and distance to it.
struct HoverPoint {
    double x, y;
    double dx, dy;
    double distance;
};

// Advances the bob, finds the hover point and turns the sword towards it, unless the point lies
// straight along an axis, where the sword keeps its old heading.
HoverPoint NextHoverPoint(const int* bobTable) {
    Actor& s = swordActor;
    HoverPoint h;
    h.x = playerActor.x;
    h.y = playerActor.y - SWORD_HOVER_HEIGHT;
    s.stateTimer += 1;
    int p = s.stateTimer % BOB_PERIOD;
    int bob = p < SWORD_BOB_STEPS ? bobTable[p] : bobTable[BOB_PERIOD - 1 - p];
    h.y += bob * SWORD_BOB_SCALE;
    if (s.kind == SWORD_AWAKENED) h.y -= SWORD_AWAKENED_LIFT;
    h.dx = h.x - s.x;
    h.dy = h.y - s.y;
    double heading = SafeAtan2(h.dy, h.dx);
    h.distance = Distance(h.x, h.y, s.x, s.y);
    if (h.dx != 0.0 && h.dy != 0.0) s.angle = heading;
    return h;
}

// One image of the sword as a record holds it: the after-images use the faded slots (+10).
void DrawSwordRecord(const Actor& c, int imageOffset) {
    bool awakened = c.kind == SWORD_AWAKENED;
    int set = awakened ? SPRITES_SWORD_AWAKENED : SPRITES_SWORD;
    int image = spriteHandles[set][c.frame + imageOffset];
    if (awakened && c.frame == SWORD_AWAKENED_FRAME_REST) {
        DrawWorldImageRotated(static_cast<int>(c.x), static_cast<int>(c.y), 1.0, c.spin, image, 1,
                              0);
        return;
    }
    const Box& box = awakened ? awakenedSwordDrawBox : swordDrawBox;
    DrawWorldImageMirrored(static_cast<int>(c.x + box.x), static_cast<int>(c.y + box.y), image,
                           c.facing == 1 ? 1 : 0);
}

}  // namespace

void SwordFollow() {
    Actor& s = swordActor;
    HoverPoint h = NextHoverPoint(swordBobFollow);
    double speed = SWORD_FOLLOW_SPEED;
    if (h.distance > SWORD_FOLLOW_SLACK)
        speed += (h.distance - SWORD_FOLLOW_SLACK) * SWORD_FOLLOW_GAIN;
    if (speed > SWORD_FOLLOW_MAX_SPEED) speed = SWORD_FOLLOW_MAX_SPEED;
    if (h.distance < speed) {
        s.vx = 0.0;
        s.vy = 0.0;
        s.x = h.x;
        s.y = h.y;
        return;
    }
    s.vx = std::cos(s.angle) * speed;
    s.vy = std::sin(s.angle) * speed;
    s.x += s.vx;
    s.y += s.vy;
}

void SwordOrbit() {
    Actor& s = swordActor;
    HoverPoint h = NextHoverPoint(swordBobOrbit);
    double accel = std::sqrt(h.distance) * SWORD_ORBIT_GAIN;
    if (accel > SWORD_ORBIT_MAX_ACCEL) accel = SWORD_ORBIT_MAX_ACCEL;
    s.vx += std::cos(s.angle) * accel;
    s.vy += std::sin(s.angle) * accel;
    if (s.vx > SWORD_ORBIT_MAX_SPEED) s.vx = SWORD_ORBIT_MAX_SPEED;
    if (s.vy > SWORD_ORBIT_MAX_SPEED) s.vy = SWORD_ORBIT_MAX_SPEED;
    if (s.vx < -SWORD_ORBIT_MAX_SPEED) s.vx = -SWORD_ORBIT_MAX_SPEED;
    if (s.vy < -SWORD_ORBIT_MAX_SPEED) s.vy = -SWORD_ORBIT_MAX_SPEED;
    if (std::fabs(h.dx) > 2.0) s.facing = s.vx > 0.0 ? 0 : 1;
    s.x += s.vx;
    s.y += s.vy;
}

int ChooseSwordFrame() {
    int t = playerActor.actionTimer;
    int variant = playerActor.swingVariant;
    if (playerActor.awakened <= 0) {
        if (t <= 0) return SWORD_FRAME_REST;
        if (t <= 4) return SWORD_FRAME_WINDUP;
        return t - 4;
    }
    if (t <= 0) return SWORD_AWAKENED_FRAME_REST;
    if (t <= 2) return SWORD_AWAKENED_FRAME_WINDUP;
    if (t == 3) return variant == 1 ? 5 : 3;
    return variant == 1 ? 6 : 4;
}

void DrawSwordAndTrail() {
    for (int k = TRAIL_LENGTH - 1; k >= 0; --k) {
        SetBlendState(BLEND_ALPHA, (TRAIL_LENGTH - k) * SWORD_TRAIL_MAX_ALPHA / TRAIL_LENGTH);
        DrawSwordRecord(swordTrail[k], SWORD_TRAIL_IMAGE_OFFSET);
    }
    SetBlendState(BLEND_NONE, 0);
    swordActor.frame = ChooseSwordFrame();
    DrawSwordRecord(swordActor, 0);
}

void DrawPlayerAndSword() {
    const Actor& p = playerActor;
    if (p.state != PLAYER_DEAD && p.hurtTimer % 4 <= 1) {
        int slot = p.frame + (p.awakened != 0 ? PLAYER_AWAKENED_FRAMES : 0);
        DrawWorldImageMirrored(static_cast<int>(p.x + p.drawBox.x),
                               static_cast<int>(p.y + p.drawBox.y),
                               spriteHandles[SPRITES_PLAYER][slot], p.facing == 1 ? 1 : 0);
    }
    DrawSwordAndTrail();
}
