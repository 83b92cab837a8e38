// The picture header check: the sides read from PNG, BMP (info, later and core headers,
// top-down) and JPEG headers, refused when over the side limit, empty, cut short or of an
// unknown kind, and the same sides as SDL_image decodes from pictures it wrote itself.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/data_files.h"
#include "kit/picture_header.h"
#include "tests/support/test_files.h"

namespace {

// Appends the low `bytes` bytes of value, most significant first, as PNG and JPEG store their
// numbers; PutBig(s, 17, 2) appends 00 11, and any higher bits are dropped.
void PutBig(std::string& s, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The PNG signature and an IHDR chunk (RGB, 8 bits; the checksum is not looked at).
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // IHDR's data length, 13: width 4, height 4, then depth, colour type, compression, filter and
    // interlace one byte each; the whole header comes to 8 + 4 + 4 + 13 + 4 = 33 bytes.
    PutBig(s, 13, 4);
    s += "IHDR";
    PutBig(s, width, 4);
    PutBig(s, height, 4);
    // Bit depth 8, colour type 2 (RGB), and zero compression, filter and interlace.
    s += std::string("\x08\x02\0\0\0", 5);
    // A zero CRC where the chunk's checksum would be.
    PutBig(s, 0, 4);
    return s;
}

// The BMP file header and an info header of infoSize bytes (40 and up: 32-bit sides).
std::string BmpHeader(int32_t width, int32_t height, uint32_t infoSize = 40) {
    std::string s = "BM";
    // File size and pixel offset both name the end of the header, as no pixels follow.
    AppendLittleEndian(s, 14 + infoSize, 4);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, 14 + infoSize, 4);
    // The info header opens with its own size, which is how the check tells the header kinds
    // apart: 40 and 124 are read, 20 is refused.
    AppendLittleEndian(s, infoSize, 4);
    // Sides go in as 32-bit two's complement, so BmpHeader(24, -10) writes a top-down height and
    // INT32_MIN its most negative one.
    AppendLittleEndian(s, static_cast<uint32_t>(width), 4);
    AppendLittleEndian(s, static_cast<uint32_t>(height), 4);
    AppendLittleEndian(s, 1, 2);
    AppendLittleEndian(s, 24, 2);
    // Zero-fills the rest of the info header after the 16 bytes written so far (size, width,
    // height, planes, bits); for 40 that is 24 bytes, 54 in all, and substr(0, 25) stops one byte
    // short of the height.
    s.append(infoSize - 16, '\0');
    return s;
}

// The old OS/2 core header: 16-bit sides.
std::string BmpCoreHeader(uint16_t width, uint16_t height) {
    std::string s = "BM";
    // 26 = the 14-byte file header plus the 12-byte core header, whose sides are unsigned 16 bits.
    AppendLittleEndian(s, 26, 4);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, 26, 4);
    AppendLittleEndian(s, 12, 4);
    AppendLittleEndian(s, width, 2);
    AppendLittleEndian(s, height, 2);
    AppendLittleEndian(s, 1, 2);
    AppendLittleEndian(s, 24, 2);
    return s;
}

