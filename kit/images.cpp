// The kit's image room: the fixed table of image handles, loading pictures (BMP, PNG, JPEG, each
// decoded as the format its header names, at the sides it gives) into a keyed and an opaque
// texture, cut parts, drawable images, and every image draw (plain, mirrored, rotated,
// stretched, part). On the software renderer the kit turns and flips pictures itself into a
// scratch texture kept for the kit's life: SDL would build and free temporary surfaces on every
// such draw. Turned additive draws, and every draw at full strength that comes down to copying
// opaque pixels, it writes straight into the target's pixels (kit/blit.cpp). There it also keeps
// one texture for each way a picture is blitted, as SDL allocates whenever a texture's way
// changes.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/blit.h"
#include "kit/data_files.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int MAX_IMAGES = 4096;
constexpr int MAX_IMAGE_SIDE = 8192;
// JPEG blurs flat colours by a few steps and rings at edges; a key-coloured area still decodes
// within this many steps per channel, while the game's own colours stay far from the key.
constexpr int JPEG_KEY_TOLERANCE = 8;
// The largest turned or flipped draw (its bounding box inside the draw target) the kit samples
// itself; a bigger one goes through SDL.
constexpr int SCRATCH_SIDE = 512;
constexpr int MAX_TURNED_SIDE = 2048;  // the scaled picture's sides the kit samples itself
// The ways a texture is blitted on the software renderer: no blending, blended, blended and
// faded, added, added and faded. SDL re-makes a texture's blit set-up, allocating as it does,
// whenever the way changes.
constexpr int BLIT_WAYS = 5;

// One handle. A loaded or drawable image owns its textures; a cut part points at its owner and
// keeps only its own rectangle of the owner's pixels.
struct ImageSlot {
    int owner;
    SDL_Texture* keyed;   // key colour transparent (trans 1)
    SDL_Texture* opaque;  // every pixel drawn (trans 0)
    bool drawable;        // can be selected as the draw target
    SDL_Rect source;
    SDL_Surface* pixels;  // a loaded picture's ARGB pixels, key colour transparent
    bool partialAlpha;    // some of `pixels` are neither transparent nor opaque
    // On the software renderer, the texture drawn each way ([1] keyed, [0] opaque): the first
    // way drawn takes the image's own texture, another way gets a copy, made once.
    SDL_Texture* byWay[2][BLIT_WAYS];
};

ImageSlot images[MAX_IMAGES];
int imageCount = 0;  // handles are handed out in order and live until the kit ends
int64_t picturePixels = 0;  // of every picture loaded, against KIT_PICTURES_PIXEL_LIMIT
int nextSideLimit = KIT_PICTURE_SIDE_LIMIT;  // for the next picture loaded only

// One scratch texture for additive draws, one for blended and one for faded ones, so that
// SDL's blit set-up for each stays valid from draw to draw.
bool softwareRenderer = false;
SDL_Texture* scratchAdd = nullptr;
SDL_Texture* scratchBlend = nullptr;
SDL_Texture* scratchFaded = nullptr;
bool directAdd = true;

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

bool HasPartialAlpha(const SDL_Surface* surface) {
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t a = row[x] >> 24;
            if (a != 0 && a != 0xFF) return true;
        }
    }
    return false;
}

