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
// The stage is cleared: the clear pose, the clear event, and the three banner lines in yellow.
void ClearStage(const char* edge, const char* middle);

// The per-frame update of the player's character and of the sword hovering above it.
constexpr int HIT_FRAMES = 50;  // frames frozen in PLAYER_HIT before the death burst

constexpr double GRAVITY = 0.7;
constexpr double JUMP_SPEED = -6.0;
constexpr double JUMP_HOLD_BOOST = 0.6;  // taken from vy while X is held just after a jump
constexpr int JUMP_HOLD_FRAMES = 6;      // airborne frames that get the boost
constexpr double WALK_SPEED = 3.0;
constexpr double FLY_WALK_SPEED = 5.5;
constexpr double FLY_BASE_VY = -0.71;
constexpr double FLY_STEER_SPEED = 5.0;
constexpr double MAX_FALL_SPEED = 14.0;
constexpr double MAX_RISE_SPEED = 15.0;
constexpr double WALK_DECAY = 1.0 / 3.0;
constexpr double STOP_SPEED = 0.1;
constexpr double WIND_SPEED = 5.0;

// The player's images within SPRITES_PLAYER (plus 20 once the sword has awakened).
constexpr int PLAYER_FRAME_STAND = 0;
constexpr int PLAYER_FRAME_AIR = 3;
constexpr int PLAYER_FRAME_WINDUP = 4;
constexpr int PLAYER_FRAME_STRIKE = 5;
constexpr int PLAYER_FRAME_HIT = 7;
constexpr int PLAYER_AWAKENED_FRAMES = 20;

constexpr int WALK_CYCLE = 12;  // animCounter wraps here; walkFrames is indexed by it / 3
extern const int walkFrames[4];

// One step of a clear-pose script: the image, how many frames it shows, and the step after it
// (ANIM_STEP_ON the next, ANIM_STEP_BACK the previous, any other value that index).
struct AnimStep {
    int frame;
    int ticks;
    int next;
};
constexpr int ANIM_STEP_ON = -2;
constexpr int ANIM_STEP_BACK = -3;

constexpr int POSE_PLAIN = 0;
constexpr int POSE_FLOURISH = 1;
constexpr int POSE_BOSS = 100;

extern const AnimStep poseAnimPlain[10];
extern const AnimStep poseAnimFlourish[30];
extern const AnimStep poseAnimBoss[10];

void UpdatePlayer();

// The three branches of UpdatePlayer that run while the player is out of the player's hands.
void UpdateHitPlayer();
void UpdateDeadPlayer();
void UpdateClearPose();
