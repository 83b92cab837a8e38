// Fuzzes picture decoding as the game does it: arbitrary bytes are checked against the kit's
// limits (sides, pixels, JPEG scans, PNG image data) and, when accepted, decoded in full from
// memory, whatever size they claim within those limits. Every refusal says why; a decoded
// picture is ARGB8888 of exactly the sides the check read. The time and memory a decoding may
// take are held by the fuzzer's per-input limits (scripts/test.sh).
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "kit/data_files.h"
#include "kit/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KitPictureLimits limits{KIT_PICTURE_SIDE_LIMIT, KIT_PICTURE_PIXEL_LIMIT,
                                  KIT_JPEG_SCAN_LIMIT};
    KitPictureHeader header{};
    char reason[256];
    if (!KitCheckPicture(data, size, limits, &header, reason, sizeof reason)) {
        if (reason[0] == '\0') std::abort();  // every refusal says why
        return 0;
    }
    SDL_Surface* picture = KitDecodePicture(data, size, header, reason, sizeof reason);
    if (picture == nullptr) return 0;
    const bool same = picture->w == header.width && picture->h == header.height &&
                      picture->format->format == SDL_PIXELFORMAT_ARGB8888;
    SDL_FreeSurface(picture);
    if (!same) std::abort();
    return 0;
}