SDL_Texture* MakeTexture(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(kitSystem.renderer, surface);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// An ARGB pixel's colour times its alpha and p / 255, made opaque: what an additive blend of
// the pixel with alpha modulation p adds (a transparent pixel adds nothing).
uint32_t Weighed(uint32_t pixel, uint8_t p) {
    const uint32_t a = (pixel >> 24) * p / 255;
    const uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
    const uint32_t b = (pixel & 0xFF) * a / 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Narrows [*from, *to) to the steps x where start + step x x may lie in [0, limit), with two
// steps to spare on each side (the walk itself checks every pixel). `inverse` is 1 / step and
// `limitAsDouble` the limit: their rounding, and cutting the bounds towards zero, stay well
// inside the spare steps.
inline void Narrow(int64_t start, int64_t step, double inverse, uint64_t limit,
                   double limitAsDouble, int* from, int* to) {
    if (step == 0) {
        if (static_cast<uint64_t>(start) >= limit) *to = *from;
        return;
    }
    const double a = -static_cast<double>(start) * inverse;
    const double b = (limitAsDouble - static_cast<double>(start)) * inverse;
    const double low = std::min(a, b) - 2.0;
    const double high = std::max(a, b) + 2.0;
    // Compared as doubles first: a nearly level walk's bounds lie far beyond an int.
    if (low > *from) *from = low >= *to ? *to : static_cast<int>(low);
    if (high < *to) *to = high <= *from ? *from : static_cast<int>(high);
}

// How a turned draw walks the target: the box it may cover inside the target and, for each row
// of the box, where the walk enters the scaled picture. Pixel i of the scaled picture answers
// for [i + 1/2, i + 3/2) of the turned walk, which picks the same pixels as SDL's own turn but
// for a few along the edges; the hair more settles the ties of quarter turns the same way
// every time.
struct TurnWalk {
    int left, top, w, h;  // the box, in target pixels
    double c, s, centreX, centreY;
    int64_t du, dv;             // one step right, in the scaled picture (32.32 fixed point)
    double inverseU, inverseV;  // 1 / du and 1 / dv
    uint64_t limitU, limitV;    // the scaled picture's sides
    double limitUAsDouble, limitVAsDouble;
};

constexpr double ONE = 4294967296.0;
constexpr double SAMPLE_SHIFT = 0.5 - 1.0 / (1 << 24);

// False when the turned `dest` misses the target.
bool StartWalk(const SDL_Rect& dest, double radians, int targetW, int targetH, TurnWalk* walk) {
    walk->c = std::cos(radians);
    walk->s = std::sin(radians);
    walk->centreX = dest.x + dest.w / 2.0;
    walk->centreY = dest.y + dest.h / 2.0;
    const double halfW = (std::abs(dest.w * walk->c) + std::abs(dest.h * walk->s)) / 2.0;
    const double halfH = (std::abs(dest.w * walk->s) + std::abs(dest.h * walk->c)) / 2.0;
    walk->left = std::max(0, static_cast<int>(std::floor(walk->centreX - halfW)));
    walk->top = std::max(0, static_cast<int>(std::floor(walk->centreY - halfH)));
    const int right = std::min(targetW, static_cast<int>(std::ceil(walk->centreX + halfW)));
    const int bottom = std::min(targetH, static_cast<int>(std::ceil(walk->centreY + halfH)));
    walk->w = right - walk->left;
    walk->h = bottom - walk->top;
    walk->du = std::llround(walk->c * ONE);
    walk->dv = std::llround(-walk->s * ONE);
    walk->inverseU = walk->du != 0 ? 1.0 / static_cast<double>(walk->du) : 0.0;
    walk->inverseV = walk->dv != 0 ? 1.0 / static_cast<double>(walk->dv) : 0.0;
    walk->limitU = static_cast<uint64_t>(dest.w) << 32;
    walk->limitV = static_cast<uint64_t>(dest.h) << 32;
    walk->limitUAsDouble = static_cast<double>(dest.w) * ONE;
    walk->limitVAsDouble = static_cast<double>(dest.h) * ONE;
    return walk->w > 0 && walk->h > 0;
}

// Row y's target pixel centres taken back through the turn into the scaled picture: where the
// row's first pixel lands.
void StartRow(const TurnWalk& walk, const SDL_Rect& dest, int y, int64_t* u, int64_t* v) {
    const double dx = walk.left + 0.5 - walk.centreX;
    const double dy = walk.top + y + 0.5 - walk.centreY;
    *u = static_cast<int64_t>((dx * walk.c + dy * walk.s + dest.w / 2.0 - SAMPLE_SHIFT) * ONE);
    *v = static_cast<int64_t>((dy * walk.c - dx * walk.s + dest.h / 2.0 - SAMPLE_SHIFT) * ONE);
}

// The steps [*from, *to) of a row starting at (u, v) that may land inside (steps to spare).
void NarrowRow(const TurnWalk& walk, int64_t u, int64_t v, int* from, int* to) {
    *from = 0;
    *to = walk.w;
    Narrow(u, walk.du, walk.inverseU, walk.limitU, walk.limitUAsDouble, from, to);
    Narrow(v, walk.dv, walk.inverseV, walk.limitV, walk.limitVAsDouble, from, to);
}

bool Inside(const TurnWalk& walk, int64_t u, int64_t v) {
    return static_cast<uint64_t>(u) < walk.limitU && static_cast<uint64_t>(v) < walk.limitV;
}

// Which source column and row each pixel of the scaled (and mirrored) picture shows, as offsets
// from `source`'s corner: scaling picks source pixel (i + 1/2) x source / dest, as SDL's nearest
// stretch does.
void ScaleIndices(const SDL_Rect& source, const SDL_Rect& dest, bool mirror, int* columns,
                  int* rows) {
    const int64_t stepX = (static_cast<int64_t>(source.w) << 16) / dest.w;
    const int64_t stepY = (static_cast<int64_t>(source.h) << 16) / dest.h;
    for (int i = 0; i < dest.w; ++i) {
        const int k = mirror ? dest.w - 1 - i : i;
        columns[i] = static_cast<int>((k * stepX + stepX / 2) >> 16);
    }
    for (int i = 0; i < dest.h; ++i) rows[i] = static_cast<int>((i * stepY + stepY / 2) >> 16);
}

int columnOf[MAX_TURNED_SIDE];
int rowIndexOf[MAX_TURNED_SIDE];
const uint32_t* rowOf[MAX_TURNED_SIDE];

// The largest scaled picture whose weighed copy the kit keeps: a picture of 128 pixels a side
// at 1.44 times its size and below, drawn hundreds of times a frame, is added from its copy.
constexpr int WEIGHED_SIDE = 192;
constexpr int WEIGHED_COPIES = 8;

// A part of a picture scaled (and mirrored) as an additive draw with p adds it: each colour
// weighed by the pixel's alpha and p, alpha bits clear; or, for a plain copy, its pixels as they
// are (made opaque unless keyed). Copies are kept by picture, part, key, way, p, size and
// mirroring: the glows of one burst fade and shrink alike and share them, and so do the needles
// of one kind.
struct WeighedCopy {
    int owner = -1;
    SDL_Rect source{};
    bool keyed = false;
    bool add = false;
    uint8_t p = 0;
    int w = 0;
    int h = 0;
    bool mirror = false;
    uint32_t pixels[WEIGHED_SIDE * WEIGHED_SIDE];
};

WeighedCopy weighedCopies[WEIGHED_COPIES];
int nextWeighedCopy = 0;

void ForgetWeighedCopies() {
    for (WeighedCopy& copy : weighedCopies) copy.owner = -1;
    nextWeighedCopy = 0;
}

// The weighed copy of `source` of images[owner] scaled to `dest`, made now unless kept; null
// when the scaled picture is too big to keep.
const uint32_t* WeighedPicture(int owner, const SDL_Rect& source, const SDL_Rect& dest, bool mirror,
                               bool keyed, bool add, uint8_t p) {
    if (dest.w > WEIGHED_SIDE || dest.h > WEIGHED_SIDE) return nullptr;
    for (const WeighedCopy& copy : weighedCopies) {
        if (copy.owner == owner && copy.keyed == keyed && copy.add == add && copy.p == p &&
            copy.w == dest.w && copy.h == dest.h && copy.mirror == mirror &&
            SDL_RectEquals(&copy.source, &source)) {
            return copy.pixels;
        }
    }
    WeighedCopy& copy = weighedCopies[nextWeighedCopy];
    nextWeighedCopy = (nextWeighedCopy + 1) % WEIGHED_COPIES;
    const SDL_Surface* picture = images[owner].pixels;
    const uint32_t opaque = keyed ? 0u : 0xFF000000u;
    ScaleIndices(source, dest, mirror, columnOf, rowIndexOf);
    for (int y = 0; y < dest.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
                              static_cast<const uint8_t*>(picture->pixels) +
                              static_cast<size_t>(source.y + rowIndexOf[y]) * picture->pitch) +
                          source.x;
        uint32_t* to = copy.pixels + y * dest.w;
        if (add) {
            for (int x = 0; x < dest.w; ++x)
                to[x] = Weighed(row[columnOf[x]] | opaque, p) & 0x00FFFFFFu;
        } else {
            for (int x = 0; x < dest.w; ++x) to[x] = row[columnOf[x]] | opaque;
        }
    }
    copy.owner = owner;
    copy.source = source;
    copy.keyed = keyed;
    copy.add = add;
    copy.p = p;
    copy.w = dest.w;
    copy.h = dest.h;
    copy.mirror = mirror;
    return copy.pixels;
}

// Adds the walked picture into the target's pixels the kit holds, or copies its opaque pixels
// over them (a draw at full strength of a picture without partial alpha): in place of SDL's
// general blit of a scratch texture, which would weigh every pixel. False when this draw is
// left to the scratch texture.
bool OwnTurned(int owner, bool keyed, bool add, const SDL_Rect& source, const SDL_Rect& dest,
               bool mirror, const TurnWalk& walk, uint8_t p, int* result) {
    const uint32_t* weighed = WeighedPicture(owner, source, dest, mirror, keyed, add, p);
    if (weighed == nullptr) return false;
    int targetW = 0;
    int targetH = 0;
    uint32_t* pixels = KitOwnRows(walk.top, walk.top + walk.h, &targetW, &targetH);
    if (pixels == nullptr) return false;
    // Each row's steps that may land inside (the walk tests every step itself), as the scratch
    // way samples them.
    for (int y = 0; y < walk.h; ++y) {
        int64_t u = 0;
        int64_t v = 0;
        int from = 0;
        int to = walk.w;
        StartRow(walk, dest, y, &u, &v);
        NarrowRow(walk, u, v, &from, &to);
        if (to <= from) continue;
        uint32_t* row = pixels + static_cast<size_t>(walk.top + y) * targetW + walk.left + from;
        const KitWalk along{weighed, dest.w,  u + walk.du * from, v + walk.dv * from,
                            walk.du, walk.dv, walk.limitU,        walk.limitV};
        if (add) {
            KitAddWalk(along, row, to - from);
        } else {
            KitCopyWalk(along, row, to - from);
        }
    }
    *result = 0;
    return true;
}

// Draws `source` (in the owner's pixels) scaled to `dest`, turned by `radians` clockwise about
// the centre of `dest` and flipped left-right first when `mirror`, by sampling the picture into
// the scratch texture (nearest pixel) and copying that with the current blend state, or for an
// additive draw or a plain copy at full strength by adding or copying the same samples into the
// target. Pixels outside the turned picture stay transparent. False when this draw is left to
// SDL.
bool DrawTurned(int ownerIndex, bool keyed, const SDL_Rect& source, const SDL_Rect& dest,
                double radians, bool mirror, int* result) {
    const ImageSlot& owner = images[ownerIndex];
    if (!softwareRenderer || owner.pixels == nullptr) return false;
    int targetW = 0;
    int targetH = 0;
    uint32_t targetFormat = 0;
    SDL_Texture* target = KitTargetTexture(kitSystem.drawTarget);
    if (SDL_QueryTexture(target, &targetFormat, nullptr, &targetW, &targetH) != 0) return false;
    TurnWalk walk;
    if (!StartWalk(dest, radians, targetW, targetH, &walk)) {
        *result = 0;
        return true;
    }
    const int w = walk.w;
    const int h = walk.h;
    if (w > SCRATCH_SIDE || h > SCRATCH_SIDE) return false;
    if (dest.w > MAX_TURNED_SIDE || dest.h > MAX_TURNED_SIDE) return false;

    SDL_BlendMode mode;
    uint8_t alpha;
    KitBlendFor(true, &mode, &alpha);  // blended even when opaque: the corners must stay out
    // Additive draws are weighted here, so SDL's blit adds without weighing each pixel again:
    // the same dst + src x p / 255 either way.
    const bool weigh = mode == SDL_BLENDMODE_ADD && alpha != 255;
    // Unweighed, a pixel of partial alpha would be weighed by SDL's blit, in SDL's own rounding.
    if (mode == SDL_BLENDMODE_ADD && directAdd && targetFormat == SDL_PIXELFORMAT_ARGB8888 &&
        (weigh || !keyed || !owner.partialAlpha) &&
        OwnTurned(ownerIndex, keyed, true, source, dest, mirror, walk, alpha, result)) {
        return true;
    }
    // At full strength a picture of opaque and transparent pixels only is a plain copy.
    if (mode == SDL_BLENDMODE_BLEND && alpha == 255 && KitOwnCopies() &&
        (!keyed || !owner.partialAlpha) &&
        OwnTurned(ownerIndex, keyed, false, source, dest, mirror, walk, alpha, result)) {
        return true;
    }
    SDL_Texture* scratch = mode == SDL_BLENDMODE_ADD ? scratchAdd
                           : alpha == 255            ? scratchBlend
                                                     : scratchFaded;
    const SDL_Rect area{0, 0, w, h};
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scratch, &area, &out, &pitch) != 0) return false;
    const SDL_Surface* picture = owner.pixels;
    const uint32_t opaque = keyed ? 0u : 0xFF000000u;
    ScaleIndices(source, dest, mirror, columnOf, rowIndexOf);
    for (int i = 0; i < dest.w; ++i) columnOf[i] += source.x;
    for (int i = 0; i < dest.h; ++i) {
        rowOf[i] = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) +
                                                     static_cast<size_t>(source.y + rowIndexOf[i]) *
                                                         picture->pitch);
    }
    // Only the box of pixels that change the target is copied: transparent pixels, and black
    // ones of an additive draw, leave it as it is.
    const uint32_t telling = mode == SDL_BLENDMODE_ADD ? 0x00FFFFFFu : 0xFF000000u;
    int usedLeft = w;
    int usedRight = 0;
    int usedTop = h;
    int usedBottom = 0;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) +
                                                static_cast<size_t>(y) * pitch);
        int64_t u = 0;
        int64_t v = 0;
        int from = 0;
        int to = w;
        StartRow(walk, dest, y, &u, &v);
        NarrowRow(walk, u, v, &from, &to);
        int first = w;
        int last = -1;
        for (int x = 0; x < from; ++x) row[x] = 0;
        u += walk.du * from;
        v += walk.dv * from;
        for (int x = from; x < to; ++x, u += walk.du, v += walk.dv) {
            if (!Inside(walk, u, v)) {
                row[x] = 0;
                continue;
            }
            uint32_t pixel = rowOf[v >> 32][columnOf[u >> 32]] | opaque;
            if (weigh) pixel = Weighed(pixel, alpha);
            if ((pixel >> 24) == 0) pixel = 0;
            row[x] = pixel;
            if ((pixel & telling) != 0) {
                if (first == w) first = x;
                last = x;
            }
        }
        for (int x = to > from ? to : from; x < w; ++x) row[x] = 0;
        if (last >= 0) {
            usedLeft = std::min(usedLeft, first);
            usedRight = std::max(usedRight, last + 1);
            if (usedTop == h) usedTop = y;
            usedBottom = y + 1;
        }
    }
    SDL_UnlockTexture(scratch);
    if (usedRight <= usedLeft) {
        *result = 0;
        return true;
    }
    SDL_SetTextureAlphaMod(scratch, weigh ? 255 : alpha);
    KitOwnRowsBack();
    const SDL_Rect used{usedLeft, usedTop, usedRight - usedLeft, usedBottom - usedTop};
    const SDL_Rect to{walk.left + usedLeft, walk.top + usedTop, used.w, used.h};
    *result = SDL_RenderCopy(kitSystem.renderer, scratch, &used, &to) == 0 ? 0 : -1;
    return true;
}

