// Point probes and the swept moves: an actor's hitBox moves along one axis in steps of at most
// 15 pixels, probing three points of its leading edge; the first solid probe ends the move,
// snaps the actor flush against the cell when that is forward, and applies the contact.
#include "stage/movement.h"

#include "actors/effects.h"
#include "actors/hostiles.h"
#include "actors/player.h"
#include "shell/sound_effects.h"
#include "stage/stage.h"
#include "stage/world_draw.h"

namespace {

constexpr double HEAD_BUMP_SPEED = -3.0;

// Edges of the actor's hitBox; the box's integers are summed before the position is added.
double Left(const Actor* a) {
    return a->x + a->hitBox.x;
}
double Right(const Actor* a) {
    return a->x + (a->hitBox.x + a->hitBox.w);
}
double Top(const Actor* a) {
    return a->y + a->hitBox.y;
}
double Bottom(const Actor* a) {
    return a->y + (a->hitBox.y + a->hitBox.h);
}

// The first of the three probes (in order) that hits, or none.
bool ProbeThree(double x0, double y0, double x1, double y1, double x2, double y2,
                ProbeResult* hit) {
    return ProbeSolid(x0, y0, hit) || ProbeSolid(x1, y1, hit) || ProbeSolid(x2, y2, hit);
}

// One step of at most STEP_LIMIT in the direction of d; sets last when it covers the rest.
double NextStep(double d, bool* last) {
    if (d < -STEP_LIMIT) return -STEP_LIMIT;
    if (d > STEP_LIMIT) return STEP_LIMIT;
    *last = true;
    return d;
}

}  // namespace

int ProbeSolid(double x, double y, ProbeResult* out) {
    if (!IsOnScreen(x, y)) {
        if (out != nullptr) *out = ProbeResult{1, 320.0, 240.0};
        return 1;
    }
    int column = static_cast<int>(x) / TILE_SIZE;
    int row = static_cast<int>(y) / TILE_SIZE;
    if (IsSolidCell(column, row)) {
        if (out != nullptr) *out = ProbeResult{1, 16.0 * column, 16.0 * row};
        return 1;
    }
    if (out != nullptr) out->hit = 0;
    return 0;
}

void ReactToContact(Actor* a, int direction) {
    if (BounceOffTiles(a, direction) != 0) return;
    switch (direction) {
        case CONTACT_UP:
            if (a->type == TYPE_PLAYER && a->vy < HEAD_BUMP_SPEED && a->awakened == 0) {
                double top = Top(a);
                SpawnRandomGlow(a->x, top);
                SpawnPuff(a->x, top, 0.0, 0.0);
                PlaySoundEffect(SE_HEAD_BUMP);
            }
            a->vy = 0.0;
            break;
        case CONTACT_DOWN:
            a->vy = 0.0;
            a->onGround = 1;
            a->flyMode = FLY_NONE;
            break;
        case CONTACT_LEFT:
        case CONTACT_RIGHT: a->vx = 0.0; break;
        default: break;
    }
}

void MoveVertical(Actor* a, double d) {
    double px0 = a->x;
    double px1 = Left(a) + PROBE_INSET;
    double px2 = Right(a) - PROBE_INSET;
    if (d == 0.0) return;
    double edge = d < 0.0 ? Top(a) : Bottom(a);
    bool last = false;
    while (!last) {
        double step = NextStep(d, &last);
        double probeY = edge + step;
        ProbeResult hit{};
        if (ProbeThree(px0, probeY, px1, probeY, px2, probeY, &hit)) {
            if (d < 0.0) {
                double snap = hit.cellY + 16.0 - a->hitBox.y;
                if (a->y > snap) a->y = snap;
                ReactToContact(a, CONTACT_UP);
            } else {
                double snap = hit.cellY - a->hitBox.h - a->hitBox.y;
                if (a->y < snap) a->y = snap;
                ReactToContact(a, CONTACT_DOWN);
            }
            return;
        }
        a->y += step;
        edge = probeY;
        d -= step;
    }
    a->onGround = 0;
}

void MoveHorizontal(Actor* a, double d) {
    double py0 = a->y;
    double py1 = Top(a) + PROBE_INSET;
    double py2 = Bottom(a) - PROBE_INSET;
    if (d == 0.0) return;
    double edge = d < 0.0 ? Left(a) : Right(a);
    bool last = false;
    while (!last) {
        double step = NextStep(d, &last);
        double probeX = edge + step;
        ProbeResult hit{};
        if (ProbeThree(probeX, py0, probeX, py1, probeX, py2, &hit)) {
            if (d < 0.0) {
                double snap = hit.cellX + 16.0 - a->hitBox.x;
                if (a->x > snap) a->x = snap;
                ReactToContact(a, CONTACT_LEFT);
            } else {
                double snap = hit.cellX - a->hitBox.w - a->hitBox.x;
                if (a->x < snap) a->x = snap;
                ReactToContact(a, CONTACT_RIGHT);
            }
            return;
        }
        a->x += step;
        edge = probeX;
        d -= step;
    }
}
