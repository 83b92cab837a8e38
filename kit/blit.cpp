// The kit's own drawing room on the software renderer. SDL's blitter tests each pixel's alpha
// and goes through its general blend for it; the draws whose result is a plain copy (opaque
// pixels, keyed ones at full strength) or a saturating add the kit writes itself, into a copy of
// the draw target's rows: read from the target when first drawn on, written back before SDL next
// draws on the target, reads it or selects another. A frame's own draws then cost one read and
// one write of the rows they touch, not one per draw.
#include "kit/blit.h"

#include <algorithm>
#include <climits>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KIT_WIDE_LOOPS 1  // AVX2 versions of the hottest loops, chosen at run time
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/kit_internal.h"

namespace {

constexpr int OWN_WIDTH = 640;
constexpr int OWN_HEIGHT = 480;

bool softwareTargets = false;
bool ownCopies = true;
bool ownCopiesAlways = false;
bool wideLoops = false;  // the processor has AVX2 and the tests have not turned them off

uint32_t ownPixels[OWN_WIDTH * OWN_HEIGHT];
SDL_Texture* ownTexture = nullptr;  // the target whose rows are held
int ownWidth = 0;
int ownHeight = 0;
bool ownUsable = false;  // ownTexture is a target the kit can hold
bool rowHeld[OWN_HEIGHT];
bool rowChanged[OWN_HEIGHT];
bool anyHeld = false;
// The held target was cleared and SDL has not drawn on it since: rows not held yet are black,
// and need no reading.
bool targetBlack = false;

// Makes the current draw target the one held; false when the kit cannot hold it.
bool HoldTarget() {
    if (!softwareTargets) return false;
    SDL_Texture* target = KitTargetTexture(kitSystem.drawTarget);
    if (target == nullptr) return false;
    if (target != ownTexture) {
        KitOwnRowsBack();
        uint32_t format = 0;
        int w = 0;
        int h = 0;
        ownTexture = target;
        ownUsable = SDL_QueryTexture(target, &format, nullptr, &w, &h) == 0 &&
                    format == SDL_PIXELFORMAT_ARGB8888 && w <= OWN_WIDTH && h <= OWN_HEIGHT;
        ownWidth = w;
        ownHeight = h;
    }
    return ownUsable;
}

// Writes rows [top, bottom) of the copy back to the held target.
bool WriteRows(int top, int bottom) {
    const SDL_Rect rows{0, top, ownWidth, bottom - top};
    return SDL_UpdateTexture(ownTexture, &rows, ownPixels + static_cast<size_t>(top) * ownWidth,
                             ownWidth * static_cast<int>(sizeof(uint32_t))) == 0;
}

// Reads rows [top, bottom) of the held target (the renderer's current target) into the copy.
bool ReadRows(int top, int bottom) {
    const SDL_Rect rows{0, top, ownWidth, bottom - top};
    return SDL_RenderReadPixels(kitSystem.renderer, &rows, SDL_PIXELFORMAT_ARGB8888,
                                ownPixels + static_cast<size_t>(top) * ownWidth,
                                ownWidth * static_cast<int>(sizeof(uint32_t))) == 0;
}

// Opaque pixels of `from` over `to`, transparent ones leave it: with alpha 0 or 255 only, the
// alpha's top bit spread over the pixel is the mask.
void CopyKeyed(uint32_t* to, const uint32_t* from, int n) {
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i mask = _mm_srai_epi32(s, 31);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(s, mask), _mm_andnot_si128(mask, d)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t mask = 0u - (from[i] >> 31);
        to[i] = (from[i] & mask) | (to[i] & ~mask);
    }
}

// The same with `from` read leftwards from `from[0]`.
void CopyKeyedMirrored(uint32_t* to, const uint32_t* from, int n) {
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from - i - 3));
        s = _mm_shuffle_epi32(s, _MM_SHUFFLE(0, 1, 2, 3));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i mask = _mm_srai_epi32(s, 31);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_and_si128(s, mask), _mm_andnot_si128(mask, d)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t mask = 0u - (from[-i] >> 31);
        to[i] = (from[-i] & mask) | (to[i] & ~mask);
    }
}

// Every pixel of `from`, made opaque (the copy kept of a picture has its key colour clear).
void CopyOpaque(uint32_t* to, const uint32_t* from, int n) {
    for (int i = 0; i < n; ++i) to[i] = from[i] | 0xFF000000u;
}

void CopyOpaqueMirrored(uint32_t* to, const uint32_t* from, int n) {
    for (int i = 0; i < n; ++i) to[i] = from[-i] | 0xFF000000u;
}