int BlitWay(SDL_BlendMode mode, uint8_t alpha) {
    const int faded = alpha != 255 ? 1 : 0;
    switch (mode) {
        case SDL_BLENDMODE_BLEND: return 1 + faded;
        case SDL_BLENDMODE_ADD: return 3 + faded;
        default: return 0;
    }
}

// A copy of a loaded picture's texture (keyed or opaque), or null when there are no pixels to
// copy (drawable images).
SDL_Texture* CopyTexture(const ImageSlot& owner, bool keyed) {
    if (owner.pixels == nullptr) return nullptr;
    if (keyed) return MakeTexture(owner.pixels);
    SDL_Surface* opaque = SDL_DuplicateSurface(owner.pixels);
    if (opaque == nullptr) return nullptr;
    SetAlpha(opaque, false, 0);
    SDL_Texture* texture = MakeTexture(opaque);
    SDL_FreeSurface(opaque);
    return texture;
}

// The owner's texture for drawing this way on the software renderer.
SDL_Texture* TextureForWay(ImageSlot& owner, bool keyed, int way) {
    SDL_Texture* own = keyed ? owner.keyed : owner.opaque;
    SDL_Texture** ways = owner.byWay[keyed ? 1 : 0];
    if (ways[way] != nullptr) return ways[way];
    bool ownTaken = false;
    for (int w = 0; w < BLIT_WAYS; ++w) ownTaken = ownTaken || ways[w] == own;
    SDL_Texture* texture = ownTaken ? CopyTexture(owner, keyed) : own;
    if (texture == nullptr) return own;  // drawn all the same, set up anew on each change
    ways[way] = texture;
    return texture;
}

