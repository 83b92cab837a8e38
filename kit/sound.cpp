// The kit's sound room: opening the mixer (falling back to SDL's silent dummy driver when there
// is no usable sound device), the fixed table of sound handles, each a whole decoded file with
// its own group of mixer channels ("voices") taken in turn, and starting, halting and asking
// after them.
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"

namespace {

constexpr int MAX_SOUNDS = 128;
constexpr int MAX_CHANNELS = 384;
constexpr int MAX_VOICES = 16;
constexpr int MIX_RATE = 44100;
constexpr int MIX_BUFFER_SAMPLES = 1024;

struct SoundSlot {
    Mix_Chunk* chunk;  // null for a silent handle (no mixer)
    int firstChannel;
    int voices;
    int nextVoice;
    int starts;
};

SoundSlot sounds[MAX_SOUNDS];
int soundCount = 0;
int channelsUsed = 0;
bool mixerOpen = false;

bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(MIX_RATE, MIX_DEFAULT_FORMAT, 2, MIX_BUFFER_SAMPLES) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The real device when there is one; otherwise SDL's dummy driver, which plays in silence but
// keeps time, so the game runs the same without a sound card.
bool OpenMixerOrDummy() {
    if (OpenMixer()) return true;
    KitReport("no usable sound device, playing silently", SDL_GetError());
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    char saved[64] = "";
    if (previous != nullptr) SDL_strlcpy(saved, previous, sizeof saved);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool opened = OpenMixer();
    if (previous != nullptr) {
        setenv("SDL_AUDIODRIVER", saved, 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    if (!opened) KitReport("cannot start even the silent sound driver", SDL_GetError());
    return opened;
}

// Without any mixer a sound is only checked to be a sound file of a kind we play: WAVE, Ogg,
// or MP3 (an ID3 tag or an MPEG frame header).
bool LooksLikeSoundFile(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return false;
    uint8_t head[12] = {};
    const size_t got = SDL_RWread(file, head, 1, sizeof head);
    SDL_RWclose(file);
    if (got < 4) return false;
    if (got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        return true;
    }
    return std::memcmp(head, "OggS", 4) == 0 || std::memcmp(head, "ID3", 3) == 0 ||
           (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

SoundSlot* FindSound(int sound) {
    if (!kitSystem.started || sound < 0 || sound >= soundCount) return nullptr;
    return &sounds[sound];
}

}  // namespace

void KitSoundStart() {
    soundCount = 0;
    channelsUsed = 0;
    mixerOpen = OpenMixerOrDummy();
    if (!mixerOpen) return;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_AllocateChannels(MAX_CHANNELS);
}

void KitSoundEnd() {
    if (mixerOpen) Mix_HaltChannel(-1);
    for (int i = 0; i < soundCount; ++i) {
        if (sounds[i].chunk != nullptr) Mix_FreeChunk(sounds[i].chunk);
        sounds[i] = SoundSlot{};
    }
    soundCount = 0;
    channelsUsed = 0;
    if (mixerOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerOpen = false;
    }
}

int ReadSoundFile(const char* path, int voices, int /*unused*/) {
    if (!kitSystem.started || path == nullptr || soundCount >= MAX_SOUNDS) return -1;
    if (voices < 1) voices = 1;
    if (voices > MAX_VOICES) voices = MAX_VOICES;
    if (channelsUsed + voices > MAX_CHANNELS) return -1;
    char resolved[1024];
    ResolveGamePath(path, resolved, sizeof resolved);
    Mix_Chunk* chunk = nullptr;
    if (mixerOpen) {
        SDL_RWops* file = SDL_RWFromFile(resolved, "rb");
        if (file == nullptr) return -1;
        chunk = Mix_LoadWAV_RW(file, 1);  // WAVE, Ogg Vorbis and MP3, told apart by content
        if (chunk == nullptr) return -1;
    } else if (!LooksLikeSoundFile(resolved)) {
        return -1;
    }
    sounds[soundCount] = SoundSlot{chunk, channelsUsed, voices, 0, 0};
    channelsUsed += voices;
    return soundCount++;
}

int StartSound(int sound, int playType, int /*fromStart*/) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    ++slot->starts;
    if (slot->chunk == nullptr) return 0;
    // Each start takes the next voice in turn, so a start beyond the last voice restarts the
    // one started longest ago.
    const int channel = slot->firstChannel + slot->nextVoice;
    slot->nextVoice = (slot->nextVoice + 1) % slot->voices;
    const int loops = playType == PLAY_LOOP ? -1 : 0;
    return Mix_PlayChannel(channel, slot->chunk, loops) == channel ? 0 : -1;
}

int HaltSound(int sound) {
    SoundSlot* slot = FindSound(sound);
    if (slot == nullptr) return -1;
    if (slot->chunk == nullptr) return 0;
    for (int v = 0; v < slot->voices; ++v) Mix_HaltChannel(slot->firstChannel + v);
    return 0;
}

int KitSeamVoicesPlaying(int sound) {
    const SoundSlot* slot = FindSound(sound);
    if (slot == nullptr || slot->chunk == nullptr) return 0;
    int playing = 0;
    for (int v = 0; v < slot->voices; ++v) {
        if (Mix_Playing(slot->firstChannel + v) != 0) ++playing;
    }
    return playing;
}

int IsSoundPlaying(int sound) {
    return KitSeamVoicesPlaying(sound) > 0 ? 1 : 0;
}

int KitSeamStartCount(int sound) {
    const SoundSlot* slot = FindSound(sound);
    return slot == nullptr ? 0 : slot->starts;
}
