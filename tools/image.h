// Plain RGB images for the data generator: pixel drawing, simple shapes, and writing them as
// 24-bit BMP or PNG files. Every colour is 0xRRGGBB; the key colour marks transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t KEY_COLOUR = 0x476C6C;  // red 71, green 108, blue 108

inline uint32_t Rgb(int r, int g, int b) {
    return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}
inline int RedOf(uint32_t c) {
    return int(c >> 16) & 255;
}
inline int GreenOf(uint32_t c) {
    return int(c >> 8) & 255;
}
inline int BlueOf(uint32_t c) {
    return int(c) & 255;
}
uint32_t Mix(uint32_t a, uint32_t b, double t);  // a at t 0, b at t 1

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = KEY_COLOUR) : width(w), height(h), pixels(w * h, fill) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t Get(int x, int y) const { return Inside(x, y) ? pixels[y * width + x] : KEY_COLOUR; }
    void Set(int x, int y, uint32_t c) {
        if (Inside(x, y)) pixels[y * width + x] = c;
    }
};

void FillRect(Image& img, int x, int y, int w, int h, uint32_t c);
void FillCircle(Image& img, double cx, double cy, double r, uint32_t c);
void FillEllipse(Image& img, double cx, double cy, double rx, double ry, uint32_t c);
void DrawLine(Image& img, int x0, int y0, int x1, int y1, uint32_t c);
void Blit(Image& dst, const Image& src, int x, int y, bool keyed = true);
void BlitScaled(Image& dst, const Image& src, int x, int y, int scale, bool keyed = true);
// Surrounds every non-key pixel with an outline colour on key pixels (4-neighbourhood).
void Outline(Image& img, uint32_t c);
Image Crop(const Image& src, int x, int y, int w, int h);
Image FlipHorizontal(const Image& src);

bool WriteBmp(const std::string& path, const Image& img);
bool WritePng(const std::string& path, const Image& img);
bool ReadPng(const std::string& path, Image& img);
bool ReadBmp(const std::string& path, Image& img);