// Each channel of `add` (alpha bits clear) added to `pixel`'s, stopping at 255; the target's
// alpha stays, as in SDL's additive blend.
inline uint32_t AddSaturating(uint32_t pixel, uint32_t add) {
#ifdef __SSE2__
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(
        _mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_cvtsi32_si128(static_cast<int>(add)))));
#else
    // The low seven bits of each channel add apart, the top bit and the carry out by hand.
    constexpr uint32_t TOP = 0x80808080u;
    const uint32_t low = (pixel & ~TOP) + (add & ~TOP);
    const uint32_t carry = ((pixel & add) | ((pixel | add) & low)) & TOP;
    const uint32_t sum = low ^ ((pixel ^ add) & TOP);
    return sum | ((carry >> 7) * 0xFFu);
#endif
}

bool Inside(const KitWalk& walk, int64_t u, int64_t v) {
    return static_cast<uint64_t>(u) < walk.limitU && static_cast<uint64_t>(v) < walk.limitV;
}

void AddWalkNarrow(const KitWalk& walk, uint32_t* row, int n) {
    int64_t u = walk.u;
    int64_t v = walk.v;
    for (int i = 0; i < n; ++i, u += walk.du, v += walk.dv) {
        if (!Inside(walk, u, v)) continue;
        row[i] = AddSaturating(row[i], walk.picture[(v >> 32) * walk.stride + (u >> 32)]);
    }
}

void CopyWalkNarrow(const KitWalk& walk, uint32_t* row, int n) {
    int64_t u = walk.u;
    int64_t v = walk.v;
    for (int i = 0; i < n; ++i, u += walk.du, v += walk.dv) {
        if (!Inside(walk, u, v)) continue;
        const uint32_t pixel = walk.picture[(v >> 32) * walk.stride + (u >> 32)];
        const uint32_t mask = 0u - (pixel >> 31);
        row[i] = (pixel & mask) | (row[i] & ~mask);
    }
}

#ifdef KIT_WIDE_LOOPS
// Eight steps of a walk at once. Each position (32.32 fixed point) is kept as its whole part
// and its fraction in two 32-bit lanes: adding eight steps adds the steps' fractions, and the
// whole parts and the carry out of the fractions, exactly as the 64-bit sum would. A pixel's
// picture index and whether it lies inside follow from the whole parts alone.
struct WideWalk {
    __m256i wholeU, fractionU, wholeV, fractionV;
    __m256i step8WholeU, step8FractionU, step8WholeV, step8FractionV;
    __m256i width, height, stride;
};

__attribute__((target("avx2"))) inline WideWalk StartWide(const KitWalk& walk) {
    alignas(32) int32_t whole[2][8];
    alignas(32) uint32_t fraction[2][8];
    for (int k = 0; k < 8; ++k) {
        const int64_t u = walk.u + k * walk.du;
        const int64_t v = walk.v + k * walk.dv;
        whole[0][k] = static_cast<int32_t>(u >> 32);
        fraction[0][k] = static_cast<uint32_t>(u);
        whole[1][k] = static_cast<int32_t>(v >> 32);
        fraction[1][k] = static_cast<uint32_t>(v);
    }
    WideWalk w;
    w.wholeU = _mm256_load_si256(reinterpret_cast<const __m256i*>(whole[0]));
    w.fractionU = _mm256_load_si256(reinterpret_cast<const __m256i*>(fraction[0]));
    w.wholeV = _mm256_load_si256(reinterpret_cast<const __m256i*>(whole[1]));
    w.fractionV = _mm256_load_si256(reinterpret_cast<const __m256i*>(fraction[1]));
    const int64_t step8U = walk.du * 8;
    const int64_t step8V = walk.dv * 8;
    w.step8WholeU = _mm256_set1_epi32(static_cast<int32_t>(step8U >> 32));
    w.step8FractionU = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step8U)));
    w.step8WholeV = _mm256_set1_epi32(static_cast<int32_t>(step8V >> 32));
    w.step8FractionV = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step8V)));
    w.width = _mm256_set1_epi32(static_cast<int32_t>((walk.limitU >> 32) - 1));
    w.height = _mm256_set1_epi32(static_cast<int32_t>((walk.limitV >> 32) - 1));
    w.stride = _mm256_set1_epi32(static_cast<int32_t>(walk.stride));
    return w;
}

// One position moved on by eight steps: the fraction wraps, and its carry (all ones as a
// mask, so subtracted) goes into the whole part.
__attribute__((target("avx2"))) inline void Step(__m256i* whole, __m256i* fraction,
                                                 __m256i stepWhole, __m256i stepFraction) {
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);
    *fraction = _mm256_add_epi32(*fraction, stepFraction);
    const __m256i carry =
        _mm256_cmpgt_epi32(_mm256_xor_si256(stepFraction, sign), _mm256_xor_si256(*fraction, sign));
    *whole = _mm256_sub_epi32(_mm256_add_epi32(*whole, stepWhole), carry);
}

