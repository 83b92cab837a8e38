// A picture's size read from its header alone (PNG, BMP, JPEG), so that a file claiming a huge
// picture is refused before anything is decoded. No SDL header: the fuzzer runs it on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The formats the check knows, by the first bytes of the file.
enum PictureFormat { PICTURE_UNKNOWN, PICTURE_PNG, PICTURE_BMP, PICTURE_JPEG };

// What the check read of a picture it let through.
struct KitPictureHeader {
    PictureFormat format;
    int width;
    int height;
};

// The format a picture's first bytes (up to 8 of them) name, as the check reads them.
PictureFormat KitPictureFormatOf(const uint8_t* start, size_t size);

// Reads up to `size` bytes at `offset` of the picture into `out`; returns how many it read
// (fewer at the end of the file).
using PictureReadAt = size_t (*)(void* source, uint64_t offset, uint8_t* out, size_t size);

// Reads the picture's width and height from its header and checks them: true when the format
// is known, the header whole, and each side from 1 to sideLimit. Otherwise false with the
// reason written ("picture header says 30000x30000, over 8192 per side").
bool KitCheckPictureHeader(PictureReadAt readAt, void* source, int sideLimit, int* width,
                           int* height, char* reason, size_t reasonSize);

// The same over a picture held in memory.
bool KitCheckPictureBytes(const uint8_t* bytes, size_t size, int sideLimit, int* width, int* height,
                          char* reason, size_t reasonSize);
