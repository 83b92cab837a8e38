// Test support: pictures made byte by byte, hostile ones among them: PNGs built chunk by chunk
// around a zlib stream of stored blocks (so their image data can be any length), RLE8 BMPs that
// claim any size from a few bytes, and progressive JPEGs of any number of scans, written by
// libjpeg from a scan script or by hand with empty scans.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace picture_files {

inline void AppendBig(std::string& s, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline uint32_t Crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One PNG chunk: its length, type, data and checksum.
inline std::string PngChunk(const char* type, const std::string& data) {
    std::string s;
    AppendBig(s, static_cast<uint32_t>(data.size()), 4);
    s += type;
    s += data;
    std::string checked = s.substr(4);
    AppendBig(s, Crc32(checked, 0), 4);
    return s;
}

// A zlib stream holding `raw` in stored blocks, as long as raw itself and a little.
inline std::string StoredZlib(const std::string& raw) {
    std::string s("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t count = std::min<size_t>(65535, raw.size() - at);
        s.push_back(at + count == raw.size() ? 1 : 0);
        AppendLittleEndian(s, static_cast<uint32_t>(count), 2);
        AppendLittleEndian(s, static_cast<uint32_t>(~count & 0xFFFF), 2);
        s.append(raw, at, count);
        at += count;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (char c : raw) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    AppendBig(s, b << 16 | a, 4);
    return s;
}

// The signature and IHDR of a width x height PNG (not interlaced).
inline std::string PngStart(uint32_t width, uint32_t height, int colourType, int bitDepth) {
    std::string ihdr;
    AppendBig(ihdr, width, 4);
    AppendBig(ihdr, height, 4);
    ihdr.push_back(static_cast<char>(bitDepth));
    ihdr.push_back(static_cast<char>(colourType));
    ihdr.append(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
}

// A PNG whose image data is `idat` (one chunk), then its end.
inline std::string PngWithData(uint32_t width, uint32_t height, int colourType, int bitDepth,
                               const std::string& idat) {
    return PngStart(width, height, colourType, bitDepth) + PngChunk("IDAT", idat) +
           PngChunk("IEND", "");
}

// A width x height PNG of 1-bit grey, every row `fill`: a few million pixels in well under a
// megabyte, without any compression.
inline std::string GreyPng(uint32_t width, uint32_t height, uint8_t fill = 0) {
    const size_t rowBytes = (width + 7) / 8;
    std::string raw;
    raw.reserve(height * (rowBytes + 1));
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        raw.append(rowBytes, static_cast<char>(fill));
    }
    return PngWithData(width, height, 0, 1, StoredZlib(raw));
}

// An 8-bit RLE BMP that says it is width x height and holds only the end of its pixels: a
// picture of any size in about a kilobyte.
inline std::string Rle8Bmp(int32_t width, int32_t height) {
    const uint32_t palette = 256 * 4;
    const std::string pixels("\x00\x01", 2);  // end of the picture
    std::string s = "BM";
    AppendLittleEndian(s, 54 + palette + pixels.size(), 4);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, 54 + palette, 4);
    AppendLittleEndian(s, 40, 4);
    AppendLittleEndian(s, static_cast<uint32_t>(width), 4);
    AppendLittleEndian(s, static_cast<uint32_t>(height), 4);
    AppendLittleEndian(s, 1, 2);
    AppendLittleEndian(s, 8, 2);
    AppendLittleEndian(s, 1, 4);  // RLE8
    AppendLittleEndian(s, static_cast<uint32_t>(pixels.size()), 4);
    AppendLittleEndian(s, 2835, 4);
    AppendLittleEndian(s, 2835, 4);
    AppendLittleEndian(s, 256, 4);
    AppendLittleEndian(s, 0, 4);
    for (uint32_t i = 0; i < 256; ++i) AppendLittleEndian(s, i * 0x010101u, 4);
    return s + pixels;
}

// A grey progressive JPEG of width x height in `scans` scans (2 to 65), written by libjpeg:
// the DC coefficients (in two scans, the second refining a bit, when 65 are asked for), then AC
// coefficients one per scan, the last scan taking the rest.
inline std::string ProgressiveJpeg(int width, int height, int scans) {
    std::vector<jpeg_scan_info> script;
    const bool refineDc = scans == 65;
    script.push_back({1, {0}, 0, 0, 0, refineDc ? 1 : 0});
    if (refineDc) script.push_back({1, {0}, 0, 0, 1, 0});
    const int acScans = scans - static_cast<int>(script.size());
    for (int k = 1; k <= acScans; ++k) {
        script.push_back({1, {0}, k, k == acScans ? 63 : k, 0, 0});
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>((x * 7 + y * 3) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

// A progressive JPEG frame of width x height, grey, followed by `scans` scans of the DC
// coefficients that hold no data at all, and no end: what a decoder must read scan by scan.
inline std::string EmptyScansJpeg(int width, int height, int scans) {
    std::string s("\xff\xd8", 2);
    s += std::string("\xff\xc2\x00\x0b\x08", 5);
    AppendBig(s, static_cast<uint32_t>(height), 2);
    AppendBig(s, static_cast<uint32_t>(width), 2);
    s += std::string("\x01\x01\x11\x00", 4);
    const std::string scan("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);
    s.reserve(s.size() + scan.size() * static_cast<size_t>(scans));
    for (int i = 0; i < scans; ++i) s += scan;
    return s;
}

}  // namespace picture_files
