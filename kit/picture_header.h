// A picture's size and structure read from its bytes alone (PNG, BMP, JPEG), so that a file
// claiming a huge picture, or carrying far more than its pixels need, is refused before anything
// is decoded. No SDL header: the fuzzer runs it on bytes.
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

// What one picture may be: its longest side, its pixels, and its JPEG scans (a progressive
// JPEG decodes its whole picture once per scan).
struct KitPictureLimits {
    int side;
    int64_t pixels;
    int jpegScans;
};

// The format a picture's first bytes (up to 8 of them) name, as the check reads them.
PictureFormat KitPictureFormatOf(const uint8_t* start, size_t size);

// Reads the picture's width and height from its header and checks them: true when the format
// is known, the header whole, and each side from 1 to sideLimit. Otherwise false with the
// reason written ("picture header says 30000x30000, over 4096 per side").
bool KitCheckPictureBytes(const uint8_t* bytes, size_t size, int sideLimit, int* width, int* height,
                          char* reason, size_t reasonSize);

// The whole check of a picture held in memory before it is decoded: its header as above, its
// pixels within limits.pixels, a JPEG's scans within limits.jpegScans and a PNG's compressed
// image data no larger than its pixels can need. True with the format and sides, or false with
// the reason written.
bool KitCheckPicture(const uint8_t* bytes, size_t size, const KitPictureLimits& limits,
                     KitPictureHeader* header, char* reason, size_t reasonSize);

// The most compressed image data (the IDAT chunks together) a PNG of these sides and pixel
// layout can need: its rows as stored, and what the least fitting deflate coding adds to them.
uint64_t KitPngImageDataBound(int width, int height, int colourType, int bitDepth, bool interlaced);
