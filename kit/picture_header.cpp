// The kit's picture-header room: the width and height of a PNG (its IHDR chunk), a BMP (the
// info header, or the old core header; a negative height is a top-down picture) or a JPEG (the
// first frame header, found by walking the markers), checked before the picture is decoded; and
// what a PNG or JPEG carries beyond its pixels: a PNG's compressed image data, a JPEG's scans.
// Every walk reads the bytes in place, once.
#include "kit/picture_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t PNG_IHDR_END = 8 + 8 + 13;  // signature, chunk length and type, IHDR fields
constexpr size_t PNG_CHUNK_FRAME = 12;        // length, type and checksum around the data
constexpr uint32_t BMP_CORE_HEADER_SIZE = 12;  // width and height in 16 bits
constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;  // and every later version, which starts alike
constexpr size_t BMP_FILE_HEADER_SIZE = 14;

// A frame header's length, precision, height and width.
constexpr size_t FRAME_HEADER_BYTES = 7;
constexpr uint8_t JPEG_SCAN = 0xDA;
constexpr uint8_t JPEG_END = 0xD9;

const char* const CUT_SHORT = "picture header cut short";

// The bytes of a picture, read only where they are.
struct Bytes {
    const uint8_t* at;
    size_t size;
    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
};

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
bool CheckPng(const Bytes& b, int sideLimit, int* width, int* height, char* reason,
              size_t reasonSize) {
    if (!b.Has(8, 16)) {
        Say(reason, reasonSize, CUT_SHORT);
        return false;
    }
    const uint8_t* chunk = b.at + 8;
    if (std::memcmp(chunk + 4, "IHDR", 4) != 0 || Big32(chunk) < 8) {
        Say(reason, reasonSize, "PNG without its IHDR header");
        return false;
    }
    return CheckSides(Big32(chunk + 8), Big32(chunk + 12), sideLimit, width, height, reason,
                      reasonSize);
}

// BMP: the 14-byte file header, then an info header whose size tells its kind.
bool CheckBmp(const Bytes& b, int sideLimit, int* width, int* height, char* reason,
              size_t reasonSize) {
    if (!b.Has(BMP_FILE_HEADER_SIZE, 12)) {
        Say(reason, reasonSize, CUT_SHORT);
        return false;
    }
    const uint8_t* info = b.at + BMP_FILE_HEADER_SIZE;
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

bool StandsAlone(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);  // TEM and the restarts
}

// JPEG: the segments after SOI, each a marker and (most) a length, up to the first frame
// header; its height comes before its width.
bool CheckJpeg(const Bytes& b, int sideLimit, int* width, int* height, char* reason,
               size_t reasonSize) {
    size_t position = 2;
    while (position < b.size) {
        if (b.at[position] != 0xFF) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        // Any number of 0xFF may pad before a marker.
        while (position < b.size && b.at[position] == 0xFF) ++position;
        if (position == b.size) break;
        const uint8_t marker = b.at[position++];
        if (StandsAlone(marker)) continue;
        if (marker == JPEG_END || marker == JPEG_SCAN) {
            Say(reason, reasonSize, "JPEG without a frame header");
            return false;
        }
        if (marker == 0x00 || marker == 0xD8) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        if (!b.Has(position, 2)) break;
        const uint32_t length = Big16(b.at + position);
        if (length < 2) {
            Say(reason, reasonSize, "JPEG header damaged");
            return false;
        }
        if (IsFrameMarker(marker)) {
            if (length < FRAME_HEADER_BYTES || !b.Has(position, FRAME_HEADER_BYTES)) break;
            const uint8_t* segment = b.at + position;
            return CheckSides(Big16(segment + 5), Big16(segment + 3), sideLimit, width, height,
                              reason, reasonSize);
        }
        position += length;
    }
    Say(reason, reasonSize, CUT_SHORT);
    return false;
}

// The scans of a JPEG up to its end marker, walking its segments and stepping over each scan's
// coded data (where 0xFF is followed by a stuffed zero or a restart marker), as the decoder
// does. A file cut short or damaged is counted as far as it goes: the decoder judges it.
int CountJpegScans(const Bytes& b, int limit) {
    size_t position = 2;
    int scans = 0;
    while (position < b.size && scans <= limit) {
        if (b.at[position] != 0xFF) {
            // Stray bytes: the decoder looks for the next marker, and so does the count.
            const void* next = std::memchr(b.at + position, 0xFF, b.size - position);
            if (next == nullptr) break;
            position = static_cast<size_t>(static_cast<const uint8_t*>(next) - b.at);
        }
        while (position < b.size && b.at[position] == 0xFF) ++position;
        if (position == b.size) break;
        const uint8_t marker = b.at[position++];
        if (marker == JPEG_END) break;
        if (marker == 0x00 || marker == 0xD8 || StandsAlone(marker)) continue;
        if (!b.Has(position, 2)) break;
        position += Big16(b.at + position);
        if (marker != JPEG_SCAN) continue;
        ++scans;
        // The coded data runs to the next marker that is neither a stuffed zero nor a restart.
        for (;;) {
            const void* next = std::memchr(b.at + std::min(position, b.size), 0xFF,
                                           b.size - std::min(position, b.size));
            if (next == nullptr) return scans;
            size_t after = static_cast<size_t>(static_cast<const uint8_t*>(next) - b.at) + 1;
            while (after < b.size && b.at[after] == 0xFF) ++after;
            if (after == b.size) return scans;
            if (b.at[after] != 0x00 && !StandsAlone(b.at[after])) {
                position = after - 1;
                break;
            }
            position = after + 1;
        }
    }
    return scans;
}

