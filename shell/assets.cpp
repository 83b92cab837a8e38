// Every picture and music track the game uses, loaded once at start-up; the sprite sheet cut
// into its fifteen sets; and the two music operations that keep at most one track playing.
#include "shell/assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "actors/effects.h"
#include "actors/player.h"
#include "flow/game_state.h"
#include "kit/data_files.h"
#include "kit/kit.h"
#include "shell/frame_loop.h"
#include "shell/sound_effects.h"

// clang-format off
const SpriteSet spriteSheetTable[SPRITE_SET_COUNT + 1] = {
    // count   x0   y0  perRow    w    h
    {     40,   0,   0,     20,  16,  16},  // SPRITES_PLAYER (20 to 39: the awakened look)
    {      8,   0,  32,      4,  16,  16},  // SPRITES_SPARE_A
    {     20,   0,  64,     20,  16,  16},  // SPRITES_TILES
    {     20,   0,  80,     20,  16,  16},  // SPRITES_OBJECTS
    {      6,   0,  96,     10,  32,  32},  // SPRITES_PUFF
    {      8, 192,  96,      8,  16,  16},  // SPRITES_DEBRIS
    {      2,   0, 600,      2, 128, 128},  // SPRITES_TRAP_CANNON
    {      4, 160, 192,      4,  32,  32},  // SPRITES_BULLET
    {      4,   0, 128,      4,  32,  32},  // SPRITES_FUSE
    {     16,   0,  32,     20,  16,  16},  // SPRITES_SWORD
    {     20,   0, 448,     10,  32,  32},  // SPRITES_SWORD_AWAKENED
    {      2, 160, 160,      2,  32,  32},  // SPRITES_SPARE_B
    {      2,   0, 320,      2, 128, 128},  // SPRITES_BIG_CANNON
    {      4,   0, 512,      4,  64,  64},  // SPRITES_BOSS
    {      4,   0, 288,      4,  16,  16},  // SPRITES_LIFE_PIP
    {      0,   0,   0,      0,   0,   0},  // end of the table
};
// clang-format on

const char* const backgroundFiles[BACKGROUND_COUNT] = {
    "dats\\moriback.png",
    "dats\\mori_cave.png",
    "dats\\mori_red.png",
};

const char* const screenImageFiles[SCREEN_IMAGE_COUNT] = {
    "dats\\gameyod.bmp",
    "dats\\gameover.bmp",
    "dats\\gameclea.bmp",
};

const char* const musicFiles[MUSIC_TRACK_COUNT] = {
    "snds\\BGM_qz_cyber01.mp3",     // MUSIC_DEATH
    "snds\\BGM_qz_4_field03.mp3",   // MUSIC_STAGE
    "snds\\BGM_pokutanet.mp3",      // MUSIC_HELP
    "snds\\BGM_qz_neorock07.mp3",   // MUSIC_BOSS
    "snds\\BGM_qz_acoustic05.mp3",  // MUSIC_ENDING
};

int backgroundHandles[BACKGROUND_COUNT] = {-1, -1, -1};
int helpImage = -1;
int screenImages[SCREEN_IMAGE_COUNT] = {-1, -1, -1};
int endingImage = -1;
int spriteSheetImage = -1;
int spriteHandles[SPRITE_SET_COUNT][SPRITES_PER_SET];
int musicHandles[MUSIC_TRACK_COUNT] = {-1, -1, -1, -1, -1};

namespace {

constexpr const char* HELP_IMAGE_FILE = "dats\\title.bmp";
constexpr const char* ENDING_IMAGE_FILE = "dats\\bmpresipi.bmp";
constexpr const char* GLOW_IMAGE_FILE = "dats\\bmpaa.png";
constexpr const char* SPRITE_SHEET_FILE = "dats\\bmp.bmp";

constexpr int KEY_RED = 71;
constexpr int KEY_GREEN = 108;
constexpr int KEY_BLUE = 108;
constexpr int SOUND_VOICES = 3;
constexpr int PATH_SIZE = 4096;
constexpr size_t SHOWN_PATH_SIZE = ShownNameSize(PATH_SIZE);
constexpr size_t MESSAGE_SIZE = SHOWN_PATH_SIZE + 512;

// A file the game cannot do without failed to load: name it and say why, on standard error
// and in a message box, before the program ends.
void ReportLoadFailure(const char* gamePath, const char* kind) {
    char path[PATH_SIZE];
    ResolveGamePath(gamePath, path, sizeof path);
    char reason[256];
    FILE* file = nullptr;
    if (KitDataFileFailure()[0] != '\0') {
        // The kit refused the file before decoding it, and says why.
        std::snprintf(reason, sizeof reason, "%s", KitDataFileFailure());
    } else if ((file = std::fopen(path, "rb")) == nullptr) {
        std::snprintf(reason, sizeof reason, "%s", std::strerror(errno));
    } else {
        std::fclose(file);
        std::snprintf(reason, sizeof reason, "not a %s this game can read", kind);
    }
    char shown[SHOWN_PATH_SIZE];
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "cannot load %s: %s",
                  ShownName(path, shown, sizeof shown), reason);
    ShowErrorMessage(GAME_NAME, message);
}