// All ones where 0 <= whole <= last (unsigned, a negative whole part is out too).
__attribute__((target("avx2"))) inline __m256i Within(__m256i whole, __m256i last) {
    return _mm256_cmpeq_epi32(_mm256_min_epu32(whole, last), whole);
}

// The picture's eight pixels at the walk's next eight steps, those of lanes outside `mask` or
// outside the picture left unread (read as 0: transparent, and adding nothing); the walk moves
// on.
__attribute__((target("avx2"))) inline __m256i GatherWide(WideWalk* w, const uint32_t* picture,
                                                          __m256i mask) {
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(w->wholeV, w->stride), w->wholeU);
    const __m256i inside = _mm256_and_si256(
        mask, _mm256_and_si256(Within(w->wholeU, w->width), Within(w->wholeV, w->height)));
    Step(&w->wholeU, &w->fractionU, w->step8WholeU, w->step8FractionU);
    Step(&w->wholeV, &w->fractionV, w->step8WholeV, w->step8FractionV);
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                       reinterpret_cast<const int*>(picture), index, inside, 4);
}

// The lanes of the first `left` pixels (all eight when eight or more are left).
__attribute__((target("avx2"))) inline __m256i LanesLeft(int left) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The row's last few pixels go through the same lanes, masked.
__attribute__((target("avx2"))) int AddWalkWide(const KitWalk& walk, uint32_t* row, int n) {
    WideWalk w = StartWide(walk);
    const __m256i all = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i add = GatherWide(&w, walk.picture, all);
        auto* to = reinterpret_cast<__m256i*>(row + i);
        _mm256_storeu_si256(to, _mm256_adds_epu8(_mm256_loadu_si256(to), add));
    }
    if (i < n) {
        const __m256i lanes = LanesLeft(n - i);
        const __m256i add = GatherWide(&w, walk.picture, lanes);
        auto* to = reinterpret_cast<int*>(row + i);
        _mm256_maskstore_epi32(to, lanes, _mm256_adds_epu8(_mm256_maskload_epi32(to, lanes), add));
    }
    return n;
}

__attribute__((target("avx2"))) int CopyWalkWide(const KitWalk& walk, uint32_t* row, int n) {
    WideWalk w = StartWide(walk);
    const __m256i all = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i pixels = GatherWide(&w, walk.picture, all);
        auto* to = reinterpret_cast<__m256i*>(row + i);
        const __m256i opaque = _mm256_srai_epi32(pixels, 31);
        _mm256_storeu_si256(to, _mm256_blendv_epi8(_mm256_loadu_si256(to), pixels, opaque));
    }
    if (i < n) {
        // Lanes past the row gather nothing, so they are transparent and stay unwritten.
        const __m256i pixels = GatherWide(&w, walk.picture, LanesLeft(n - i));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row + i), _mm256_srai_epi32(pixels, 31),
                               pixels);
    }
    return n;
}

// Opaque pixels of `from` over `to`, eight at once (see CopyKeyed); the rest is left to the
// narrow loop. Mirrored, `from` is read leftwards.
__attribute__((target("avx2"))) int CopyKeyedWide(uint32_t* to, const uint32_t* from, int n,
                                                  bool mirror) {
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s;
        if (mirror) {
            s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from - i - 7));
            s = _mm256_permutevar8x32_epi32(s, reversed);
        } else {
            s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(to + i), _mm256_srai_epi32(s, 31), s);
    }
    return i;
}
#endif

// The walk moved on by `steps`.
KitWalk After(KitWalk walk, int steps) {
    walk.u += walk.du * steps;
    walk.v += walk.dv * steps;
    return walk;
}

}  // namespace

void KitOwnStart(bool software) {
    softwareTargets = software;
    ownCopies = true;
    ownCopiesAlways = false;
#ifdef KIT_WIDE_LOOPS
    wideLoops = __builtin_cpu_supports("avx2") != 0;
#endif
    ownTexture = nullptr;
    ownUsable = false;
    anyHeld = false;
    std::fill(std::begin(rowHeld), std::end(rowHeld), false);
    std::fill(std::begin(rowChanged), std::end(rowChanged), false);
}

void KitSetOwnCopies(bool own) {
    ownCopies = own;
}

void KitSetOwnCopiesAlways(bool always) {
    ownCopiesAlways = always;
}

bool KitOwnRowsAllHeld(int top, int bottom) {
    if (!HoldTarget()) return false;
    if (ownCopiesAlways) return true;
    for (int y = std::max(top, 0); y < std::min(bottom, ownHeight); ++y) {
        if (!rowHeld[y]) return false;
    }
    return true;
}

bool KitOwnCopies() {
    return ownCopies;
}

