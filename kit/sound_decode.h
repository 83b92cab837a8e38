// The checked way from a sound file to samples the mixer plays as they stand. A check tells
// the kind of sound (WAVE, Ogg Vorbis, MP3) and how many bytes its decoded form takes, before
// anything is allocated for it; the decoding then fills at most that many bytes with 44.1 kHz
// stereo signed 16-bit samples, converting in small pieces it can stop between. Both work on the
// file's bytes read whole into memory, the same bytes for both: whatever becomes of the file on
// disk, what is decoded is what was checked. The sound room and the sound fuzzer both go
// through here.
#pragma once

#include <cstddef>
#include <cstdint>

// The one form every sound is decoded to: the mixer is opened in it, so it never converts.
constexpr int KIT_SOUND_RATE = 44100;
constexpr int KIT_SOUND_CHANNELS = 2;
constexpr int KIT_SOUND_FRAME_BYTES = 4;

// The longest sound, decoded: 32 MiB is 3 min 10 s in that form. The longest shipped track is
// 30.6 s (5.4 MB decoded), so a hand-made track may be six times as long.
constexpr int64_t KIT_SOUND_DECODED_LIMIT = 32 * 1024 * 1024;
// Every sound loaded, decoded, together: the shipped set takes 28 MB. With a decoding under way
// on top (the WAVE loader's copy of a file's samples and its own buffer of at most 32 MiB, or
// what libvorbis builds from bounded headers), the game stays under 300 MB whatever the files
// say.
constexpr int64_t KIT_SOUNDS_DECODED_BUDGET = 128 * 1024 * 1024;
// The forms the converter takes: up to eight channels, at 1 kHz to 384 kHz, every rate in use.
// SDL's converter holds back 512 frames of the source and converts them all at once at the
// end: at 1 Hz that alone is 86 MB of samples, 260 MB held for 6 s; from a few MHz up it
// refuses the rate or cannot allocate its buffers.
constexpr int KIT_SOUND_CHANNEL_LIMIT = 8;
constexpr int64_t KIT_SOUND_LOWEST_RATE = 1000;
constexpr int64_t KIT_SOUND_HIGHEST_RATE = 384000;

enum KitSoundKind : int {
    KIT_SOUND_WAVE = 1,
    KIT_SOUND_OGG_VORBIS = 2,
    KIT_SOUND_MP3 = 3,
};

constexpr size_t KIT_SOUND_REASON_SIZE = 160;

// What a check found out about a sound file.
struct KitSoundCheck {
    int kind = 0;
    // The most its decoding writes: a whole number of frames, from what the file says (its
    // headers, its pages, its frames). A decoding that would go on past it stops there.
    int64_t decodedBytes = 0;
    // Why the sound will not decode, when the check already knows ("" when it may): a file of a
    // kind we play that cannot be decoded is not refused, it only stays silent.
    char failure[KIT_SOUND_REASON_SIZE] = "";
};

// Checks the sound file of `size` bytes at `bytes`: false, with the reason written, when it is
// no sound of a kind we play ("not a sound file this game can read") or its decoded form would
// take more than decodedLimit bytes ("longer than 33554432 bytes decoded").
bool KitCheckSound(const uint8_t* bytes, size_t size, int64_t decodedLimit, KitSoundCheck* check,
                   char* reason, size_t reasonSize);

enum KitSoundDecoding : int {
    KIT_SOUND_DECODED,      // *written bytes of sound, at least one frame
    KIT_SOUND_UNDECODABLE,  // no sound came out of it; the reason is written
    KIT_SOUND_STOPPED,      // stopAsked said so between two pieces
};

// Asked between pieces of a decoding; true stops it. Null never stops.
using KitSoundStopAsked = bool (*)(void* context);

// Decodes the checked bytes (the very bytes the check was given) into `out`, which holds
// check.decodedBytes bytes.
KitSoundDecoding KitDecodeSound(const uint8_t* bytes, size_t size, const KitSoundCheck& check,
                                uint8_t* out, int64_t* written, KitSoundStopAsked stopAsked,
                                void* context, char* reason, size_t reasonSize);
