// The kit's own drawing into the draw target's pixels on the software renderer: the rows it
// holds of the target and the row loops that draw into them. Only kit/*.cpp and the kit's own
// tests include this file.
#pragma once

#include <SDL.h>

#include <cstdint>

// Kit start and end: nothing held; `software` says whether targets are plain surfaces the kit
// may hold the pixels of.
void KitOwnStart(bool software);
// Turns the kit's own copies of unturned and turned pictures on or off (the tests compare the
// two ways); the kit turns it on at every start.
void KitSetOwnCopies(bool own);
bool KitOwnCopies();
// An opaque copy is the kit's own only on rows it holds already (SDL copies those rows as fast),
// unless the tests ask for every copy; off at every start.
void KitSetOwnCopiesAlways(bool always);
bool KitOwnRowsAllHeld(int top, int bottom);

// Rows [top, bottom) of the draw target's pixels (ARGB8888, `*width` pixels a row, from the
// target's top-left), read from the target where not held yet and counted as changed: the
// caller draws into them. Null when the kit cannot hold the target (another renderer or pixel
// format, or bigger than 640x480).
uint32_t* KitOwnRows(int top, int bottom, int* width, int* height);
// Writes the changed rows back and lets the target go: call before SDL draws into the target,
// reads it, or selects another.
void KitOwnRowsBack();
// The target is about to be cleared black whole: the rows held are dropped unwritten, and rows
// drawn on before SDL draws again start black without being read.
void KitOwnRowsDrop();

// Draws `source` of `picture` (ARGB8888, key colour transparent, no partial alpha when `keyed`)
// at its own size with its top-left at (x, y) of the draw target, flipped left-right when
// `mirror`: every pixel when opaque, only the opaque ones when keyed, as SDL's blend at full
// strength does. False when the kit cannot hold the target, or leaves an opaque copy to SDL.
bool KitOwnCopy(const SDL_Surface* picture, const SDL_Rect& source, int x, int y, bool mirror,
                bool keyed);

// A straight walk through a picture of limitU x limitV (in 32.32 fixed point): step i samples
// picture[(v_i >> 32) x stride + (u_i >> 32)] with u_i = u + i x du and v_i = v + i x dv, when
// that lies inside; steps outside leave the target as it is.
struct KitWalk {
    const uint32_t* picture;
    int64_t stride;
    int64_t u, v, du, dv;
    uint64_t limitU, limitV;
};
// Adds the walk's n samples (alpha bits clear) into row[0..n), each channel stopping at 255.
void KitAddWalk(const KitWalk& walk, uint32_t* row, int n);
// Copies the walk's opaque samples over row[0..n); transparent ones (alpha 0) leave it.
void KitCopyWalk(const KitWalk& walk, uint32_t* row, int n);
// Turns the eight-at-once (AVX2) walks off or back on where the processor has them, so the
// tests can compare the two; on at every start.
void KitSetWideLoops(bool wide);
bool KitWideLoops();
