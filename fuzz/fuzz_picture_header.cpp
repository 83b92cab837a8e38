// Fuzzes the picture header check: arbitrary bytes are read as a picture's header. An accepted
// header must give sides from 1 to the limit; when it gives a small picture, the bytes are
// decoded too, as the game decodes them (as the format the check found, and as no other), and
// a picture so decoded must have exactly the sides the header check read.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "kit/data_files.h"
#include "kit/picture_header.h"

namespace {

// Only pictures this small are decoded, so the run stays fast.
constexpr int64_t MAX_DECODED_PIXELS = 256 * 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = -1;
    int height = -1;
    char reason[256];
    const bool accepted = KitCheckPictureBytes(data, size, KIT_PICTURE_SIDE_LIMIT, &width, &height,
                                               reason, sizeof reason);
    if (!accepted) {
        if (reason[0] == '\0') std::abort();  // every refusal says why
        return 0;
    }
    if (width < 1 || height < 1 || width > KIT_PICTURE_SIDE_LIMIT ||
        height > KIT_PICTURE_SIDE_LIMIT) {
        std::abort();
    }
    if (static_cast<int64_t>(width) * height > MAX_DECODED_PIXELS) return 0;
    const KitPictureHeader header{KitPictureFormatOf(data, size), width, height};
    SDL_Surface* picture = KitDecodePicture(data, size, header, reason, sizeof reason);
    if (picture == nullptr) return 0;
    const bool same = picture->w == width && picture->h == height;
    SDL_FreeSurface(picture);
    if (!same) std::abort();
    return 0;
}