// The image data of a PNG's chunks, up to its end chunk or as far as whole chunks go.
uint64_t PngImageData(const Bytes& b) {
    uint64_t total = 0;
    size_t position = 8;
    while (b.Has(position, PNG_CHUNK_FRAME)) {
        const uint32_t length = Big32(b.at + position);
        const uint8_t* type = b.at + position + 4;
        if (!b.Has(position + PNG_CHUNK_FRAME, length)) break;
        if (std::memcmp(type, "IDAT", 4) == 0) total += length;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        position += PNG_CHUNK_FRAME + length;
    }
    return total;
}

int PngChannels(int colourType) {
    switch (colourType) {
        case 0: return 1;  // grey
        case 2: return 3;  // RGB
        case 3: return 1;  // palette index
        case 4: return 2;  // grey and alpha
        case 6: return 4;  // RGBA
        default: return 0;
    }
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

bool KitCheckPictureBytes(const uint8_t* bytes, size_t size, int sideLimit, int* width, int* height,
                          char* reason, size_t reasonSize) {
    int ignoredWidth = 0;
    int ignoredHeight = 0;
    if (width == nullptr) width = &ignoredWidth;
    if (height == nullptr) height = &ignoredHeight;
    *width = 0;
    *height = 0;
    Say(reason, reasonSize, "");
    const Bytes b{bytes, bytes == nullptr ? 0 : size};
    switch (KitPictureFormatOf(b.at, b.size)) {
        case PICTURE_PNG: return CheckPng(b, sideLimit, width, height, reason, reasonSize);
        case PICTURE_BMP: return CheckBmp(b, sideLimit, width, height, reason, reasonSize);
        case PICTURE_JPEG: return CheckJpeg(b, sideLimit, width, height, reason, reasonSize);
        default: Say(reason, reasonSize, "not a PNG, BMP or JPEG picture"); return false;
    }
}

uint64_t KitPngImageDataBound(int width, int height, int colourType, int bitDepth,
                              bool interlaced) {
    const uint64_t w = static_cast<uint64_t>(std::max(width, 0));
    const uint64_t h = static_cast<uint64_t>(std::max(height, 0));
    const uint64_t bits = static_cast<uint64_t>(PngChannels(colourType)) *
                          static_cast<uint64_t>(std::clamp(bitDepth, 1, 16));
    // Each row, its filter byte first; the seven passes of an interlaced picture hold fewer than
    // 2h rows in all, each with a filter byte and at most one byte more for its rounding.
    uint64_t rows = h * ((w * bits + 7) / 8 + 1);
    if (interlaced) rows += 4 * h + 14;
    // The worst deflate coding (fixed codes, a literal of 9 bits for each byte) and its block
    // headers stay under an eighth and a sixty-fourth more; then the zlib wrapper, and a little
    // for whatever an encoder adds at the end of a stream.
    return rows + (rows + 7) / 8 + (rows + 63) / 64 + 5 + 6 + 1024;
}

bool KitCheckPicture(const uint8_t* bytes, size_t size, const KitPictureLimits& limits,
                     KitPictureHeader* header, char* reason, size_t reasonSize) {
    const Bytes b{bytes, bytes == nullptr ? 0 : size};
    header->format = KitPictureFormatOf(b.at, b.size);
    if (!KitCheckPictureBytes(b.at, b.size, limits.side, &header->width, &header->height, reason,
                              reasonSize)) {
        return false;
    }
    const int64_t pixels = static_cast<int64_t>(header->width) * header->height;
    if (pixels > limits.pixels) {
        if (reason != nullptr && reasonSize > 0) {
            std::snprintf(reason, reasonSize, "picture header says %dx%d, over %lld pixels",
                          header->width, header->height, static_cast<long long>(limits.pixels));
        }
        return false;
    }
    if (header->format == PICTURE_JPEG && CountJpegScans(b, limits.jpegScans) > limits.jpegScans) {
        if (reason != nullptr && reasonSize > 0) {
            std::snprintf(reason, reasonSize, "JPEG of more than %d scans", limits.jpegScans);
        }
        return false;
    }
    if (header->format == PICTURE_PNG && b.Has(0, PNG_IHDR_END)) {
        const uint8_t* fields = b.at + 16;
        const uint64_t data = PngImageData(b);
        const uint64_t bound = KitPngImageDataBound(header->width, header->height, fields[9],
                                                    fields[8], fields[12] != 0);
        if (data > bound) {
            if (reason != nullptr && reasonSize > 0) {
                std::snprintf(reason, reasonSize,
                              "PNG image data of %llu bytes, over the %llu a %dx%d picture needs",
                              static_cast<unsigned long long>(data),
                              static_cast<unsigned long long>(bound), header->width,
                              header->height);
            }
            return false;
        }
    }
    return true;
}