void KitSetWideLoops(bool wide) {
#ifdef KIT_WIDE_LOOPS
    wideLoops = wide && __builtin_cpu_supports("avx2") != 0;
#else
    (void)wide;
#endif
}

bool KitWideLoops() {
    return wideLoops;
}

void KitAddWalk(const KitWalk& walk, uint32_t* row, int n) {
    int done = 0;
#ifdef KIT_WIDE_LOOPS
    if (wideLoops) done = AddWalkWide(walk, row, n);
#endif
    AddWalkNarrow(After(walk, done), row + done, n - done);
}

void KitCopyWalk(const KitWalk& walk, uint32_t* row, int n) {
    int done = 0;
#ifdef KIT_WIDE_LOOPS
    if (wideLoops) done = CopyWalkWide(walk, row, n);
#endif
    CopyWalkNarrow(After(walk, done), row + done, n - done);
}

uint32_t* KitOwnRows(int top, int bottom, int* width, int* height) {
    if (!HoldTarget()) return nullptr;
    top = std::max(top, 0);
    bottom = std::min(bottom, ownHeight);
    for (int y = top; y < bottom;) {
        if (rowHeld[y]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < bottom && !rowHeld[end]) ++end;
        if (targetBlack) {
            std::fill(ownPixels + static_cast<size_t>(y) * ownWidth,
                      ownPixels + static_cast<size_t>(end) * ownWidth, 0xFF000000u);
        } else if (!ReadRows(y, end)) {
            return nullptr;
        }
        std::fill(rowHeld + y, rowHeld + end, true);
        anyHeld = true;
        y = end;
    }
    if (top < bottom) std::fill(rowChanged + top, rowChanged + bottom, true);
    *width = ownWidth;
    *height = ownHeight;
    return ownPixels;
}

void KitOwnRowsBack() {
    targetBlack = false;
    if (!anyHeld) return;
    anyHeld = false;
    // With SDL's render batching on (SDL's own choice of renderer, or SDL_RENDER_BATCHING) a
    // clear of the target may still wait in SDL's queue: it must land before the rows, not over
    // them. (Reading the target back empties the queue by itself.)
    SDL_RenderFlush(kitSystem.renderer);
    for (int y = 0; y < ownHeight;) {
        if (!rowChanged[y]) {
            rowHeld[y++] = false;
            continue;
        }
        int end = y + 1;
        while (end < ownHeight && rowChanged[end]) ++end;
        // A failed write leaves the target as SDL last drew it; there is no better way on.
        WriteRows(y, end);
        std::fill(rowChanged + y, rowChanged + end, false);
        std::fill(rowHeld + y, rowHeld + end, false);
        y = end;
    }
}

void KitOwnRowsDrop() {
    if (!HoldTarget()) return;
    targetBlack = true;
    if (!anyHeld) return;
    anyHeld = false;
    std::fill(rowHeld, rowHeld + ownHeight, false);
    std::fill(rowChanged, rowChanged + ownHeight, false);
}

bool KitOwnCopy(const SDL_Surface* picture, const SDL_Rect& source, int x, int y, bool mirror,
                bool keyed) {
    if (!HoldTarget()) return false;
    const int left = std::max(x, 0);
    const int right = std::min(x + source.w, ownWidth);
    const int top = std::max(y, 0);
    const int bottom = std::min(y + source.h, ownHeight);
    if (right <= left || bottom <= top) return true;
    // SDL copies an opaque picture row by row as the kit would: the kit's own copy saves only
    // the writing back and reading again of rows it holds.
    if (!keyed && !KitOwnRowsAllHeld(top, bottom)) return false;
    int w = 0;
    int h = 0;
    uint32_t* pixels = KitOwnRows(top, bottom, &w, &h);
    if (pixels == nullptr) return false;
    const int n = right - left;
    // Mirrored, target column x + i shows source column w - 1 - i.
    const int firstColumn = mirror ? source.w - 1 - (left - x) : left - x;
    for (int row = top; row < bottom; ++row) {
        const auto* from = reinterpret_cast<const uint32_t*>(
                               static_cast<const uint8_t*>(picture->pixels) +
                               static_cast<size_t>(source.y + row - y) * picture->pitch) +
                           source.x + firstColumn;
        uint32_t* to = pixels + static_cast<size_t>(row) * w + left;
        if (keyed) {
            int done = 0;
#ifdef KIT_WIDE_LOOPS
            if (wideLoops) done = CopyKeyedWide(to, from, n, mirror);
#endif
            mirror ? CopyKeyedMirrored(to + done, from - done, n - done)
                   : CopyKeyed(to + done, from + done, n - done);
        } else {
            mirror ? CopyOpaqueMirrored(to, from, n) : CopyOpaque(to, from, n);
        }
    }
    return true;
}
