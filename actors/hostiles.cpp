// Hostile behaviour: the contact rules by which chargers, bouncers and thrown creatures turn,
// bounce or stop at solid cells.
#include "actors/hostiles.h"

#include "actors/kinds.h"
#include "stage/movement.h"

int BounceOffTiles(Actor* o, int direction) {
    if (o->type != TYPE_HOSTILE) return 0;
    bool sideways = direction == CONTACT_LEFT || direction == CONTACT_RIGHT;
    switch (o->kind) {
        case HOSTILE_CHARGER:
            if (!sideways) return 0;
            o->vx = -o->vx;
            return 1;
        case HOSTILE_BOUNCER_VERTICAL:
        case HOSTILE_BOUNCER_HORIZONTAL:
        case HOSTILE_BOUNCER_DIAGONAL:
            if (sideways) {
                o->vx = -o->vx;
                return 1;
            }
            if (direction == CONTACT_UP || direction == CONTACT_DOWN) {
                o->vy = -o->vy;
                return 1;
            }
            return 0;
        case HOSTILE_THROWN:
            if (sideways) {
                o->vx = -o->vx;
                return 1;
            }
            if (direction == CONTACT_DOWN) {
                o->vx = 0.0;
                o->vy = 0.0;
                return 1;
            }
            return 0;
        default: return 0;
    }
}
