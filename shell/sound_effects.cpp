// Sound effects by slot: the list file names one sound file per kept line, in slot order.
// A missing list, a missing file or a failed load only leaves its effect silent.
#include "shell/sound_effects.h"

#include <cstdio>
#include <cstring>

#include "kit/kit.h"

int soundEffects[SOUND_EFFECT_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1};
char soundEffectPaths[SOUND_EFFECT_SLOTS][SOUND_PATH_SIZE];

namespace {

constexpr const char* SOUND_LIST_FILE = "snds\\0sndcfg.txt";
constexpr int LINE_BUFFER_SIZE = 1024;

// The list is a text file written on any system: a CR before the line end (or at the end of
// the file) is not part of the name.
void DropLineEnd(char* line) {
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
}

}  // namespace

void LoadSoundEffects() {
    for (int& handle : soundEffects) handle = -1;

    char listPath[SOUND_PATH_SIZE];
    FILE* list = fopen(ResolveGamePath(SOUND_LIST_FILE, listPath, sizeof listPath), "rb");
    if (!list) return;

    memset(soundEffectPaths, 0, sizeof soundEffectPaths);
    char line[LINE_BUFFER_SIZE];
    int slot = 0;
    while (fgets(line, sizeof line, list)) {
        if (slot >= SOUND_EFFECT_SLOTS) break;
        if (line[0] == '#' || line[0] == '\0' || line[0] == '\n' || line[0] == '\r') continue;
        DropLineEnd(line);
        // A name too long for the path buffer is cut at its end; such a file won't be found.
        int length = snprintf(soundEffectPaths[slot], SOUND_PATH_SIZE, "snds\\%s", line);
        if (length >= SOUND_PATH_SIZE) soundEffectPaths[slot][SOUND_PATH_SIZE - 1] = '\0';
        soundEffects[slot] = ReadSoundFile(soundEffectPaths[slot], 3, -1);
        slot++;
    }
    fclose(list);
}

void PlaySoundEffect(int slot) {
    if (slot < 0 || slot >= SOUND_EFFECT_SLOTS) return;
    if (soundEffects[slot] != -1) StartSound(soundEffects[slot], PLAY_BACKGROUND, 1);
}
