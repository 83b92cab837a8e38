// A picture's size read from its header alone (PNG, BMP, JPEG), so that a file claiming a huge
// picture is refused before anything is decoded. No SDL header: the fuzzer runs it on bytes.
#pragma once

#include <cstddef>
#include <cstdint>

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
