// The kit's picture-header room: the width and height of a PNG (its IHDR chunk), a BMP (the
// info header, or the old core header; a negative height is a top-down picture) or a JPEG (the
// first frame header, found by walking the markers), checked before the picture is decoded.
#include "kit/picture_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t BMP_CORE_HEADER_SIZE = 12;  // width and height in 16 bits
constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;  // and every later version, which starts alike
constexpr uint64_t BMP_FILE_HEADER_SIZE = 14;

// A frame header's length, precision, height and width.
constexpr size_t FRAME_HEADER_BYTES = 7;

const char* const CUT_SHORT = "picture header cut short";

struct Reader {
    PictureReadAt readAt;
    void* source;
};

bool ReadExact(const Reader& reader, uint64_t offset, uint8_t* out, size_t size) {
    return reader.readAt(reader.source, offset, out, size) == size;
}

uint32_t Big16(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 8 | b[1];
}
uint32_t Big32(const uint8_t* b) {
    return Big16(b) << 16 | Big16(b + 2);
}
uint32_t Little16(const uint8_t* b) {
    return static_cast<uint32_t>(b[1]) << 8 | b[0];
}
uint32_t Little32(const uint8_t* b) {
    return Little16(b + 2) << 16 | Little16(b);
}

void Say(char* reason, size_t reasonSize, const char* text) {
    if (reason != nullptr && reasonSize > 0) std::snprintf(reason, reasonSize, "%s", text);
}

