// The nineteen sound effects, loaded by slot from the list file snds\0sndcfg.txt.
#pragma once

#include <cstddef>

constexpr int SE_ITEM = 0;
constexpr int SE_PLAYER_KILLED = 1;
constexpr int SE_BLAST = 2;
constexpr int SE_HIT = 3;
constexpr int SE_TRAP = 4;
constexpr int SE_JUMP = 5;
constexpr int SE_HEAD_BUMP = 6;
constexpr int SE_SWING = 7;
constexpr int SE_BLOCKS_BLOWN = 8;
constexpr int SE_VOLLEY = 9;
constexpr int SE_FUSE_TICK = 10;
constexpr int SE_SWORD_BLOCKED = 11;
constexpr int SE_RUMBLE = 12;
constexpr int SE_LIFEBAR_TICK = 13;
constexpr int SE_AWAKEN = 14;
constexpr int SE_PLAYER_HURT = 15;
constexpr int SE_BURST = 16;
constexpr int SE_WARNING = 17;
constexpr int SE_NEEDLES = 18;
constexpr int SOUND_EFFECT_SLOTS = 19;
constexpr int SOUND_PATH_SIZE = 1024;

extern int soundEffects[SOUND_EFFECT_SLOTS];
extern char soundEffectPaths[SOUND_EFFECT_SLOTS][SOUND_PATH_SIZE];

// Why a name of the list may not be loaded, or null when it stays inside snds/: a name with a
// ".." part between separators (either slash) would reach outside. A name starting with a
// separator does not: it comes after "snds\", as every name does.
const char* SoundNameRefusal(const char* name);
// Reads the list file and loads the effects it names (every slot silent when it is missing or
// refused).
void LoadSoundEffects();
// Loads the effects named by a list's text (size bytes), read from listPath (named in the lines
// about silent slots).
void LoadSoundEffectList(const char* listPath, const char* text, size_t size);
void PlaySoundEffect(int slot);