// SOI, a JFIF APP0 segment, then `between` and a frame header with the given marker.
std::string Jpeg(uint16_t width, uint16_t height, uint8_t frameMarker = 0xC0,
                 const std::string& between = "") {
    std::string s("\xff\xd8", 2);
    // APP0 of length 16 (its own two length bytes and 14 more), 18 bytes with its marker, so the
    // frame or `between` starts at byte 20.
    s += std::string("\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    // Whatever a case puts here comes before the frame marker: tables the check must skip, fill
    // bytes, a stray byte or a bad length.
    s += between;
    s += std::string("\xff", 1);
    s.push_back(static_cast<char>(frameMarker));
    // Frame length 17: two length bytes, precision, height and width two each, a count, and three
    // components of three bytes.
    PutBig(s, 17, 2);
    s.push_back(8);
    // A frame header gives the height before the width; Jpeg(40, 30) ends up 39 bytes long, and
    // substr(0, 26) cuts it inside the height.
    PutBig(s, height, 2);
    PutBig(s, width, 2);
    s += std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
    return s;
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    // The check must write 0 into both sides when it refuses, since the loop compares them with
    // these.
    int width, height;   // 0 when refused
    const char* reason;  // "" when accepted
};

TEST(PictureHeader, ReadsTheSidesOrSaysWhyNot) {
    // A DQT segment of length 0x43 = 67: two length bytes, one table byte and 64 values, skipped
    // by its length; put before the frame, substr(0, 40) cuts inside it.
    const std::string dqt = std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');
    const HeaderCase cases[] = {
        {"PNG", PngHeader(16, 8), 16, 8, ""},
        {"PNG at the limit", PngHeader(4096, 4096), 4096, 4096, ""},
        {"PNG one over in width", PngHeader(4097, 1), 0, 0,
         "picture header says 4097x1, over 4096 per side"},
        {"PNG one over in height", PngHeader(1, 4097), 0, 0,
         "picture header says 1x4097, over 4096 per side"},
        {"PNG 20000x20000", PngHeader(20000, 20000), 0, 0,
         "picture header says 20000x20000, over 4096 per side"},
        {"PNG sides past 31 bits", PngHeader(0xFFFFFFFF, 2), 0, 0,
         "picture header says 4294967295x2, over 4096 per side"},
        {"PNG zero width", PngHeader(0, 5), 0, 0, "picture header says 0x5, no pixels"},
        {"PNG cut in its IHDR", PngHeader(16, 8).substr(0, 20), 0, 0, "picture header cut short"},
        {"PNG signature alone", PngHeader(16, 8).substr(0, 8), 0, 0, "picture header cut short"},
        {"PNG whose first chunk is not IHDR", PngHeader(16, 8).replace(12, 4, "IDAT"), 0, 0,
         "PNG without its IHDR header"},
        {"BMP info header", BmpHeader(24, 10), 24, 10, ""},
        {"BMP top-down", BmpHeader(24, -10), 24, 10, ""},
        {"BMP version 5 header", BmpHeader(7, 3, 124), 7, 3, ""},
        {"BMP 30000x30000", BmpHeader(30000, 30000), 0, 0,
         "picture header says 30000x30000, over 4096 per side"},
        {"BMP top-down too tall", BmpHeader(5, -9000), 0, 0,
         "picture header says 5x9000, over 4096 per side"},
        {"BMP most negative height", BmpHeader(5, INT32_MIN), 0, 0,
         "picture header says 5x2147483648, over 4096 per side"},
        {"BMP negative width", BmpHeader(-5, 4), 0, 0, "picture header says -5x4, no pixels"},
        {"BMP zero height", BmpHeader(5, 0), 0, 0, "picture header says 5x0, no pixels"},
        {"BMP core header", BmpCoreHeader(33, 17), 33, 17, ""},
        {"BMP core header too wide", BmpCoreHeader(9000, 17), 0, 0,
         "picture header says 9000x17, over 4096 per side"},
        {"BMP header of an unknown size", BmpHeader(5, 5, 20), 0, 0,
         "BMP header of unknown size 20"},
        {"BMP cut in its info header", BmpHeader(5, 5).substr(0, 25), 0, 0,
         "picture header cut short"},
        {"BMP magic alone", "BM", 0, 0, "picture header cut short"},
        {"JPEG baseline", Jpeg(40, 30), 40, 30, ""},
        {"JPEG progressive after a table", Jpeg(640, 480, 0xC2, dqt), 640, 480, ""},
        {"JPEG fill bytes and a restart marker",
         Jpeg(3, 2, 0xC1, std::string("\xff\xff\xff\xd3", 4)), 3, 2, ""},
        {"JPEG DHT is no frame", Jpeg(3, 2, 0xC1, std::string("\xff\xc4\x00\x02", 4)), 3, 2, ""},
        {"JPEG 9000 wide", Jpeg(9000, 30), 0, 0, "picture header says 9000x30, over 4096 per side"},
        {"JPEG 65535 tall", Jpeg(30, 65535, 0xC2), 0, 0,
         "picture header says 30x65535, over 4096 per side"},
        {"JPEG height left to a later marker", Jpeg(30, 0), 0, 0,
         "picture header says 30x0, no pixels"},
        {"JPEG scan before any frame",
         std::string("\xff\xd8\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 12), 0, 0,
         "JPEG without a frame header"},
        {"JPEG end before any frame", std::string("\xff\xd8\xff\xd9", 4), 0, 0,
         "JPEG without a frame header"},
        {"JPEG stray byte between segments", Jpeg(3, 2, 0xC0, "x"), 0, 0, "JPEG header damaged"},
        {"JPEG segment length under 2", Jpeg(3, 2, 0xC0, std::string("\xff\xfe\x00\x01", 4)), 0, 0,
         "JPEG header damaged"},
        {"JPEG cut in its frame header", Jpeg(40, 30).substr(0, 26), 0, 0,
         "picture header cut short"},
        {"JPEG cut in a segment it skips", Jpeg(40, 30, 0xC0, dqt).substr(0, 40), 0, 0,
         "picture header cut short"},
        {"JPEG SOI alone", std::string("\xff\xd8", 2), 0, 0, "picture header cut short"},
        {"GIF", "GIF89a\x05\x00\x05\x00", 0, 0, "not a PNG, BMP or JPEG picture"},
        {"text", "S:1\n", 0, 0, "not a PNG, BMP or JPEG picture"},
        {"empty", "", 0, 0, "not a PNG, BMP or JPEG picture"},
    };
    for (const HeaderCase& c : cases) {
        // The sides start at -1 and the reason at "unchanged", so every expectation shows the
        // check wrote all three, the zeros and the empty reason included.
        int width = -1;
        int height = -1;
        char reason[256] = "unchanged";
        const bool accepted =
            KitCheckPictureBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                 KIT_PICTURE_SIDE_LIMIT, &width, &height, reason, sizeof reason);
        // Accepted exactly when the case expects no reason.
        EXPECT_EQ(accepted, c.reason[0] == '\0') << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
}

// Pictures written by SDL and SDL_image themselves, read back by the check and by the decoder.
TEST(PictureHeader, AgreesWithTheDecoderOnPicturesSdlWrote) {
    struct Written {
        const char* format;
        int width, height;
    } const pictures[] = {{"BMP", 37, 11}, {"PNG", 5, 300}, {"JPEG", 123, 45}};
    for (const Written& p : pictures) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 24, SDL_PIXELFORMAT_RGB24);
        ASSERT_NE(surface, nullptr);
        // One colour over the whole surface, so the JPEG's lossy coding cannot change its sides.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 71, 108, 108));
        // The fixed buffer must hold the largest picture saved; the 24-bit 37x11 BMP needs little,
        // the 123x45 JPEG at quality 90 somewhat more.
        char buffer[200000];
        // Saving writes into the buffer, and the stream's position afterwards is the number of
        // bytes written, the size given to the check.
        SDL_RWops* out = SDL_RWFromMem(buffer, sizeof buffer);
        int saved = -1;
        // The 0 leaves the stream open after saving, so SDL_RWtell can still read its position.
        if (std::string(p.format) == "BMP") saved = SDL_SaveBMP_RW(surface, out, 0);
        if (std::string(p.format) == "PNG") saved = IMG_SavePNG_RW(surface, out, 0);
        if (std::string(p.format) == "JPEG") saved = IMG_SaveJPG_RW(surface, out, 0, 90);
        const size_t size = static_cast<size_t>(SDL_RWtell(out));
        SDL_RWclose(out);
        SDL_FreeSurface(surface);
        // Asserted only after the surface and stream are freed, so a failed save leaks neither.
        ASSERT_EQ(saved, 0) << p.format;

        int width = 0;
        int height = 0;
        char reason[256];
        EXPECT_TRUE(KitCheckPictureBytes(reinterpret_cast<const uint8_t*>(buffer), size,
                                         KIT_PICTURE_SIDE_LIMIT, &width, &height, reason,
                                         sizeof reason))
            << p.format << ": " << reason;
        EXPECT_EQ(width, p.width) << p.format;
        EXPECT_EQ(height, p.height) << p.format;
        // The 1 makes IMG_Load_RW close the read stream itself, whether or not it decodes.
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(buffer, static_cast<int>(size)), 1);
        ASSERT_NE(decoded, nullptr) << p.format;
        EXPECT_EQ(decoded->w, p.width) << p.format;
        EXPECT_EQ(decoded->h, p.height) << p.format;
        SDL_FreeSurface(decoded);
    }
}

}  // namespace
