// Fuzzes the sound-effect list reader: arbitrary bytes become snds/0sndcfg.txt beside a few
// sound files (a good one, a broken one, one whose name starts with a blank), the real reader
// runs on the headless kit, and every slot must hold a terminated "snds\" path and a handle
// that is -1 or plays.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/sound_effects.h"

namespace {

// Sounds are freed only when the kit shuts down; restarting it now and then keeps the memory
// of a long run bounded.
constexpr int INPUTS_PER_KIT_START = 500;

std::string tempDir;
std::string listPath;
int inputsSinceStart = 0;

void RemoveTempDir() {
    EndMediaSystem();
    std::error_code ignored;
    std::filesystem::remove_all(tempDir, ignored);
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string TinyWave() {
    std::string s = "RIFF";
    PutLe(s, 36 + 64, 4);
    s += "WAVEfmt ";
    PutLe(s, 16, 4);
    PutLe(s, 1, 2);
    PutLe(s, 1, 2);
    PutLe(s, 22050, 4);
    PutLe(s, 44100, 4);
    PutLe(s, 2, 2);
    PutLe(s, 16, 2);
    s += "data";
    PutLe(s, 64, 4);
    s.append(64, '\0');
    return s;
}

void StartKit() {
    ChangeWindowMode(1);
    SetScreenMode(320, 240, 16, 60);
    if (InitMediaSystem() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pomurikone-fuzz-sounds-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    tempDir = pattern;
    std::string snds = tempDir + "/snds";
    mkdir(snds.c_str(), 0700);
    std::string wave = TinyWave();
    WriteBytes(snds + "/a.wav", wave.data(), wave.size());
    WriteBytes(snds + "/ blank.wav", wave.data(), wave.size());
    WriteBytes(snds + "/b.wav", "RIFF\x04\0\0\0WAVE", 12);
    WriteBytes(snds + "/c.mp3", "\xff\xfb\x90\x00 not really", 16);
    listPath = snds + "/0sndcfg.txt";
    KitSeamEnable();
    KitSeamSetBaseDirectory(tempDir.c_str());
    StartKit();
    std::atexit(RemoveTempDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (++inputsSinceStart > INPUTS_PER_KIT_START) {
        EndMediaSystem();
        StartKit();
        inputsSinceStart = 1;
    }
    WriteBytes(listPath, data, size);
    LoadSoundEffects();
    for (int slot = 0; slot < SOUND_EFFECT_SLOTS; ++slot) {
        const char* path = soundEffectPaths[slot];
        if (std::memchr(path, '\0', SOUND_PATH_SIZE) == nullptr) std::abort();
        if (soundEffects[slot] != -1 && std::strncmp(path, "snds\\", 5) != 0) std::abort();
        PlaySoundEffect(slot);
    }
    return 0;
}
