// What the rooms of the kit share among themselves: the SDL objects of a running kit, the
// settings made before it starts, the seam's scripted state and the hooks one room offers the
// others. Only kit/*.cpp and the kit's own tests include this file.
#pragma once

#include <SDL.h>

#include <cstdint>

// Settings made before InitMediaSystem; EndMediaSystem puts them back to their defaults.
struct KitSettings {
    bool windowed = false;
    double windowScale = 1.0;
    int screenWidth = 320;
    int screenHeight = 240;
    char title[256] = "";
};

// The running kit's window and renderer. drawTarget is DRAW_TARGET_BACK or a drawable image.
struct KitSystem {
    bool started = false;
    bool headless = false;  // dummy or offscreen video driver: nobody can see the window
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* backBuffer = nullptr;
    int drawTarget = -2;
    bool hasFocus = false;
    bool hadFocus = false;
    bool exposed = false;  // the window was uncovered since ProcessMessage began
    bool closed = false;
};

// The seam's scripted world; see kit_seam.h.
struct KitSeam {
    bool enabled = false;
    char baseDirectory[1024] = "";
    bool keys[256] = {};
    int padBits = 0;
    bool devicePad = false;  // read the pad from SDL's devices (virtual ones in tests)
    uint32_t clock = 0;
    int64_t calendarSeconds = 0;
    uint32_t slept = 0;
    char lockName[128] = "";
    bool messageShown = false;
    void (*pictureSides)(int* width, int* height) = nullptr;
    bool pauseWithoutFocus = false;
    int soundStartWaitMs = -1;  // what a frame may wait for decodings; -1: until they end
    bool quitWatch = false;     // run the quit watch, which the game runs and the seam not
    // The sound calls since the log was last taken, ", " between: a fixed buffer, so that the
    // log adds no allocation to a frame.
    char soundCalls[4096] = "";
    size_t soundCallsLength = 0;
};

extern KitSettings kitSettings;
extern KitSystem kitSystem;
extern KitSeam kitSeam;

// The texture of a draw target (the back buffer or a drawable image), or null when `target`
// is neither.
SDL_Texture* KitTargetTexture(int target);
SDL_Texture* KitDrawableTexture(int image);
bool KitDrawableCreateFlag();
// On the software renderer an additive turned draw adds into the target's pixels itself; off,
// it goes through the scratch texture as other blends do (the tests compare the two). The kit
// turns it on at every start.
void KitSetDirectAdd(bool direct);

// Blend mode and alpha modulation for the current blend state; `keyed` asks for transparency
// of the source's alpha even when no blending is selected.
void KitBlendFor(bool keyed, SDL_BlendMode* mode, uint8_t* alpha);

// Start-up and shut-down of the rooms that own SDL objects, called by InitMediaSystem and
// EndMediaSystem in this order.
void KitImagesStart();
void KitImagesEnd();
bool KitTextStart();
void KitTextEnd();
void KitSoundStart();
void KitSoundEnd();
// A frame has been shown: the next one may wait for sound decodings afresh.
void KitSoundFrameShown();
// Notes a StartSound (playType >= 0) or a HaltSound (playType -1) of the sound loaded from
// `path` in the seam's log of sound calls, when the seam is on.
void KitSeamNoteSoundCall(const char* path, int playType);
void KitInputStart();
void KitInputEnd();
void KitInputHandleEvent(const SDL_Event& event);
void KitDrawStart();

// The program's name for the kit's lines: the window title the game set.
const char* ProgramName();
// Writes a one-line report "name: what: detail" on standard error.
void KitReport(const char* what, const char* detail);

// True once the player has asked the game to end (a closed window, SIGTERM, SIGINT), looking
// for new requests (main thread only: it pumps the window's events, at most every 5 ms of the
// kit's clock, so it may be asked as often as wanted). Long work on the main thread, such as
// decoding a picture, asks it now and then and stops when it says so. During start-up a quit
// also starts the quit watch's grace: the process ends 700 ms later if start-up has not.
bool KitQuitAsked();

// ---- The real Sleep's timing (pure, so the tests can check it without waiting) --------------

// GetMilliClock's reading at `nowNs` on the monotonic clock: whole milliseconds, wrapping at 2^32.
uint32_t KitMilliClockAt(uint64_t nowNs);
// The first moment at which the millisecond clock, read at `nowNs`, has advanced by
// `milliseconds`; Sleep wakes then.
uint64_t KitSleepDeadlineNs(uint64_t nowNs, uint32_t milliseconds);

// How late the recent plain sleeps woke past the moment they asked for.
struct KitWakeHistory {
    static constexpr int SIZE = 64;
    int64_t lateNs[SIZE] = {};
    int count = 0;  // samples held, at most SIZE
    int next = 0;   // the slot the next sample goes to
};
void KitRecordWake(KitWakeHistory& history, int64_t lateNs);
// How long before its deadline Sleep stops sleeping and waits the rest out awake.
int64_t KitWakeMarginNs(const KitWakeHistory& history);
