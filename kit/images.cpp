// The kit's image room: the fixed table of image handles, loading pictures (BMP, PNG, JPEG by
// content) into a keyed and an opaque texture, cut parts, drawable images, and every image draw
// (plain, mirrored, rotated, stretched, part).
#include <SDL_image.h>

#include <cmath>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int MAX_IMAGES = 4096;
constexpr int MAX_IMAGE_SIDE = 8192;
// JPEG blurs flat colours by a few steps and rings at edges; a key-coloured area still decodes
// within this many steps per channel, while the game's own colours stay far from the key.
constexpr int JPEG_KEY_TOLERANCE = 8;

// One handle. A loaded or drawable image owns its textures; a cut part points at its owner and
// keeps only its own rectangle of the owner's pixels.
struct ImageSlot {
    int owner;
    SDL_Texture* keyed;   // key colour transparent (trans 1)
    SDL_Texture* opaque;  // every pixel drawn (trans 0)
    bool drawable;        // can be selected as the draw target
    SDL_Rect source;
};

ImageSlot images[MAX_IMAGES];
int imageCount = 0;  // handles are handed out in order and live until the kit ends

bool keySet = false;
uint8_t keyRed = 0;
uint8_t keyGreen = 0;
uint8_t keyBlue = 0;

const ImageSlot* FindImage(int image) {
    if (!kitSystem.started || image < 0 || image >= imageCount) return nullptr;
    return &images[image];
}

int AddImage(const ImageSlot& slot) {
    if (imageCount >= MAX_IMAGES) return -1;
    images[imageCount] = slot;
    return imageCount++;
}

bool IsKeyColour(uint32_t pixel, int tolerance) {
    const int dr = static_cast<int>((pixel >> 16) & 0xFF) - keyRed;
    const int dg = static_cast<int>((pixel >> 8) & 0xFF) - keyGreen;
    const int db = static_cast<int>(pixel & 0xFF) - keyBlue;
    return std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance;
}

// Rewrites the alpha of an ARGB8888 surface: all opaque, or key-coloured pixels transparent.
void SetAlpha(SDL_Surface* surface, bool keyed, int tolerance) {
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if (!keyed) {
                row[x] |= 0xFF000000u;
            } else if (keySet && IsKeyColour(row[x], tolerance)) {
                row[x] &= 0x00FFFFFFu;
            }
        }
    }
    SDL_UnlockSurface(surface);
}

SDL_Texture* MakeTexture(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(kitSystem.renderer, surface);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// Copies `source` (in the image's own coordinates) of the image to `dest` with the current
// blend state; the common end of every image draw.
int Draw(int image, int trans, SDL_Rect source, const SDL_Rect& dest, double degrees,
         SDL_RendererFlip flip) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const ImageSlot& owner = images[slot->owner];
    SDL_Texture* texture = trans != 0 ? owner.keyed : owner.opaque;
    if (texture == KitTargetTexture(kitSystem.drawTarget)) return -1;  // not onto itself
    if (dest.w <= 0 || dest.h <= 0 || source.w <= 0 || source.h <= 0) return 0;
    source.x += slot->source.x;
    source.y += slot->source.y;
    SDL_BlendMode mode;
    uint8_t alpha;
    KitBlendFor(trans != 0, &mode, &alpha);
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    int result;
    if (degrees == 0.0 && flip == SDL_FLIP_NONE) {
        result = SDL_RenderCopy(kitSystem.renderer, texture, &source, &dest);
    } else {
        result =
            SDL_RenderCopyEx(kitSystem.renderer, texture, &source, &dest, degrees, nullptr, flip);
    }
    return result == 0 ? 0 : -1;
}

SDL_Rect WholeOf(const ImageSlot& slot) {
    return SDL_Rect{0, 0, slot.source.w, slot.source.h};
}

}  // namespace

void KitImagesStart() {
    imageCount = 0;
    keySet = false;
}

void KitImagesEnd() {
    for (int i = 0; i < imageCount; ++i) {
        ImageSlot& slot = images[i];
        if (slot.owner != i) continue;
        if (slot.keyed != nullptr) SDL_DestroyTexture(slot.keyed);
        if (slot.opaque != nullptr && slot.opaque != slot.keyed) SDL_DestroyTexture(slot.opaque);
    }
    for (int i = 0; i < imageCount; ++i) images[i] = ImageSlot{};
    imageCount = 0;
}

SDL_Texture* KitDrawableTexture(int image) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr || slot->owner != image || !slot->drawable) return nullptr;
    return slot->opaque;
}

int SetKeyColor(int red, int green, int blue) {
    keySet = true;
    keyRed = static_cast<uint8_t>(red);
    keyGreen = static_cast<uint8_t>(green);
    keyBlue = static_cast<uint8_t>(blue);
    return 0;
}

