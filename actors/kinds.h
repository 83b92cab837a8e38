// The kind codes of stage objects (hostiles and items), the sword's awakened kind and the
// boss's starting hit points: the codes by which behaviour is chosen.
#pragma once

constexpr int HOSTILE_SITTER = 0;
constexpr int HOSTILE_HOPPER = 1;
constexpr int HOSTILE_HOPPER_CARRIER = 2;
constexpr int HOSTILE_CHARGER = 3;
constexpr int HOSTILE_TRAP_CANNON = 4;
constexpr int HOSTILE_BULLET = 5;
constexpr int HOSTILE_RING_BOMB = 6;
constexpr int HOSTILE_LINE_BOMB = 7;
constexpr int HOSTILE_HOPPER_BOMB = 8;
constexpr int HOSTILE_RUNNER = 9;
constexpr int HOSTILE_BOUNCER_VERTICAL = 10;
constexpr int HOSTILE_BOUNCER_HORIZONTAL = 11;
constexpr int HOSTILE_BOUNCER_DIAGONAL = 12;
constexpr int HOSTILE_BIG_CANNON = 13;
constexpr int HOSTILE_THROWN = 14;
constexpr int HOSTILE_NEEDLE = 15;
constexpr int HOSTILE_ORBITER = 16;
constexpr int HOSTILE_DROP_BOMB = 17;
constexpr int HOSTILE_KIND_COUNT = 18;

constexpr int ITEM_CHOICE_POOR_A = 0;
constexpr int ITEM_CHOICE_WISE = 1;
constexpr int ITEM_CHOICE_POOR_B = 2;
constexpr int ITEM_PLAIN = 3;
constexpr int ITEM_CHESTNUT = 4;
constexpr int ITEM_EXHIBIT_COW = 5;
constexpr int ITEM_EXHIBIT_TUNA = 6;
constexpr int ITEM_EXHIBIT_COMB = 7;
constexpr int ITEM_EXHIBIT_PORTRAIT = 8;
constexpr int ITEM_VICTORY = 9;
constexpr int ITEM_KIND_COUNT = 10;

constexpr int SWORD_PLAIN = 0;
constexpr int SWORD_AWAKENED = 1;

constexpr int BOSS_HP = 30;