// SDL's software renderer stretches a picture that reaches past the target's edge through a
// temporary surface, made and freed on every such draw; the kit's own sampler needs none.
bool StretchedOverEdge(const SDL_Rect& source, const SDL_Rect& dest) {
    if (!softwareRenderer || (dest.w == source.w && dest.h == source.h)) return false;
    int w = 0;
    int h = 0;
    SDL_Texture* target = KitTargetTexture(kitSystem.drawTarget);
    if (SDL_QueryTexture(target, nullptr, nullptr, &w, &h) != 0) return false;
    return dest.x < 0 || dest.y < 0 || dest.x + dest.w > w || dest.y + dest.h > h;
}

// Copies `source` (in the image's own coordinates) of the image to `dest` with the current
// blend state, turned by `radians` and flipped left-right when `mirror`; the common end of
// every image draw.
int Draw(int image, int trans, SDL_Rect source, const SDL_Rect& dest, double radians, bool mirror) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    ImageSlot& owner = images[slot->owner];
    SDL_Texture* texture = trans != 0 ? owner.keyed : owner.opaque;
    if (texture == KitTargetTexture(kitSystem.drawTarget)) return -1;  // not onto itself
    if (dest.w <= 0 || dest.h <= 0 || source.w <= 0 || source.h <= 0) return 0;
    source.x += slot->source.x;
    source.y += slot->source.y;
    const bool turned = radians != 0.0 || mirror;
    SDL_BlendMode mode;
    uint8_t alpha;
    KitBlendFor(trans != 0, &mode, &alpha);
    // Unturned at its own size and full strength, SDL's blit copies the opaque pixels and skips
    // the transparent ones: the kit copies them itself, unless some pixels are of partial alpha.
    // Mirrored, the turned walk below would pick column w - 1 - i for pixel i: the same copy
    // read leftwards.
    const bool plainCopy =
        mode == SDL_BLENDMODE_NONE ||
        (mode == SDL_BLENDMODE_BLEND && alpha == 255 && (trans == 0 || !owner.partialAlpha));
    const bool straight =
        radians == 0.0 && (!mirror || (source.w <= SCRATCH_SIDE && source.h <= SCRATCH_SIDE));
    if (softwareRenderer && straight && plainCopy && owner.pixels != nullptr && KitOwnCopies() &&
        dest.w == source.w && dest.h == source.h &&
        KitOwnCopy(owner.pixels, source, dest.x, dest.y, mirror, trans != 0)) {
        return 0;
    }
    int result = 0;
    if ((turned || StretchedOverEdge(source, dest)) &&
        DrawTurned(slot->owner, trans != 0, source, dest, radians, mirror, &result)) {
        return result;
    }
    KitOwnRowsBack();
    if (softwareRenderer) texture = TextureForWay(owner, trans != 0, BlitWay(mode, alpha));
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    if (!turned) {
        result = SDL_RenderCopy(kitSystem.renderer, texture, &source, &dest);
    } else {
        result =
            SDL_RenderCopyEx(kitSystem.renderer, texture, &source, &dest, radians * 180.0 / M_PI,
                             nullptr, mirror ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
    return result == 0 ? 0 : -1;
}

SDL_Texture* MakeScratch(SDL_BlendMode mode) {
    SDL_Texture* texture =
        SDL_CreateTexture(kitSystem.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          SCRATCH_SIDE, SCRATCH_SIDE);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, mode);
    return texture;
}

