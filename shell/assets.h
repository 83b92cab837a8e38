// Pictures, the sprite sets cut from the sprite sheet, and the music tracks.
#pragma once

constexpr int SPRITES_PLAYER = 0;
constexpr int SPRITES_SPARE_A = 1;
constexpr int SPRITES_TILES = 2;
constexpr int SPRITES_OBJECTS = 3;
constexpr int SPRITES_PUFF = 4;
constexpr int SPRITES_DEBRIS = 5;
constexpr int SPRITES_TRAP_CANNON = 6;
constexpr int SPRITES_BULLET = 7;
constexpr int SPRITES_FUSE = 8;
constexpr int SPRITES_SWORD = 9;
constexpr int SPRITES_SWORD_AWAKENED = 10;
constexpr int SPRITES_SPARE_B = 11;
constexpr int SPRITES_BIG_CANNON = 12;
constexpr int SPRITES_BOSS = 13;
constexpr int SPRITES_LIFE_PIP = 14;
constexpr int SPRITE_SET_COUNT = 15;
constexpr int SPRITES_PER_SET = 64;

struct SpriteSet {
    int count;  // 0 ends the table
    int x0, y0;
    int perRow;  // 0 or less stands for 256
    int w, h;
};
extern const SpriteSet spriteSheetTable[SPRITE_SET_COUNT + 1];

constexpr int MUSIC_DEATH = 0;
constexpr int MUSIC_STAGE = 1;
constexpr int MUSIC_HELP = 2;
constexpr int MUSIC_BOSS = 3;
constexpr int MUSIC_ENDING = 4;
constexpr int MUSIC_TRACK_COUNT = 5;

constexpr int BACKGROUND_COUNT = 3;
constexpr int SCREEN_IMAGE_COUNT = 3;

extern const char* const backgroundFiles[BACKGROUND_COUNT];
extern const char* const screenImageFiles[SCREEN_IMAGE_COUNT];
extern const char* const musicFiles[MUSIC_TRACK_COUNT];

extern int backgroundHandles[BACKGROUND_COUNT];
extern int helpImage;
extern int screenImages[SCREEN_IMAGE_COUNT];
extern int endingImage;
extern int spriteSheetImage;
extern int spriteHandles[SPRITE_SET_COUNT][SPRITES_PER_SET];
// The handle of an image of a sprite set, or -1 when the set has no image of that index, so an
// index taken from a field never reaches past its set.
int SpriteImage(int set, int index);
extern int musicHandles[MUSIC_TRACK_COUNT];

int LoadAssets();  // 1 when everything loaded; 0 (after reporting the file) at the first failure
void StopAllMusic();
void SwitchMusic(int track);
