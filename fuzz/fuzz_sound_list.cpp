// Fuzzes the sound-effect list: arbitrary bytes are taken as the text of snds/0sndcfg.txt by the
// reader's own list loader, beside a few sound files of a fixed folder (a good one, a broken
// one, one whose name starts with a blank), on the headless kit; every slot must hold a
// terminated "snds\" path and a handle that is -1 or plays. Nothing is written to disk.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/sound_effects.h"

namespace {

// Sounds are freed only when the kit shuts down; restarting it now and then keeps the memory
// of a long run bounded.
constexpr int INPUTS_PER_KIT_START = 500;

char listPath[SOUND_PATH_SIZE];
int inputsSinceStart = 0;

void StartKit() {
    ChangeWindowMode(1);
    SetScreenMode(320, 240, 16, 60);
    if (InitMediaSystem() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // SDL would take Ctrl-C for itself, as a quit event no one reads here: libFuzzer's handler,
    // set after this, must have it so that an interrupted run ends.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    KitSeamEnable();
    KitSeamSetBaseDirectory(FUZZ_FIXTURE_DIR "/sound_list");
    ResolveGamePath("snds\\0sndcfg.txt", listPath, sizeof listPath);
    StartKit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (++inputsSinceStart > INPUTS_PER_KIT_START) {
        EndMediaSystem();
        StartKit();
        inputsSinceStart = 1;
    }
    LoadSoundEffectList(listPath, reinterpret_cast<const char*>(data), size);
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; ++slot) {
        const char* path = soundEffectPaths[slot];
        if (std::memchr(path, '\0', SOUND_PATH_SIZE) == nullptr) std::abort();
        if (soundEffects[slot] != -1 && std::strncmp(path, "snds\\", 5) != 0) std::abort();
        PlaySoundEffect(slot);
    }
    return 0;
}
