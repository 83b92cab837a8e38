// The test seam of the kit: lets tests run the real kit headless (SDL's dummy video, software
// renderer, dummy audio), script the keys, the joypad and the clock, and read back the picture.
// The game never includes this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Call before InitMediaSystem; puts the seam's state back to its start (no keys, no pad, clock
// 0, no base directory, no lock name). Selects the dummy drivers, skips the single-instance check,
// makes Sleep advance the scripted clock instead of waiting, and makes the keyboard and the
// joypad read only what the seam sets.
void KitSeamEnable();
bool KitSeamEnabled();

// Directory that relative game paths are resolved against (default: the executable's).
void KitSeamSetBaseDirectory(const char* directory);

void KitSeamSetKey(int scanCode, bool down);
void KitSeamReleaseAllKeys();
void KitSeamSetPadBits(int bits);
// Call before InitMediaSystem: the pad is read from SDL's joystick devices (a test attaches
// SDL virtual joysticks) instead of the scripted bits.
void KitSeamUseDevicePad(bool devices);
void KitSeamSetClock(uint32_t milliseconds);
void KitSeamAdvanceClock(uint32_t milliseconds);
uint32_t KitSeamSleptMilliseconds();  // total of all Sleep calls since enabling
// What GetCalendarSeconds reads while the seam is on (0 after KitSeamEnable).
void KitSeamSetCalendarSeconds(int64_t seconds);

// Reads the back buffer (at its own size: 320x240, or 640x480 in mode 1) as 0xRRGGBB pixels.
// Returns false when the kit is not started or the buffer is too small.
bool KitSeamReadBackBuffer(uint32_t* pixels, int width, int height);
uint32_t KitSeamReadPixel(int x, int y);  // one 0xRRGGBB pixel of the back buffer
int KitSeamBackBufferWidth();
int KitSeamBackBufferHeight();

// The window as last presented: its size in pixels and one 0xRRGGBB pixel (0 when outside or
// when the kit is not started), to check how the back buffer was scaled onto it.
void KitSeamWindowSize(int* width, int* height);
uint32_t KitSeamReadWindowPixel(int x, int y);

// Saves the back buffer as a PNG (for the screenshot and contact-sheet commands).
bool KitSeamSaveBackBufferPng(const char* path);

// Sound bookkeeping the dummy audio driver cannot show: voices of a handle now playing, and
// how many times StartSound was called for it.
int KitSeamVoicesPlaying(int sound);
int KitSeamStartCount(int sound);
// The StartSound and HaltSound calls on loaded sounds since the log was last taken, in order,
// each named by its file, e.g. "start se_jump.wav once, start bgm1.ogg loop, halt bgm1.ogg";
// taking the log empties it. No audio device is needed. It keeps at most a few thousand
// characters between takes, then ends in "...".
std::string KitSeamTakeSoundCalls();

// Sounds are decoded by a thread of the kit after they load. Whether a sound's decoding is over
// (decoded, or found undecodable and left mute); waiting until every sound loaded so far is
// over, so a test that counts allocations or reads the warnings does not race the decoder.
bool KitSeamSoundDecoded(int sound);
void KitSeamWaitForSounds();
// Holds the decoder at the start of each decoding (true), or lets it go on; a sound the game
// starts, or KitSeamWaitForSounds, still gets decoded. KitSeamWaitForHeldDecoder waits until the
// decoder stands held with a sound taken (false when it is not held or not running), so that a
// test can shut the kit down in the middle of a decoding. EndMediaSystem lets it go.
void KitSeamHoldSoundDecoder(bool hold);
bool KitSeamWaitForHeldDecoder();
// Stalls the decoder as a decoding that takes long would: it stands still before its next
// decoding even for a sound the game starts (KitSeamWaitForSounds would then wait forever),
// until let go or until EndMediaSystem.
void KitSeamStallSoundDecoder(bool stall);
// How long, in all, a frame's starts may wait for their sounds' decodings before a start is
// kept to play when its decoding ends; -1 (the seam's default) waits until the decoding ends,
// the game itself 20 ms.
void KitSeamSetSoundStartWait(int milliseconds);
// Whether a start of the sound is kept to play when its decoding ends.
bool KitSeamSoundStartKept(int sound);
// How many decodings the last shut-down of the kit stopped in the middle.
int KitSeamStoppedDecodings();

// How many times a text has been rendered anew (drawing a cached text does not count).
int KitSeamTextRenders();

// Asks the window to close, as the user's close button would; ProcessMessage then reports it.
void KitSeamRequestClose();

// With the seam on, ProcessMessage does not wait while the window lacks the focus, unless asked
// here (the tests on a real X display); KitSeamWaitingForFocus says, to any thread, whether it
// waits now.
void KitSeamPauseWithoutFocus(bool pause);
bool KitSeamWaitingForFocus();

// With the seam on, the single-instance check is skipped unless a lock name is set here; a test
// sets a name of its own to run two "copies" against each other.
void KitSeamSetInstanceLockName(const char* name);
// The lock file the single-instance check of `name` holds (false when it does not fit), so a
// test can hold it itself as another copy of the game would.
bool KitSeamInstanceLockPath(const char* name, char* out, size_t outSize);
bool KitSeamWasMessageShown();  // true once ShowErrorMessage has run

// Runs the quit watch of the next InitMediaSystem as the game does: once a quit is asked,
// the process ends (status 0) 700 ms later unless the kit's first frame or end came first. Only
// for a test in a process of its own.
void KitSeamRunQuitWatch(bool watch);

// Called with the sides a picture's header check read, before the picture is decoded, to change
// them: so a test can stand for a decoder that does not agree with the check (null: none).
void KitSeamSetPictureSidesHook(void (*hook)(int* width, int* height));
