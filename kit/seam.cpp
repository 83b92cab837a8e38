// The kit's test seam: headless drivers, scripted keys, joypad and clock, reading the back
// buffer back, the log of sound calls, and the small flags tests ask about. Sound counters live
// with the sound room.
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/blit.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/kit_seam.h"

// Defaults come from its default member values; KitSeamEnable replaces it whole, and the sound
// room reads its enabled flag and soundStartWaitMs when it limits waits for decoding.
KitSeam kitSeam;

namespace {

// Reads `rect` of the back buffer as ARGB8888 into pixels (pitch in bytes), leaving the draw
// target as it was.
bool ReadBack(const SDL_Rect& rect, void* pixels, int pitch) {
    // Before the kit starts there is no renderer or back buffer, so nothing is read.
    if (!kitSystem.started) return false;
    SDL_Renderer* renderer = kitSystem.renderer;
    KitOwnRowsBack();
    // Reading needs the back buffer selected as the render target; the next lines put back the
    // texture drawing was going to, whether or not the read worked.
    SDL_SetRenderTarget(renderer, kitSystem.backBuffer);
    const bool read =
        SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
    SDL_SetRenderTarget(renderer, KitTargetTexture(kitSystem.drawTarget));
    return read;
}

}  // namespace

void KitSeamEnable() {
    // SDL reads these variables when its subsystems start, so this must run before the kit starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A fresh KitSeam clears the keys, clock, sound log and hooks that an earlier test left
    // behind.
    kitSeam = KitSeam{};
    kitSeam.enabled = true;
}

bool KitSeamEnabled() {
    return kitSeam.enabled;
}

void KitSeamSetBaseDirectory(const char* directory) {
    // A null directory is stored as an empty string; a longer one is cut to fit the buffer.
    SDL_strlcpy(kitSeam.baseDirectory, directory != nullptr ? directory : "",
                sizeof kitSeam.baseDirectory);
}

void KitSeamSetKey(int scanCode, bool down) {
    // Scan codes outside 0 to 255 are ignored.
    if (scanCode >= 0 && scanCode < 256) kitSeam.keys[scanCode] = down;
}

void KitSeamReleaseAllKeys() {
    for (bool& key : kitSeam.keys) key = false;
}

void KitSeamSetPadBits(int bits) {
    kitSeam.padBits = bits;
}
void KitSeamUseDevicePad(bool devices) {
    kitSeam.devicePad = devices;
}
void KitSeamSetClock(uint32_t milliseconds) {
    kitSeam.clock = milliseconds;
}
void KitSeamAdvanceClock(uint32_t milliseconds) {
    kitSeam.clock += milliseconds;
}
void KitSeamSetCalendarSeconds(int64_t seconds) {
    kitSeam.calendarSeconds = seconds;
}
uint32_t KitSeamSleptMilliseconds() {
    return kitSeam.slept;
}

int KitSeamBackBufferWidth() {
    return kitSystem.started ? kitSettings.screenWidth : 0;
}
int KitSeamBackBufferHeight() {
    return kitSystem.started ? kitSettings.screenHeight : 0;
}

bool KitSeamReadBackBuffer(uint32_t* pixels, int width, int height) {
    const int w = KitSeamBackBufferWidth();
    const int h = KitSeamBackBufferHeight();
    if (pixels == nullptr || w == 0 || width < w || height < h) return false;
    // The pitch follows the caller's width, so a buffer wider than the back buffer works: with
    // width 320 and a 256-pixel back buffer, each row starts 1280 bytes after the last.
    if (!ReadBack(SDL_Rect{0, 0, w, h}, pixels, width * 4)) return false;
    for (int y = 0; y < h; ++y) {
        // The top byte of ARGB8888 is alpha; clearing it leaves only the colour for tests to
        // compare.
        for (int x = 0; x < w; ++x) pixels[y * width + x] &= 0xFFFFFFu;
    }
    return true;
}

uint32_t KitSeamReadPixel(int x, int y) {
    // A pixel outside the back buffer reads as 0, the same as black, and so does a failed read.
    if (x < 0 || y < 0 || x >= KitSeamBackBufferWidth() || y >= KitSeamBackBufferHeight()) {
        return 0;
    }
    uint32_t pixel = 0;
    if (!ReadBack(SDL_Rect{x, y, 1, 1}, &pixel, 4)) return 0;
    return pixel & 0xFFFFFFu;
}