// A load fails quietly when the player asked to quit: it may have been cut short for it, and
// the loading stops there either way.
bool LoadPicture(const char* gamePath, int* handle) {
    *handle = QuitRequested() ? -1 : ReadGraphFile(gamePath, 0);
    if (*handle != -1) return true;
    if (!QuitRequested()) ReportLoadFailure(gamePath, "picture");
    return false;
}

bool LoadMusic(const char* gamePath, int* handle) {
    *handle = QuitRequested() ? -1 : ReadSoundFile(gamePath, SOUND_VOICES, -1);
    if (*handle != -1) return true;
    if (!QuitRequested()) ReportLoadFailure(gamePath, "sound file");
    return false;
}

// Images per row of the sheet; a set that gives none lies in rows of 256.
int PerRow(const SpriteSet& set) {
    return set.perRow <= 0 ? 256 : set.perRow;
}

// A sheet too small for some sets is still cut as ever (a part past its edge comes out clipped,
// or not at all), but whoever made the sheet is told, in one line, which sets fall short and
// what size they need.
void WarnIfSheetTooSmall() {
    int width = 0;
    int height = 0;
    GetGraphSize(spriteSheetImage, &width, &height);
    char sets[128] = "";
    size_t used = 0;
    int shortSets = 0;
    int neededWidth = 0;
    int neededHeight = 0;
    for (int s = 0; s < SPRITE_SET_COUNT && spriteSheetTable[s].count != 0; ++s) {
        const SpriteSet& set = spriteSheetTable[s];
        const int perRow = PerRow(set);
        const int columns = set.count < perRow ? set.count : perRow;
        const int rows = (set.count + perRow - 1) / perRow;
        const int setWidth = set.x0 + columns * set.w;
        const int setHeight = set.y0 + rows * set.h;
        if (setWidth <= width && setHeight <= height) continue;
        neededWidth = setWidth > neededWidth ? setWidth : neededWidth;
        neededHeight = setHeight > neededHeight ? setHeight : neededHeight;
        used += std::snprintf(sets + used, sizeof sets - used, "%s%d", used > 0 ? ", " : "", s);
        shortSets += 1;
    }
    if (shortSets == 0) return;
    char path[PATH_SIZE];
    ResolveGamePath(SPRITE_SHEET_FILE, path, sizeof path);
    char shown[SHOWN_PATH_SIZE];
    std::fprintf(stderr, "%s: %s: sprite %s %s %s %dx%d pixels, the sheet is %dx%d\n", GAME_NAME,
                 ShownName(path, shown, sizeof shown), shortSets == 1 ? "set" : "sets", sets,
                 shortSets == 1 ? "needs" : "need", neededWidth, neededHeight, width, height);
}

void CutSpriteSheet() {
    WarnIfSheetTooSmall();
    for (int s = 0; s < SPRITE_SET_COUNT && spriteSheetTable[s].count != 0; ++s) {
        const SpriteSet& set = spriteSheetTable[s];
        const int perRow = PerRow(set);
        for (int m = 0; m < set.count; ++m) {
            spriteHandles[s][m] =
                CutGraphPart(set.x0 + (m % perRow) * set.w, set.y0 + (m / perRow) * set.h, set.w,
                             set.h, spriteSheetImage);
        }
    }
}

}  // namespace

int SpriteImage(int set, int index) {
    if (set < 0 || set >= SPRITE_SET_COUNT) return -1;
    if (index < 0 || index >= spriteSheetTable[set].count) return -1;
    return spriteHandles[set][index];
}

int LoadAssets() {
    SetKeyColor(KEY_RED, KEY_GREEN, KEY_BLUE);
    for (int i = 0; i < BACKGROUND_COUNT; ++i) {
        if (!LoadPicture(backgroundFiles[i], &backgroundHandles[i])) return 0;
    }
    if (!LoadPicture(HELP_IMAGE_FILE, &helpImage)) return 0;
    for (int i = 0; i < SCREEN_IMAGE_COUNT; ++i) {
        if (!LoadPicture(screenImageFiles[i], &screenImages[i])) return 0;
    }
    if (!LoadPicture(ENDING_IMAGE_FILE, &endingImage)) return 0;
    if (QuitRequested() || LoadGlowImage() == 0) {
        if (!QuitRequested()) ReportLoadFailure(GLOW_IMAGE_FILE, "picture");
        return 0;
    }
    for (auto& set : spriteHandles) {
        for (int& handle : set) handle = -1;
    }
    if (!LoadPicture(SPRITE_SHEET_FILE, &spriteSheetImage)) return 0;
    CutSpriteSheet();
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (!LoadMusic(musicFiles[i], &musicHandles[i])) return 0;
    }
    LoadSoundEffects();
    if (QuitRequested()) return 0;
    ResetPlayerAndSword();
    gameState.sceneTimer = 0;
    gameState.scene = SCENE_SPLASH;
    return 1;
}

void StopAllMusic() {
    for (int handle : musicHandles) {
        if (IsSoundPlaying(handle)) HaltSound(handle);
    }
}

void SwitchMusic(int track) {
    for (int i = 0; i < MUSIC_TRACK_COUNT; ++i) {
        if (i == track) {
            if (!IsSoundPlaying(musicHandles[i])) StartSound(musicHandles[i], PLAY_LOOP, 1);
        } else if (IsSoundPlaying(musicHandles[i])) {
            HaltSound(musicHandles[i]);
        }
    }
}
