// The cursed sword between swings: following the player with a bob, orbiting during the clear
// pose, the choice of its image from the player's swing, and the drawing of the player, the
// sword and its twenty fading after-images.
#pragma once

constexpr double SWORD_HOVER_HEIGHT = 12.0;   // above the player's position
constexpr double SWORD_AWAKENED_LIFT = 18.0;  // further up once awakened
constexpr int SWORD_BOB_STEPS = 13;           // a bob table's length; a full bob takes 26 frames
constexpr double SWORD_BOB_SCALE = 0.03;      // table value to pixels
constexpr double SWORD_FOLLOW_SPEED = 2.5;
constexpr double SWORD_FOLLOW_SLACK = 17.0;  // beyond it the follow speeds up
constexpr double SWORD_FOLLOW_GAIN = 0.3;
constexpr double SWORD_FOLLOW_MAX_SPEED = 9.0;
constexpr double SWORD_ORBIT_GAIN = 0.05;
constexpr double SWORD_ORBIT_MAX_ACCEL = 0.3;
constexpr double SWORD_ORBIT_MAX_SPEED = 6.0;

constexpr int SWORD_FRAME_REST = 5;           // plain sword at rest
constexpr int SWORD_FRAME_WINDUP = 6;         // plain sword winding up
constexpr int SWORD_AWAKENED_FRAME_REST = 0;  // drawn rotated by its spin
constexpr int SWORD_AWAKENED_FRAME_WINDUP = 2;
constexpr int SWORD_TRAIL_IMAGE_OFFSET = 10;  // an after-image of frame f shows image f + 10
constexpr int SWORD_TRAIL_MAX_ALPHA = 120;    // the newest after-image's blend

extern const int swordBobFollow[SWORD_BOB_STEPS];
extern const int swordBobOrbit[SWORD_BOB_STEPS];

void SwordFollow();
void SwordOrbit();
int ChooseSwordFrame();
void DrawSwordAndTrail();
void DrawPlayerAndSword();