// The sides as the header gives them, checked against the limit.
bool CheckSides(int64_t w, int64_t h, int sideLimit, int* width, int* height, char* reason,
                size_t reasonSize) {
    const bool empty = w <= 0 || h <= 0;
    if (empty || w > sideLimit || h > sideLimit) {
        if (reason != nullptr && reasonSize > 0) {
            char verdict[32] = "no pixels";
            if (!empty) std::snprintf(verdict, sizeof verdict, "over %d per side", sideLimit);
            std::snprintf(reason, reasonSize, "picture header says %lldx%lld, %s",
                          static_cast<long long>(w), static_cast<long long>(h), verdict);
        }
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// PNG: the signature, then the IHDR chunk, whose first fields are the width and the height.
bool CheckPng(const Reader& reader, int sideLimit, int* width, int* height, char* reason,
              size_t reasonSize) {
    uint8_t chunk[16];
    if (!ReadExact(reader, 8, chunk, sizeof chunk)) {
        Say(reason, reasonSize, CUT_SHORT);
        return false;
    }
    if (std::memcmp(chunk + 4, "IHDR", 4) != 0 || Big32(chunk) < 8) {
        Say(reason, reasonSize, "PNG without its IHDR header");
        return false;
    }
    return CheckSides(Big32(chunk + 8), Big32(chunk + 12), sideLimit, width, height, reason,
                      reasonSize);
}

// BMP: the 14-byte file header, then an info header whose size tells its kind.
bool CheckBmp(const Reader& reader, int sideLimit, int* width, int* height, char* reason,
              size_t reasonSize) {
    uint8_t info[12];
    if (!ReadExact(reader, BMP_FILE_HEADER_SIZE, info, sizeof info)) {
        Say(reason, reasonSize, CUT_SHORT);
        return false;
    }
    const uint32_t infoSize = Little32(info);
    int64_t w = 0;
    int64_t h = 0;
    if (infoSize == BMP_CORE_HEADER_SIZE) {
        w = Little16(info + 4);
        h = Little16(info + 6);
    } else if (infoSize >= BMP_INFO_HEADER_SIZE) {
        w = static_cast<int32_t>(Little32(info + 4));
        h = static_cast<int32_t>(Little32(info + 8));
        if (h < 0) h = -h;  // rows stored top-down
    } else {
        if (reason != nullptr && reasonSize > 0) {
            std::snprintf(reason, reasonSize, "BMP header of unknown size %u",
                          static_cast<unsigned>(infoSize));
        }
        return false;
    }
    return CheckSides(w, h, sideLimit, width, height, reason, reasonSize);
}

bool IsFrameMarker(uint8_t marker) {
    // SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: the segments after SOI, each a marker and (most) a length, up to the first frame
// header; its height comes before its width.
bool CheckJpeg(const Reader& reader, int sideLimit, int* width, int* height, char* reason,
               size_t reasonSize) {
    uint64_t position = 2;
    for (;;) {
        uint8_t byte;
        if (!ReadExact(reader, position, &byte, 1)) break;
        if (byte != 0xFF) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        // Any number of 0xFF may pad before a marker.
        do {
            ++position;
            if (!ReadExact(reader, position, &byte, 1)) {
                Say(reason, reasonSize, CUT_SHORT);
                return false;
            }
        } while (byte == 0xFF);
        const uint8_t marker = byte;
        ++position;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) {
            Say(reason, reasonSize, "JPEG without a frame header");
            return false;
        }
        if (marker == 0x00 || marker == 0xD8) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        uint8_t segment[FRAME_HEADER_BYTES];
        if (!ReadExact(reader, position, segment, 2)) break;
        const uint32_t length = Big16(segment);
        if (length < 2) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        if (IsFrameMarker(marker)) {
            if (length < FRAME_HEADER_BYTES ||
                !ReadExact(reader, position, segment, sizeof segment)) {
                break;
            }
            return CheckSides(Big16(segment + 5), Big16(segment + 3), sideLimit, width, height,
                              reason, reasonSize);
        }
        position += length;
    }
    Say(reason, reasonSize, CUT_SHORT);
    return false;
}

size_t ReadFromBytes(void* source, uint64_t offset, uint8_t* out, size_t size) {
    const auto* bytes = static_cast<const std::pair<const uint8_t*, size_t>*>(source);
    if (offset >= bytes->second) return 0;
    const size_t count = std::min<uint64_t>(size, bytes->second - offset);
    std::memcpy(out, bytes->first + offset, count);
    return count;
}

}  // namespace

PictureFormat KitPictureFormatOf(const uint8_t* start, size_t size) {
    if (size >= sizeof PNG_SIGNATURE &&
        std::memcmp(start, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0) {
        return PICTURE_PNG;
    }
    if (size >= 2 && start[0] == 'B' && start[1] == 'M') return PICTURE_BMP;
    if (size >= 2 && start[0] == 0xFF && start[1] == 0xD8) return PICTURE_JPEG;
    return PICTURE_UNKNOWN;
}

bool KitCheckPictureHeader(PictureReadAt readAt, void* source, int sideLimit, int* width,
                           int* height, char* reason, size_t reasonSize) {
    int ignoredWidth = 0;
    int ignoredHeight = 0;
    if (width == nullptr) width = &ignoredWidth;
    if (height == nullptr) height = &ignoredHeight;
    *width = 0;
    *height = 0;
    Say(reason, reasonSize, "");
    const Reader reader{readAt, source};
    uint8_t magic[8];
    const size_t got = readAt(source, 0, magic, sizeof magic);
    switch (KitPictureFormatOf(magic, got)) {
        case PICTURE_PNG: return CheckPng(reader, sideLimit, width, height, reason, reasonSize);
        case PICTURE_BMP: return CheckBmp(reader, sideLimit, width, height, reason, reasonSize);
        case PICTURE_JPEG: return CheckJpeg(reader, sideLimit, width, height, reason, reasonSize);
        default: Say(reason, reasonSize, "not a PNG, BMP or JPEG picture"); return false;
    }
}

bool KitCheckPictureBytes(const uint8_t* bytes, size_t size, int sideLimit, int* width, int* height,
                          char* reason, size_t reasonSize) {
    std::pair<const uint8_t*, size_t> source{bytes, bytes == nullptr ? 0 : size};
    return KitCheckPictureHeader(ReadFromBytes, &source, sideLimit, width, height, reason,
                                 reasonSize);
}