void KitSeamWindowSize(int* width, int* height) {
    int w = 0;
    int h = 0;
    if (kitSystem.started) {
        // With a target selected SDL reports the target's size, not the window's.
        SDL_SetRenderTarget(kitSystem.renderer, nullptr);
        SDL_GetRendererOutputSize(kitSystem.renderer, &w, &h);
        SDL_SetRenderTarget(kitSystem.renderer, KitTargetTexture(kitSystem.drawTarget));
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

uint32_t KitSeamReadWindowPixel(int x, int y) {
    int w = 0;
    int h = 0;
    KitSeamWindowSize(&w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    SDL_Renderer* renderer = kitSystem.renderer;
    uint32_t pixel = 0;
    // The null target is the window itself, so this reads what was presented, not the back buffer.
    SDL_SetRenderTarget(renderer, nullptr);
    const SDL_Rect rect{x, y, 1, 1};
    const int read = SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    SDL_SetRenderTarget(renderer, KitTargetTexture(kitSystem.drawTarget));
    return read == 0 ? pixel & 0xFFFFFFu : 0;
}

bool KitSeamSaveBackBufferPng(const char* path) {
    const int w = KitSeamBackBufferWidth();
    const int h = KitSeamBackBufferHeight();
    if (path == nullptr || w == 0) return false;
    // The surface's own pitch is passed to ReadBack, so any row padding SDL adds is respected.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
    bool saved = ReadBack(SDL_Rect{0, 0, w, h}, surface->pixels, surface->pitch);
    if (saved) {
        // The picture as shown: whatever alpha blending left in the buffer is not part of it.
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(y) * surface->pitch);
            // Forcing alpha to opaque saves the picture as shown on screen.
            for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
        }
        saved = IMG_SavePNG(surface, path) == 0;
    }
    // The surface is freed whether the read or the save failed or worked.
    SDL_FreeSurface(surface);
    return saved;
}

void KitSeamRequestClose() {
    if (!kitSystem.started) return;
    // The quit event goes into SDL's queue for the kit's event handling to read.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void KitSeamRunQuitWatch(bool watch) {
    kitSeam.quitWatch = watch;
}

void KitSeamPauseWithoutFocus(bool pause) {
    kitSeam.pauseWithoutFocus = pause;
}

void KitSeamSetInstanceLockName(const char* name) {
    SDL_strlcpy(kitSeam.lockName, name != nullptr ? name : "", sizeof kitSeam.lockName);
}

bool KitSeamWasMessageShown() {
    return kitSeam.messageShown;
}

void KitSeamSetPictureSidesHook(void (*hook)(int* width, int* height)) {
    kitSeam.pictureSides = hook;
}

void KitSeamNoteSoundCall(const char* path, int playType) {
    // The last few characters are kept for the "..." that ends a full log.
    constexpr size_t ROOM = sizeof kitSeam.soundCalls - 4;
    size_t& length = kitSeam.soundCallsLength;
    // Once the log is full, or when the seam is off, calls are dropped until KitSeamTakeSoundCalls
    // empties it.
    if (!kitSeam.enabled || length >= ROOM) return;
    const char* name = path;
    // Only the part after the last '/' or '\' is logged, so "music/boom.ogg" shows as "boom.ogg".
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    char mode[24] = "";
    if (playType == PLAY_LOOP) std::snprintf(mode, sizeof mode, " loop");
    if (playType == PLAY_BACKGROUND) std::snprintf(mode, sizeof mode, " once");
    // A negative playType is a halt and gets no mode, so two calls log as "start boom.ogg loop,
    // halt boom.ogg".
    if (playType >= 0 && playType != PLAY_LOOP && playType != PLAY_BACKGROUND) {
        std::snprintf(mode, sizeof mode, " mode %d", playType);
    }
    char* end = kitSeam.soundCalls + length;
    const int n = std::snprintf(end, ROOM - length, "%s%s %s%s", length > 0 ? ", " : "",
                                playType < 0 ? "halt" : "start", name, mode);
    // snprintf returns the length it wanted to write, so n at or over the space left means the
    // entry was cut.
    if (n >= 0 && static_cast<size_t>(n) < ROOM - length) {
        length += static_cast<size_t>(n);
    } else {
        std::memcpy(end, " ...", 5);  // a call that does not fit ends the log until it is taken
        length = ROOM;
    }
}

std::string KitSeamTakeSoundCalls() {
    std::string calls(kitSeam.soundCalls);
    kitSeam.soundCalls[0] = '\0';
    kitSeam.soundCallsLength = 0;
    return calls;
}

void KitSeamSetSoundStartWait(int milliseconds) {
    // Every negative value becomes -1, which means no bound on the frame's wait.
    kitSeam.soundStartWaitMs = milliseconds < 0 ? -1 : milliseconds;
    KitSoundFrameShown();  // a whole frame's wait from here
}
