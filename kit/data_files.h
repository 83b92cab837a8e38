// The one checked way into the game's data files: a file is opened without waiting on it, must
// be a regular file (a link is judged by what it points to) no larger than the limit of its
// kind, and is read no further than that limit; of a longer line file the part up to its limit
// is read. A refused file comes back with a short reason for the line that names it. No SDL
// header: the shell reads its text files through here too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/picture_header.h"

struct SDL_RWops;
struct SDL_Surface;

// The largest file of each kind the game reads. The shipped set is far below each (pictures up
// to 1.2 MB, music tracks 0.4 MB, effects 0.1 MB, text files under 1 KB); the limits leave room
// for a much bigger hand-made set while keeping a wrong file from filling the memory.
constexpr int64_t KIT_PICTURE_FILE_LIMIT = 64 * 1024 * 1024;  // any picture within its pixels fits
constexpr int64_t KIT_SOUND_FILE_LIMIT = 16 * 1024 * 1024;    // 17 minutes of MP3 at 128 kbit/s
// The screen configuration and the sound list are read up to this, whatever their size.
constexpr int64_t KIT_CONFIG_FILE_LIMIT = 64 * 1024;
// What one picture may be, checked from its bytes before it is decoded. The shipped pictures are
// at most 320x1200 (0.4 million pixels, 1.2 million for all ten); these leave a hand-made set
// ten times that per picture and seven times in all, while every picture at its limit keeps the
// game under 300 MB and its start-up within seconds (see README). A picture costs about 12 bytes
// a pixel while the game runs: its pixels, and its keyed and opaque textures.
constexpr int KIT_PICTURE_SIDE_LIMIT = 4096;
constexpr int64_t KIT_PICTURE_PIXEL_LIMIT = 4 * 1024 * 1024;
// All pictures loaded together.
constexpr int64_t KIT_PICTURES_PIXEL_LIMIT = 8 * 1024 * 1024;
// A progressive JPEG decodes its whole picture once per scan. libjpeg's own progressive script
// has 10; 64 lets a picture code each coefficient in a scan of its own.
constexpr int KIT_JPEG_SCAN_LIMIT = 64;

// Opens `path` (already resolved) for reading, or returns null and writes why into `reason`
// ("not a regular file", "larger than N bytes" or the system's word); errno is then the
// system's error (ENOENT for a missing file), or 0 when the file itself was refused. The caller
// closes the result with SDL_RWclose.
SDL_RWops* KitOpenDataFile(const char* path, int64_t maxBytes, char* reason, size_t reasonSize);

// A data file read whole into memory: the only bytes its checks and its decoder ever see, so
// that what was checked is what is decoded, whatever happens to the file meanwhile.
struct KitDataBytes {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Reads `path` (already resolved) whole into `data`, when it is a regular file of at most
// maxBytes, in one pass: true, or false with `reason` and errno written as KitOpenDataFile writes
// them (a file that grew past maxBytes while read is refused as larger). The caller frees the
// bytes with KitFreeDataBytes.
bool KitLoadDataFile(const char* path, int64_t maxBytes, KitDataBytes* data, char* reason,
                     size_t reasonSize);
void KitFreeDataBytes(KitDataBytes* data);

// Reads a line file (the screen configuration, the sound list) of `path` (already resolved)
// into `buffer`: the whole of it, or its first bufferSize bytes when it is longer, the rest left
// unread. Returns the number of bytes read, with `reason` "" or, for a longer file, saying that
// the rest is ignored; or -1 with `reason` and errno written as KitOpenDataFile writes them.
int64_t KitReadDataFile(const char* path, char* buffer, size_t bufferSize, char* reason,
                        size_t reasonSize);

// Takes the next line of `text` (size bytes) from *position into `line`, as fgets takes it from
// a file: up to and with its '\n', or lineSize - 1 bytes of a longer line; false at the end.
bool KitNextDataLine(const char* text, size_t size, size_t* position, char* line, size_t lineSize);

// Why the last data file opened here (or checked, as a picture's header is) was refused, or ""
// when it was not: then a failed load means the file itself could not be decoded.
const char* KitDataFileFailure();
// True when that refusal was for a file that does not exist.
bool KitDataFileMissing();
// Records a refusal found after opening (such as a picture header out of bounds).
void KitSetDataFileFailure(const char* reason);

// Decodes a picture held in memory as the format its check found (see kit/picture_header.h),
// and as no other, into ARGB8888 pixels (in kit/picture_decode.cpp). Stops, giving null, when the
// player asks to quit meanwhile; null too when it does not decode so, with `reason` "" or why.
SDL_Surface* KitDecodePicture(const uint8_t* bytes, size_t size, const KitPictureHeader& header,
                              char* reason, size_t reasonSize);
