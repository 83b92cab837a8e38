// Sound effects by slot: the list file names one sound file per kept line, in slot order.
// A missing list, a missing file or a failed load only leaves its effect silent; so do a name
// that would reach outside snds/, and a list or an effect file that is no regular file (or an
// effect file over its size limit), each with a line saying why; of a list over 64 KiB only the
// start is read, after a line saying so.
#include "shell/sound_effects.h"

#include <cstdio>
#include <cstring>

#include "kit/data_files.h"
#include "kit/kit.h"
#include "shell/frame_loop.h"

int soundEffects[SOUND_EFFECT_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1};
char soundEffectPaths[SOUND_EFFECT_SLOTS][SOUND_PATH_SIZE];

namespace {

constexpr const char* SOUND_LIST_FILE = "snds\\0sndcfg.txt";
constexpr int LINE_BUFFER_SIZE = 1024;
constexpr size_t SHOWN_SIZE = ShownNameSize(SOUND_PATH_SIZE);

// The list, read at once; of a longer list only this much is read.
char listText[KIT_CONFIG_FILE_LIMIT];

// The list is a text file written on any system: a CR before the line end (or at the end of
// the file) is not part of the name.
void DropLineEnd(char* line) {
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
}

}  // namespace

const char* SoundNameRefusal(const char* name) {
    // Either separator, since the name becomes a game path whose backslashes turn to slashes.
    for (const char* part = name; *part != '\0';) {
        const size_t length = std::strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.') return "has a \"..\" part";
        part += length;
        if (*part != '\0') ++part;
    }
    return nullptr;
}

void LoadSoundEffects() {
    char listPath[SOUND_PATH_SIZE];
    ResolveGamePath(SOUND_LIST_FILE, listPath, sizeof listPath);
    char reason[256];
    const int64_t size =
        KitReadDataFile(listPath, listText, sizeof listText, reason, sizeof reason);
    char shown[SHOWN_SIZE];
    ShownName(listPath, shown, sizeof shown);
    if (size < 0) {
        // A missing list only leaves every effect silent; a refused one says why.
        if (!KitDataFileMissing()) {
            fprintf(stderr, "%s: cannot read %s: %s; every sound effect is silent\n", GAME_NAME,
                    shown, reason);
        }
    } else if (reason[0] != '\0') {
        fprintf(stderr, "%s: %s: %s\n", GAME_NAME, shown, reason);
    }
    LoadSoundEffectList(listPath, listText, size < 0 ? 0 : static_cast<size_t>(size));
}

void LoadSoundEffectList(const char* listPath, const char* text, size_t size) {
    for (int& handle : soundEffects) handle = -1;
    memset(soundEffectPaths, 0, sizeof soundEffectPaths);
    char line[LINE_BUFFER_SIZE];
    size_t position = 0;
    int slot = 0;
    char shownList[SHOWN_SIZE];
    ShownName(listPath, shownList, sizeof shownList);
    char shown[SHOWN_SIZE];
    while (KitNextDataLine(text, size, &position, line, sizeof line)) {
        if (slot >= SOUND_EFFECT_SLOTS) break;
        if (QuitRequested()) break;  // the game is ending: the rest stays silent
        if (line[0] == '#' || line[0] == '\0' || line[0] == '\n' || line[0] == '\r') continue;
        DropLineEnd(line);
        // A name too long for the path buffer is cut at its end; such a file won't be found.
        int length = snprintf(soundEffectPaths[slot], SOUND_PATH_SIZE, "snds\\%s", line);
        if (length >= SOUND_PATH_SIZE) soundEffectPaths[slot][SOUND_PATH_SIZE - 1] = '\0';
        // The name as it will be used, cut or not, must stay inside snds/.
        const char* name = soundEffectPaths[slot] + std::strlen("snds\\");
        const char* refusal = SoundNameRefusal(name);
        if (refusal != nullptr) {
            fprintf(stderr, "%s: %s: slot %d is silent: \"%s\" %s\n", GAME_NAME, shownList, slot,
                    ShownName(name, shown, sizeof shown), refusal);
        } else {
            soundEffects[slot] = ReadSoundFile(soundEffectPaths[slot], 3, -1);
            // A missing file stays quiet as ever; one refused unread (a folder, a FIFO, a link to
            // a device, one over the size limit) says why.
            if (soundEffects[slot] == -1 && KitDataFileFailure()[0] != '\0' &&
                !KitDataFileMissing()) {
                char path[SOUND_PATH_SIZE];
                ResolveGamePath(soundEffectPaths[slot], path, sizeof path);
                fprintf(stderr, "%s: %s: slot %d is silent: cannot load %s: %s\n", GAME_NAME,
                        shownList, slot, ShownName(path, shown, sizeof shown),
                        KitDataFileFailure());
            }
        }
        slot++;
    }
}

void PlaySoundEffect(int slot) {
    if (slot < 0 || slot >= SOUND_EFFECT_SLOTS) return;
    if (soundEffects[slot] != -1) StartSound(soundEffects[slot], PLAY_BACKGROUND, 1);
}
