// Pixel drawing and image files (24-bit BMP written by hand, PNG through libpng) for the tools.
#include "tools/image.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Each channel is interpolated on its own and rounded to the nearest value. Mixing 0x000000 and
// 0xFFFFFF at t 0.5 gives 127.5, which rounds to 128, so the result is 0x808080. For t outside 0
// to 1, Rgb keeps only the low 8 bits of each channel.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return Rgb(lerp(RedOf(a), RedOf(b)), lerp(GreenOf(a), GreenOf(b)), lerp(BlueOf(a), BlueOf(b)));
}

// Set clips every pixel, so a rectangle partly off the image is cut to fit. A width or height of
// zero or less draws nothing.
void FillRect(Image& img, int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) img.Set(i, j, c);
}

// A pixel is filled when its centre (i + 0.5, j + 0.5) lies inside the ellipse. With centre (2, 2)
// and radius 1, pixel (1, 1) has its centre at (1.5, 1.5): dx and dy are both -0.5 and 0.5 ≤ 1, so
// it is filled.
void FillEllipse(Image& img, double cx, double cy, double rx, double ry, uint32_t c) {
    for (int j = int(std::floor(cy - ry)); j <= int(std::ceil(cy + ry)); ++j)
        for (int i = int(std::floor(cx - rx)); i <= int(std::ceil(cx + rx)); ++i) {
            double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) img.Set(i, j, c);
        }
}

void FillCircle(Image& img, double cx, double cy, double r, uint32_t c) {
    FillEllipse(img, cx, cy, r, r, c);
}

// Bresenham's line with one error term that covers every direction, and both ends are drawn. From
// (0,0) to (3,1): dx is 3, dy is -1 and err starts at 2, giving the pixels (0,0), (1,0), (2,1) and
// (3,1).
void DrawLine(Image& img, int x0, int y0, int x1, int y1, uint32_t c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        img.Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// With keyed set, key-coloured source pixels are skipped and show what lies beneath. Pixels that
// fall outside dst are clipped by Set.
void Blit(Image& dst, const Image& src, int x, int y, bool keyed) {
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i) {
            uint32_t c = src.pixels[j * src.width + i];
            if (!keyed || c != KEY_COLOUR) dst.Set(x + i, y + j, c);
        }
}

// Nearest-neighbour scaling: each source pixel becomes a scale by scale block. A scale of zero or
// less draws nothing.
void BlitScaled(Image& dst, const Image& src, int x, int y, int scale, bool keyed) {
    for (int j = 0; j < src.height * scale; ++j)
        for (int i = 0; i < src.width * scale; ++i) {
            uint32_t c = src.pixels[(j / scale) * src.width + i / scale];
            if (!keyed || c != KEY_COLOUR) dst.Set(x + i, y + j, c);
        }
}

void Outline(Image& img, uint32_t c) {
    // Tests are made against an unchanged copy. Otherwise outline pixels set in this pass would
    // count as solid, and the outline would spread across the whole key area.
    Image copy = img;
    for (int j = 0; j < img.height; ++j)
        for (int i = 0; i < img.width; ++i) {
            // Only key pixels become outline. Neighbours outside the image count as not solid.
            if (copy.Get(i, j) != KEY_COLOUR) continue;
            auto solid = [&](int x, int y) {
                return copy.Inside(x, y) && copy.Get(x, y) != KEY_COLOUR;
            };
            if (solid(i - 1, j) || solid(i + 1, j) || solid(i, j - 1) || solid(i, j + 1))
                img.Set(i, j, c);
        }
}

// Parts of the rectangle that lie outside src come back as KEY_COLOUR through Get.
Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.Set(i, j, src.Get(x + i, y + j));
    return out;
}

Image FlipHorizontal(const Image& src) {
    Image out(src.width, src.height);
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i) out.Set(src.width - 1 - i, j, src.Get(i, j));
    return out;
}

namespace {

// The bytes are written low byte first, the order BMP fields use.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
uint32_t Get32(const uint8_t* p) {
    // p[3] is widened to uint32_t before the shift by 24, so a top byte of 128 or more does not
    // land in the sign bit of int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool WriteBmp(const std::string& path, const Image& img) {
    // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes and is padded to
    // 16.
    int stride = (img.width * 3 + 3) & ~3;
    uint32_t dataSize = uint32_t(stride * img.height);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // The file size is the 14-byte file header plus the 40-byte info header plus the pixel data.
    // The 54 that follows is the offset of the pixels.
    Put32(b, 54 + dataSize);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);  // BITMAPINFOHEADER
    Put32(b, uint32_t(img.width));
    Put32(b, uint32_t(img.height));  // positive: rows bottom-up
    Put16(b, 1);
    Put16(b, 24);
    // 0 is uncompressed BI_RGB. The two zeros at the end say that no palette is used.
    Put32(b, 0);
    Put32(b, dataSize);
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    // Rows are written bottom first in blue, green, red order, and each is padded with zeros up to
    // the stride.
    for (int j = img.height - 1; j >= 0; --j) {
        for (int i = 0; i < img.width; ++i) {
            uint32_t c = img.pixels[j * img.width + i];
            b.push_back(uint8_t(BlueOf(c)));
            b.push_back(uint8_t(GreenOf(c)));
            b.push_back(uint8_t(RedOf(c)));
        }
        for (int p = img.width * 3; p < stride; ++p) b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose is checked as well as fwrite, because buffered data is only flushed when the file is
    // closed.
    return std::fclose(f) == 0 && ok;
}

bool ReadBmp(const std::string& path, Image& img) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    // Byte 28 is the low byte of the bits-per-pixel field, so only 24-bit files are accepted.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return false;
    uint32_t offset = Get32(&b[10]);
    int w = int(Get32(&b[18])), h = int(Get32(&b[22]));
    // A negative height marks a file whose rows are stored top first.
    bool bottomUp = h > 0;
    if (h < 0) h = -h;
    int stride = (w * 3 + 3) & ~3;
    // The file is checked to hold every padded row before any row is read.
    if (w <= 0 || h <= 0 || offset + size_t(stride) * h > b.size()) return false;
    img = Image(w, h);
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = &b[offset + size_t(stride) * (bottomUp ? h - 1 - j : j)];
        for (int i = 0; i < w; ++i) img.Set(i, j, Rgb(row[3 * i + 2], row[3 * i + 1], row[3 * i]));
    }
    return true;
}

bool WritePng(const std::string& path, const Image& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here. The structs are freed and the file closed on
    // that path as well as when png or info cannot be created.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(img.width), uint32_t(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9 is zlib's smallest output. It is slower to write but does not change the pixels.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // A single buffer of red, green and blue bytes is reused for every row.
    std::vector<uint8_t> row(size_t(img.width) * 3);
    for (int j = 0; j < img.height; ++j) {
        for (int i = 0; i < img.width; ++i) {
            uint32_t c = img.pixels[j * img.width + i];
            row[3 * i] = uint8_t(RedOf(c));
            row[3 * i + 1] = uint8_t(GreenOf(c));
            row[3 * i + 2] = uint8_t(BlueOf(c));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool ReadPng(const std::string& path, Image& img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The simplified API converts whatever the file holds to 8-bit RGB. A row stride of 0 below
    // means rows are packed with no padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return false;
    img = Image(int(image.width), int(image.height));
    for (size_t p = 0; p < img.pixels.size(); ++p)
        img.pixels[p] = Rgb(buf[3 * p], buf[3 * p + 1], buf[3 * p + 2]);
    return true;
}