int ReadGraphFile(const char* path, int /*unused*/) {
    if (!kitSystem.started || path == nullptr || imageCount >= MAX_IMAGES) return -1;
    char resolved[1024];
    ResolveGamePath(path, resolved, sizeof resolved);
    SDL_RWops* file = SDL_RWFromFile(resolved, "rb");
    if (file == nullptr) return -1;
    const bool jpeg = IMG_isJPG(file) != 0;
    SDL_Surface* loaded = IMG_Load_RW(file, 1);
    if (loaded == nullptr) return -1;
    SDL_Surface* keyed = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (keyed == nullptr) return -1;
    if (keyed->w > MAX_IMAGE_SIDE || keyed->h > MAX_IMAGE_SIDE) {
        SDL_FreeSurface(keyed);
        return -1;
    }
    SDL_Surface* opaque = SDL_DuplicateSurface(keyed);
    if (opaque == nullptr) {
        SDL_FreeSurface(keyed);
        return -1;
    }
    SetAlpha(keyed, true, jpeg ? JPEG_KEY_TOLERANCE : 0);
    SetAlpha(opaque, false, 0);
    ImageSlot slot{};
    slot.owner = imageCount;
    slot.keyed = MakeTexture(keyed);
    slot.opaque = MakeTexture(opaque);
    slot.source = SDL_Rect{0, 0, keyed->w, keyed->h};
    SDL_FreeSurface(keyed);
    SDL_FreeSurface(opaque);
    if (slot.keyed == nullptr || slot.opaque == nullptr) {
        if (slot.keyed != nullptr) SDL_DestroyTexture(slot.keyed);
        if (slot.opaque != nullptr) SDL_DestroyTexture(slot.opaque);
        return -1;
    }
    return AddImage(slot);
}

int MakeDrawableGraph(int width, int height, int /*trans*/) {
    if (!kitSystem.started || imageCount >= MAX_IMAGES) return -1;
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) return -1;
    SDL_Texture* texture = SDL_CreateTexture(kitSystem.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture == nullptr) return -1;
    // A new drawable starts black, like a cleared target.
    SDL_SetRenderTarget(kitSystem.renderer, texture);
    SDL_SetRenderDrawColor(kitSystem.renderer, 0, 0, 0, 255);
    SDL_RenderClear(kitSystem.renderer);
    SDL_SetRenderTarget(kitSystem.renderer, KitTargetTexture(kitSystem.drawTarget));
    ImageSlot slot{};
    slot.owner = imageCount;
    slot.keyed = texture;
    slot.opaque = texture;
    slot.drawable = KitDrawableCreateFlag();
    slot.source = SDL_Rect{0, 0, width, height};
    const int handle = AddImage(slot);
    if (handle < 0) SDL_DestroyTexture(texture);
    return handle;
}

int CutGraphPart(int x, int y, int width, int height, int image) {
    const ImageSlot* parent = FindImage(image);
    if (parent == nullptr) return -1;
    // Clipped to the parent: a cut reaching past the edge keeps what lies inside.
    const SDL_Rect wanted{x, y, width, height};
    const SDL_Rect whole = WholeOf(*parent);
    SDL_Rect inside;
    if (width <= 0 || height <= 0 || !SDL_IntersectRect(&wanted, &whole, &inside)) return -1;
    ImageSlot slot{};
    slot.owner = parent->owner;
    slot.source =
        SDL_Rect{parent->source.x + inside.x, parent->source.y + inside.y, inside.w, inside.h};
    return AddImage(slot);
}

int GetGraphSize(int image, int* width, int* height) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    if (width != nullptr) *width = slot->source.w;
    if (height != nullptr) *height = slot->source.h;
    return 0;
}

int PutGraph(int x, int y, int image, int trans) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect dest{x, y, slot->source.w, slot->source.h};
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, SDL_FLIP_NONE);
}

int PutGraphMirrored(int x, int y, int image, int trans) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect dest{x, y, slot->source.w, slot->source.h};
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, SDL_FLIP_HORIZONTAL);
}

int PutGraphRotated(int centreX, int centreY, double scale, double angle, int image, int trans,
                    int mirror) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    if (!(scale > 0.0 && scale <= 64.0) || !std::isfinite(angle)) return 0;
    const int w = static_cast<int>(std::lround(slot->source.w * scale));
    const int h = static_cast<int>(std::lround(slot->source.h * scale));
    const SDL_Rect dest{centreX - w / 2, centreY - h / 2, w, h};
    // SDL turns clockwise by degrees on the y-down screen, the same sense as the game's radians.
    const double degrees = std::fmod(angle, 2.0 * M_PI) * 180.0 / M_PI;
    return Draw(image, trans, WholeOf(*slot), dest, degrees,
                mirror != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

int PutGraphStretched(int x1, int y1, int x2, int y2, int image, int trans) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect dest{x1, y1, x2 - x1, y2 - y1};
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, SDL_FLIP_NONE);
}

int PutGraphPart(int destX, int destY, int srcX, int srcY, int width, int height, int image,
                 int trans, int mirror) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect wanted{srcX, srcY, width, height};
    const SDL_Rect whole = WholeOf(*slot);
    SDL_Rect inside;
    if (width <= 0 || height <= 0 || !SDL_IntersectRect(&wanted, &whole, &inside)) return 0;
    // What the clip cut from the left lands on the right when mirrored.
    const int shiftX = mirror != 0 ? (srcX + width) - (inside.x + inside.w) : inside.x - srcX;
    const SDL_Rect dest{destX + shiftX, destY + (inside.y - srcY), inside.w, inside.h};
    return Draw(image, trans, inside, dest, 0.0, mirror != 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}
