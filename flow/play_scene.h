// One frame of play: the nine event timers and what they do, the freezes they impose, the
// screen-shake decay, the world's update in its fixed order, the stage-clear test and the
// ageing of the message log.
#pragma once

constexpr int LIFEBAR_TICK_FRAMES = 3;     // one pip per side every 3 counts of the fill
constexpr int SIGN_CLOSE_AFTER = 15;       // the open box can be dismissed from count 16
constexpr int SIGN_CLOSE_FRAMES = 11;      // the close timer stops at count 12
constexpr int RETRY_X_AFTER = 70;          // X retries from the retry timer's count 71
constexpr int CLEAR_X_AFTER = 100;         // X held goes on from the clear timer's count 101
constexpr int WHITE_FADE_FRAMES = 50;      // the white fade stops at count 51
constexpr int BOSS_DEATH_SHAKE_FROM = 20;  // the boss death shakes from count 21
constexpr int BOSS_DEATH_SHAKE_FLOOR = 20;
constexpr int BOSS_DEATH_BURST_COUNT = 80;  // the burst's harm
constexpr int BOSS_DEATH_END_COUNT = 155;   // the victory item falls
constexpr int AWAKEN_FLASH_FRAMES = 30;
constexpr int VICTORY_ITEM_COLUMN = 16;
constexpr int VICTORY_ITEM_ROW = 3;

void UpdatePlayScene();
