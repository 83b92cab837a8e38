// Fuzzes the sound check and decoding: arbitrary bytes in memory, as the kit holds a file it
// read, are checked as a sound file (the headers and bodies of WAVE, Ogg Vorbis and MP3) with a decoded-size limit, and a
// sound the check accepts is decoded into a buffer of exactly the size the check found. Every
// refusal must say why; an accepted size must be whole frames within the limit; the decoding
// must write within it (AddressSanitizer sees a byte past it) and say why when nothing came out.
// Whatever the bytes, what the game's own code allocates for them stays within the limit.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "kit/sound_decode.h"

namespace {

// Smaller than the game's, so that a run decodes many inputs a second; the arithmetic that
// holds the game's limit is the same.
constexpr int64_t DECODED_LIMIT = 4 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitSoundCheck check;
    char reason[256];
    const bool fits = KitCheckSound(data, size, DECODED_LIMIT, &check, reason, sizeof reason);
    if (!fits) {
        if (reason[0] == '\0') std::abort();
    } else {
        if (check.decodedBytes < 0 || check.decodedBytes > DECODED_LIMIT ||
            check.decodedBytes % KIT_SOUND_FRAME_BYTES != 0) {
            std::abort();
        }
        auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(check.decodedBytes)));
        int64_t written = -1;
        const KitSoundDecoding result =
            KitDecodeSound(data, size, check, out, &written, nullptr, nullptr, reason, sizeof reason);
        std::free(out);
        const bool within =
            written >= 0 && written <= check.decodedBytes && written % KIT_SOUND_FRAME_BYTES == 0;
        const bool said = result == KIT_SOUND_DECODED ? written > 0 : reason[0] != '\0';
        if (!within || !said || result == KIT_SOUND_STOPPED) std::abort();
    }
    return 0;
}
