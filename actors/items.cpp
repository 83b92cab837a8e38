// Items: the item branch of the object update (falling and ageing, the exhibits' turns, the
// victory item's glow and flicker) and what taking each kind does, with its sound, messages,
// sign, blown blocks and the choice wipe.
#include "actors/items.h"

#include <numbers>

#include "actors/effects.h"
#include "actors/hostiles.h"
#include "actors/kinds.h"
#include "actors/player.h"
#include "random/sfmt.h"
#include "shell/event_timers.h"
#include "shell/sound_effects.h"
#include "shell/text.h"
#include "stage/cell_events.h"
#include "stage/stage.h"

namespace {

constexpr double pi = std::numbers::pi;

void Turn(Actor* item, double step) {
    item->angle -= step;
    if (item->angle < 0.0) item->angle += 2.0 * pi;
}

void Age(Actor* item) {
    item->stateTimer += 1;
    if (item->stateTimer > ITEM_AGE_CAP) item->stateTimer = ITEM_AGE_CAP;
}

void FallAndMove(Actor* item, double cap) {
    item->vy += ITEM_FALL_STEP;
    if (item->vy > cap) item->vy = cap;
    MoveObject(item);
}

bool IsChoiceItem(const Actor* a) {
    return a->type == TYPE_ITEM && (a->kind == ITEM_CHOICE_POOR_A ||
                                    a->kind == ITEM_CHOICE_WISE || a->kind == ITEM_CHOICE_POOR_B);
}

// Once one choice is taken, every choice item (the taken one too) and every carrier of the
// wise one goes, so the puzzle cannot be answered twice.
void WipeChoices() {
    for (Actor* a = objectPool.Head(); a != nullptr; a = a->next) {
        if (a->alive == 0) continue;
        if (IsChoiceItem(a) || (a->type == TYPE_HOSTILE && a->kind == HOSTILE_HOPPER_CARRIER)) {
            SpawnGlowBurst(a->x, a->y, CHOICE_WIPE_GLOWS);
            a->alive = 0;
        }
    }
}

void TakeChoice(int wise) {
    BlowUpBlocks(wise);
    if (wise != 0) {
        PushWhiteMessage("ティロリロリロリロ");
        OpenSign("賢明な選択だ。");
    } else {
        PushWhiteMessage("ティロリロリン");
        OpenSign("これはあまり良い選択とはいえない……。");
    }
    WipeChoices();
}

void TakeChestnutItem(Actor* item) {
    if (stageState.bossStage == 0) {
        PushWhiteMessage("くりゲットだ！");
    } else if (stageState.chestnutsTaken < BOSS_STAGE_CHESTNUT_MESSAGES) {
        PushWhiteMessage("ポムリティック");
    }
    SpawnGlow(item->x, item->y, 0.0, 0.0, PICKUP_GLOW_SIZE);
    TakeChestnut();
    item->alive = 0;
}

void TakeVictoryItem(Actor* item) {
    SpawnGlow(item->x, item->y, 0.0, 0.0, PICKUP_GLOW_SIZE);
    item->alive = 0;
    ClearStage("***************", "*** YOU WIN ***");
}

}  // namespace

void UpdateItem(Actor* item) {
    switch (item->kind) {
        case ITEM_EXHIBIT_COW: Turn(item, pi / 20.0); break;
        case ITEM_EXHIBIT_COMB: Turn(item, 2.0 * pi / 25.0); break;
        case ITEM_EXHIBIT_TUNA:
        case ITEM_EXHIBIT_PORTRAIT: break;
        case ITEM_VICTORY:
            Age(item);
            SpawnRandomGlow(item->x, item->y);
            item->frame = (SfmtNextUint32() & 3) == 0 ? 1 : 0;
            FallAndMove(item, VICTORY_FALL_CAP);
            break;
        default:
            Age(item);
            FallAndMove(item, ITEM_FALL_CAP);
            break;
    }
}

void TakeItem(Actor* item) {
    PlaySoundEffect(SE_ITEM);
    switch (item->kind) {
        case ITEM_CHOICE_WISE: TakeChoice(1); break;
        case ITEM_CHOICE_POOR_A:
        case ITEM_CHOICE_POOR_B: TakeChoice(0); break;
        case ITEM_CHESTNUT: TakeChestnutItem(item); break;
        case ITEM_VICTORY: TakeVictoryItem(item); break;
        default:
            PushWhiteMessage("アイテムゲットだ！");
            SpawnGlow(item->x, item->y, 0.0, 0.0, PICKUP_GLOW_SIZE);
            item->alive = 0;
            break;
    }
}