SDL_Rect WholeOf(const ImageSlot& slot) {
    return SDL_Rect{0, 0, slot.source.w, slot.source.h};
}

}  // namespace

void KitImagesStart() {
    imageCount = 0;
    picturePixels = 0;
    nextSideLimit = KIT_PICTURE_SIDE_LIMIT;
    keySet = false;
    directAdd = true;
    ForgetWeighedCopies();
    SDL_RendererInfo info{};
    softwareRenderer = SDL_GetRendererInfo(kitSystem.renderer, &info) == 0 &&
                       info.name != nullptr && std::strcmp(info.name, "software") == 0;
    if (softwareRenderer) {
        scratchAdd = MakeScratch(SDL_BLENDMODE_ADD);
        scratchBlend = MakeScratch(SDL_BLENDMODE_BLEND);
        scratchFaded = MakeScratch(SDL_BLENDMODE_BLEND);
        if (scratchAdd == nullptr || scratchBlend == nullptr || scratchFaded == nullptr) {
            softwareRenderer = false;
        }
    }
    KitOwnStart(softwareRenderer);
}

void KitImagesEnd() {
    for (int i = 0; i < imageCount; ++i) {
        ImageSlot& slot = images[i];
        if (slot.owner != i) continue;
        if (slot.keyed != nullptr) SDL_DestroyTexture(slot.keyed);
        if (slot.opaque != nullptr && slot.opaque != slot.keyed) SDL_DestroyTexture(slot.opaque);
        for (auto& ways : slot.byWay) {
            for (SDL_Texture* copy : ways) {
                if (copy != nullptr && copy != slot.keyed && copy != slot.opaque) {
                    SDL_DestroyTexture(copy);
                }
            }
        }
        if (slot.pixels != nullptr) SDL_FreeSurface(slot.pixels);
    }
    if (scratchAdd != nullptr) SDL_DestroyTexture(scratchAdd);
    if (scratchBlend != nullptr) SDL_DestroyTexture(scratchBlend);
    if (scratchFaded != nullptr) SDL_DestroyTexture(scratchFaded);
    scratchAdd = nullptr;
    scratchBlend = nullptr;
    scratchFaded = nullptr;
    softwareRenderer = false;
    KitOwnStart(false);
    ForgetWeighedCopies();
    for (int i = 0; i < imageCount; ++i) images[i] = ImageSlot{};
    imageCount = 0;
}

