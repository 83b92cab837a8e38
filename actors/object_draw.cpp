// Drawing of the stage objects: each hostile kind's image (turned for needles), the fuse above
// a lit bomb, each item's image (turned for the cow and the comb, flickering for the victory
// item). Positions are truncated toward zero after the drawBox offset is added.
#include "actors/object_draw.h"

#include "actors/cannons.h"
#include "actors/kinds.h"
#include "shell/assets.h"
#include "stage/world_draw.h"

namespace {

constexpr int OBJECT_IMAGE_CARRIER = 1;
constexpr int OBJECT_IMAGE_PLAIN = 3;  // every hostile without an image of its own
constexpr int OBJECT_IMAGE_NEEDLE = 9;
constexpr int OBJECT_IMAGE_DROP_BOMB = 10;
constexpr int OBJECT_IMAGE_VICTORY = 11;  // and 12, its flicker
constexpr int FUSE_IMAGE_FIRST = 3;       // shown in the first 20 lit frames, then one less
constexpr int FUSE_DX = -16;
constexpr int FUSE_DY = -40;

int HostileImage(const Actor* o) {
    switch (o->kind) {
        case HOSTILE_HOPPER_CARRIER: return SpriteImage(SPRITES_OBJECTS, OBJECT_IMAGE_CARRIER);
        case HOSTILE_TRAP_CANNON: return SpriteImage(SPRITES_TRAP_CANNON, o->frame);
        case HOSTILE_BULLET: return SpriteImage(SPRITES_BULLET, o->frame);
        case HOSTILE_BIG_CANNON: return SpriteImage(SPRITES_BIG_CANNON, o->frame);
        case HOSTILE_NEEDLE: return SpriteImage(SPRITES_OBJECTS, OBJECT_IMAGE_NEEDLE);
        case HOSTILE_DROP_BOMB: return SpriteImage(SPRITES_OBJECTS, OBJECT_IMAGE_DROP_BOMB);
        default: return SpriteImage(SPRITES_OBJECTS, OBJECT_IMAGE_PLAIN);
    }
}

void DrawAtDrawBox(const Actor* o, int image) {
    DrawWorldImage(static_cast<int>(o->x + o->drawBox.x), static_cast<int>(o->y + o->drawBox.y),
                   image, 1);
}

void DrawTurned(const Actor* o, int image) {
    DrawWorldImageRotated(static_cast<int>(o->x), static_cast<int>(o->y), 1.0, o->angle, image, 1,
                          0);
}

// The fuse burns down one image every 20 lit frames; the bomb bursts before image 0 is due.
void DrawFuse(const Actor* bomb) {
    if (bomb->kind != HOSTILE_RING_BOMB && bomb->kind != HOSTILE_LINE_BOMB) return;
    if (bomb->actionTimer == 0) return;
    int f = FUSE_IMAGE_FIRST - bomb->aiCounter / FUSE_TICK_FRAMES;
    int image = SpriteImage(SPRITES_FUSE, f);
    if (image == -1) return;
    DrawWorldImage(static_cast<int>(bomb->x + FUSE_DX), static_cast<int>(bomb->y + FUSE_DY), image,
                   1);
}

}  // namespace

void DrawHostile(Actor* o) {
    if (o->type != TYPE_HOSTILE) return;
    int image = HostileImage(o);
    if (image == -1) return;
    if (o->kind == HOSTILE_NEEDLE) {
        DrawTurned(o, image);
    } else {
        DrawAtDrawBox(o, image);
    }
    DrawFuse(o);
}

void DrawItem(Actor* o) {
    if (o->type != TYPE_ITEM) return;
    switch (o->kind) {
        case ITEM_EXHIBIT_COW:
        case ITEM_EXHIBIT_COMB: DrawTurned(o, SpriteImage(SPRITES_OBJECTS, o->kind)); break;
        case ITEM_VICTORY:
            DrawAtDrawBox(o, SpriteImage(SPRITES_OBJECTS, OBJECT_IMAGE_VICTORY + o->frame));
            break;
        default: DrawAtDrawBox(o, SpriteImage(SPRITES_OBJECTS, o->kind)); break;
    }
}
