// The player: state and flight constants, and the small operations through which the rest of
// the game resets, asks about, hurts and kills the player and counts the chestnuts taken.
#pragma once

constexpr int PLAYER_NORMAL = 0;
constexpr int PLAYER_HIT = 1;
constexpr int PLAYER_DEAD = 2;

constexpr int FLY_NONE = 0;
constexpr int FLY_JUMPED = 1;
constexpr int FLY_FLYING = 255;

constexpr int PLAYER_START_HP = 10;
constexpr double PLAYER_RESET_X = 32.0;
constexpr double PLAYER_RESET_Y = 120.0;
constexpr int HURT_GRACE_FRAMES = 33;
constexpr int AWAKEN_CHESTNUT = 7;
constexpr int AWAKENED_VALUE = 100;
constexpr int AWAKENED_BACKGROUND = 2;  // the red background
constexpr int KILL_SHAKE = 44;
constexpr int DEATH_BLOW_DAMAGE = 25;

void ResetPlayerAndSword();
bool IsPlayerDown();  // PLAYER_HIT or PLAYER_DEAD
double GetPlayerX();
double GetPlayerY();
bool IsPlayerCleared();
int HurtPlayer(int n);  // 1 when the player must die (the caller then calls KillPlayer)
void KillPlayer();
void TakeChestnut();