void KitSetDirectAdd(bool direct) {
    directAdd = direct;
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

int SetNextGraphSideLimit(int side) {
    nextSideLimit = std::clamp(side, 1, KIT_PICTURE_SIDE_LIMIT);
    return 0;
}

int ReadGraphFile(const char* path, int /*unused*/) {
    KitSetDataFileFailure("");
    const int sideLimit = nextSideLimit;
    nextSideLimit = KIT_PICTURE_SIDE_LIMIT;
    if (!kitSystem.started || path == nullptr || imageCount >= MAX_IMAGES) return -1;
    char resolved[1024];
    ResolveGamePath(path, resolved, sizeof resolved);
    char reason[256];
    // Read once: the check and the decoder see these bytes and no others.
    KitDataBytes file;
    if (!KitLoadDataFile(resolved, KIT_PICTURE_FILE_LIMIT, &file, reason, sizeof reason)) {
        return -1;
    }
    // A header claiming a huge picture, or data far beyond what its pixels need, is refused
    // before the decoder allocates or works for it.
    KitPictureHeader header;
    const KitPictureLimits limits{sideLimit, KIT_PICTURE_PIXEL_LIMIT, KIT_JPEG_SCAN_LIMIT};
    bool fits = KitCheckPicture(file.bytes, file.size, limits, &header, reason, sizeof reason);
    const int64_t pixels = static_cast<int64_t>(header.width) * header.height;
    if (fits && picturePixels + pixels > KIT_PICTURES_PIXEL_LIMIT) {
        std::snprintf(reason, sizeof reason,
                      "picture header says %dx%d, over the %lld pixels left of %lld for all "
                      "pictures",
                      header.width, header.height,
                      static_cast<long long>(KIT_PICTURES_PIXEL_LIMIT - picturePixels),
                      static_cast<long long>(KIT_PICTURES_PIXEL_LIMIT));
        fits = false;
    }
    if (!fits) {
        KitSetDataFileFailure(reason);
        KitFreeDataBytes(&file);
        return -1;
    }
    if (kitSeam.pictureSides != nullptr) kitSeam.pictureSides(&header.width, &header.height);
    SDL_Surface* loaded = KitDecodePicture(file.bytes, file.size, header, reason, sizeof reason);
    KitFreeDataBytes(&file);
    if (loaded == nullptr) {
        KitSetDataFileFailure(reason);
        return -1;
    }
    // The sides the header gave are the ones its check let through.
    if (loaded->w != header.width || loaded->h != header.height) {
        std::snprintf(reason, sizeof reason, "picture header says %dx%d, its pixels are %dx%d",
                      header.width, header.height, loaded->w, loaded->h);
        KitSetDataFileFailure(reason);
        SDL_FreeSurface(loaded);
        return -1;
    }
    SDL_Surface* keyed = loaded;
    SDL_Surface* opaque = SDL_DuplicateSurface(keyed);
    if (opaque == nullptr) {
        SDL_FreeSurface(keyed);
        return -1;
    }
    SetAlpha(keyed, true, header.format == PICTURE_JPEG ? JPEG_KEY_TOLERANCE : 0);
    SetAlpha(opaque, false, 0);
    ImageSlot slot{};
    slot.owner = imageCount;
    slot.keyed = MakeTexture(keyed);
    slot.opaque = MakeTexture(opaque);
    slot.source = SDL_Rect{0, 0, keyed->w, keyed->h};
    SDL_FreeSurface(opaque);
    if (slot.keyed == nullptr || slot.opaque == nullptr) {
        if (slot.keyed != nullptr) SDL_DestroyTexture(slot.keyed);
        if (slot.opaque != nullptr) SDL_DestroyTexture(slot.opaque);
        SDL_FreeSurface(keyed);
        return -1;
    }
    // The software renderer's turned draws sample the picture from here.
    if (softwareRenderer) {
        slot.pixels = keyed;
        slot.partialAlpha = HasPartialAlpha(keyed);
    } else {
        SDL_FreeSurface(keyed);
    }
    const int handle = AddImage(slot);
    if (handle < 0) {
        SDL_DestroyTexture(slot.keyed);
        SDL_DestroyTexture(slot.opaque);
        if (slot.pixels != nullptr) SDL_FreeSurface(slot.pixels);
        return -1;
    }
    picturePixels += pixels;
    return handle;
}

int MakeDrawableGraph(int width, int height, int /*trans*/) {
    if (!kitSystem.started || imageCount >= MAX_IMAGES) return -1;
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) return -1;
    SDL_Texture* texture = SDL_CreateTexture(kitSystem.renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture == nullptr) return -1;
    // A new drawable starts black, like a cleared target.
    KitOwnRowsBack();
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
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, false);
}

int PutGraphMirrored(int x, int y, int image, int trans) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect dest{x, y, slot->source.w, slot->source.h};
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, true);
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
    return Draw(image, trans, WholeOf(*slot), dest, std::fmod(angle, 2.0 * M_PI), mirror != 0);
}

int PutGraphStretched(int x1, int y1, int x2, int y2, int image, int trans) {
    const ImageSlot* slot = FindImage(image);
    if (slot == nullptr) return -1;
    const SDL_Rect dest{x1, y1, x2 - x1, y2 - y1};
    return Draw(image, trans, WholeOf(*slot), dest, 0.0, false);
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
    return Draw(image, trans, inside, dest, 0.0, mirror != 0);
}
