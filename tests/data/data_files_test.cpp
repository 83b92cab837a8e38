// The shipped data set as the build writes it beside the game: the sprite sheet holds every
// image the game draws where the game cuts it and nothing in the spare sets; every picture,
// track, effect and list has the form the game expects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tools/sheet_layout.h"

namespace {

// The sheet's key colour; every pixel test below counts a pixel as transparent exactly when it
// equals this value.
constexpr uint32_t KEY = 0x476C6C;

// A missing or unreadable file yields an empty vector, which the size checks at each call site
// then reject.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to uint32_t before the 24-bit shift so that a byte of 0x80 or more
    // does not shift into the sign bit of a plain int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

std::string DataPath(const std::string& name) {
    // GAME_DATA_DIR comes from the build and points at the data set written beside the game.
    return std::string(GAME_DATA_DIR) + "/" + name;
}

// A 24-bit uncompressed BMP as 0xRRGGBB pixels, top row first; empty when not such a file.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Row-major with no bounds check: callers must keep x below width and y below height.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Bitmap ReadBitmap(const std::string& path) {
    Bitmap bmp;
    std::vector<uint8_t> b = ReadAll(path);
    // The checks use the standard 54-byte BMP header: bits per pixel at offset 28 must be 24 and
    // the compression field at 30 must be 0. Anything else returns a Bitmap with width 0, which
    // fails the size assertions of every caller.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24 || Le32(b, 30) != 0) return bmp;
    int w = int(Le32(b, 18)), h = int(Le32(b, 22));
    // Each BMP row is padded to a multiple of 4 bytes: a width of 320 gives 960 bytes unchanged,
    // while a width of 10 gives 30, rounded up to 32. The offset field at byte 10 says where the
    // pixels start.
    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3), offset = Le32(b, 10);
    if (w <= 0 || h <= 0 || offset + stride * h > b.size()) return bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.pixels.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // BMP rows are stored bottom-up, so image row y is read from file row h-1-y.
            const uint8_t* p = &b[offset + stride * (h - 1 - y) + 3 * x];
            // Each pixel's bytes are stored blue, green, red; they are reassembled here as
            // 0xRRGGBB.
            bmp.pixels[size_t(y) * w + x] = uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
        }
    return bmp;
}

// Whether pixel (x, y) of the sheet lies in an image that the game draws, of any set.
bool InDrawnImage(int x, int y) {
    // Every sheet pixel checked rescans every image of every set, so cost grows with the sheet's
    // area times the number of images.
    for (const SheetSet& s : sheetSets)
        for (int m = 0; m < s.count; ++m) {
            int ix = SpriteX(s, m), iy = SpriteY(s, m);
            if (IsDrawn(s, m) && x >= ix && x < ix + s.w && y >= iy && y < iy + s.h) return true;
        }
    return false;
}

class SpriteSheet : public ::testing::Test {
   protected:
    // The sheet is loaded once for the whole suite and shared through the static pointer;
    // TearDownTestSuite frees it.
    static void SetUpTestSuite() { sheet = new Bitmap(ReadBitmap(DataPath("dats/bmp.bmp"))); }
    static void TearDownTestSuite() { delete sheet; }
    static Bitmap* sheet;
};
Bitmap* SpriteSheet::sheet = nullptr;

TEST_F(SpriteSheet, Is320By728) {
    EXPECT_EQ(sheet->width, 320);
    EXPECT_EQ(sheet->height, 728);
}

TEST_F(SpriteSheet, EveryDrawnImageHoldsAPictureAndTransparency) {
    // Asserting the layout's constants against the file first keeps the At calls below inside the
    // pixel vector.
    ASSERT_EQ(sheet->width, SHEET_WIDTH);
    ASSERT_EQ(sheet->height, SHEET_HEIGHT);
    for (const SheetSet& s : sheetSets)
        for (int m = 0; m < s.count; ++m) {
            if (!IsDrawn(s, m)) continue;
            int x0 = SpriteX(s, m), y0 = SpriteY(s, m), solid = 0;
            // These stop the test before At would read beyond a row or the end of the sheet.
            ASSERT_LE(x0 + s.w, SHEET_WIDTH) << s.name << " " << m;
            ASSERT_LE(y0 + s.h, SHEET_HEIGHT) << s.name << " " << m;
            for (int y = y0; y < y0 + s.h; ++y)
                for (int x = x0; x < x0 + s.w; ++x) solid += sheet->At(x, y) != KEY;
            // A recognisable picture, not a stray pixel; tiles may fill their whole cell.
            EXPECT_GE(solid, s.w * s.h / 16) << s.name << " image " << m << " is (nearly) empty";
            // The "tiles" set is exempt from the transparency check. For every other set, a 16x16
            // image needs at least 16 solid pixels (256/16) and at most 255.
            if (std::string(s.name) != "tiles") {
                EXPECT_LT(solid, s.w * s.h) << s.name << " image " << m << " has no transparency";
            }
        }
}

TEST_F(SpriteSheet, SpareSetsAreTransparentWhereNoDrawnImageOverlapsThem) {
    ASSERT_EQ(sheet->width, SHEET_WIDTH);
    // The count guards the skip below: if more pixels were left out as overlapping drawn images,
    // the final total of 1280 + 2048 = 3328 would not match.
    int checked = 0;
    for (const SheetSet& s : sheetSets) {
        // A set counts as spare here only when *s.drawn is false.
        if (*s.drawn) continue;
        for (int m = 0; m < s.count; ++m)
            for (int y = SpriteY(s, m); y < SpriteY(s, m) + s.h; ++y)
                for (int x = SpriteX(s, m); x < SpriteX(s, m) + s.w; ++x) {
                    if (InDrawnImage(x, y)) continue;  // spare A shares pixels with the sword
                    ++checked;
                    EXPECT_EQ(sheet->At(x, y), KEY)
                        << s.name << " image " << m << " at " << x << "," << y;
                }
    }
    // Spare A keeps images 0 and 4 to 7 to itself, spare B both of its images.
    EXPECT_EQ(checked, 5 * 16 * 16 + 2 * 32 * 32);
}

TEST_F(SpriteSheet, UnusedSwordSlotsStayEmptySoNoStrayAfterImageShows) {
    // Sword image 16 does not exist, so the wind-up leaves no trail; images 0 and 7 to 10 are
    // never drawn: they must not carry a picture that could be mistaken for one.
    const SheetSet& sword = sheetSets[SET_SWORD];
    // Each of these five slots is checked over a fixed 16x16 area, whatever the set's w and h.
    for (int m : {0, 7, 8, 9, 10})
        for (int y = SpriteY(sword, m); y < SpriteY(sword, m) + 16; ++y)
            for (int x = SpriteX(sword, m); x < SpriteX(sword, m) + 16; ++x)
                EXPECT_EQ(sheet->At(x, y), KEY) << "sword image " << m;
}

TEST_F(SpriteSheet, AwakenedPlayerLooksDifferentFromThePlainOne) {
    const SheetSet& p = sheetSets[SET_PLAYER];
    // Each plain image m from 0 to 15 is paired with image m + 20 of the same set. At least 12 of
    // the 256 pixels must differ.
    for (int m = 0; m <= 15; ++m) {
        if (!IsDrawn(p, m)) continue;
        int differ = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                differ += sheet->At(SpriteX(p, m) + x, SpriteY(p, m) + y) !=
                          sheet->At(SpriteX(p, m + 20) + x, SpriteY(p, m + 20) + y);
        EXPECT_GE(differ, 12) << "player image " << m;
    }
}

TEST_F(SpriteSheet, CannonsStandOnTheBottomEdgeOfTheirImages) {
    for (int set : {SET_TRAP_CANNON, SET_BIG_CANNON}) {
        const SheetSet& s = sheetSets[set];
        for (int m = 0; m < 2; ++m) {
            // The test needs more than 10 solid pixels along the image's bottom row. It also needs
            // all 13 pixels of column 14, rows 90 to 102 of the image, to be solid.
            int bottom = SpriteY(s, m) + s.h - 1, onFloor = 0, muzzle = 0;
            for (int x = SpriteX(s, m); x < SpriteX(s, m) + s.w; ++x)
                onFloor += sheet->At(x, bottom) != KEY;
            // The shots leave from 14 px in and 96 px down: the barrel's mouth is there.
            for (int dy = -6; dy <= 6; ++dy)
                muzzle += sheet->At(SpriteX(s, m) + 14, SpriteY(s, m) + 96 + dy) != KEY;
            EXPECT_GT(onFloor, 10) << s.name << " " << m;
            EXPECT_EQ(muzzle, 13) << s.name << " " << m;
        }
    }
}

// ---- Pictures -------------------------------------------------------------------------------

struct PictureCase {
    // The file name under dats; a name containing ".png" takes the PNG branch of the test.
    const char* file;
    int width, height;
    bool keyedOverlay;                  // drawn keyed over the field: transparent round a banner
    int bannerTop = 0, bannerRows = 0;  // the rows of the banner's body (keyed pictures only)
};

// GoogleTest calls this overload to print a case in failure messages instead of raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.file << ", " << c.width << "x" << c.height
        << (c.keyedOverlay ? ", keyed overlay" : "");
}

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, HaveTheSizeTheGameDrawsAndTheRightTransparency) {
    const PictureCase& c = GetParam();
    std::string path = DataPath(std::string("dats/") + c.file);
    std::vector<uint8_t> b = ReadAll(path);
    ASSERT_GE(b.size(), 32u) << path;
    // PNG files are checked only for the 8-byte signature and the IHDR width and height, which are
    // big-endian at offsets 16 and 20. Their transparency is not examined.
    if (std::string(c.file).find(".png") != std::string::npos) {
        const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_TRUE(std::equal(signature, signature + 8, b.begin())) << path;
        EXPECT_EQ(Be32(b, 16), uint32_t(c.width));
        EXPECT_EQ(Be32(b, 20), uint32_t(c.height));
        return;
    }
    Bitmap bmp = ReadBitmap(path);
    ASSERT_EQ(bmp.width, c.width) << path;
    ASSERT_EQ(bmp.height, c.height) << path;
    int key = 0, keyInBanner = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            bool isKey = bmp.At(x, y) == KEY;
            key += isKey;
            // The banner zone spans columns 120 to 199, 80 columns wide, and bannerRows rows from
            // bannerTop. For non-keyed cases bannerRows is 0, so this count stays 0.
            keyInBanner +=
                isKey && x >= 120 && x < 200 && y >= c.bannerTop && y < c.bannerTop + c.bannerRows;
        }
    if (c.keyedOverlay) {
        EXPECT_GT(key, bmp.width * bmp.height / 2) << "mostly transparent";
        EXPECT_EQ(bmp.At(0, 0), KEY);
        EXPECT_EQ(bmp.At(319, 239), KEY);
        // With 24 banner rows the zone has 1920 pixels, and fewer than 480 of them may be key, so
        // at least three quarters of the banner is opaque.
        EXPECT_LT(keyInBanner, 80 * c.bannerRows / 4) << "a banner at y " << c.bannerTop;
        // The game writes its retry prompt at y 200: nothing of the picture may sit under it.
        for (int y = 196; y < 216; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(bmp.At(x, y), KEY) << x << "," << y;
    } else {
        // Opaque pictures are drawn without keying, so any key-coloured pixel would show as that
        // colour.
        EXPECT_EQ(key, 0) << "drawn opaque: no key colour";
    }
}

INSTANTIATE_TEST_SUITE_P(DataSet, Pictures,
                         ::testing::Values(PictureCase{"moriback.png", 320, 240, false},
                                           PictureCase{"mori_cave.png", 320, 240, false},
                                           PictureCase{"mori_red.png", 320, 240, false},
                                           PictureCase{"bmpaa.png", 64, 64, false},
                                           PictureCase{"title.bmp", 320, 240, false},
                                           PictureCase{"gameyod.bmp", 320, 240, true, 172, 24},
                                           PictureCase{"gameover.bmp", 320, 240, true, 172, 24},
                                           PictureCase{"gameclea.bmp", 320, 240, true, 172, 24},
                                           PictureCase{"bmpresipi.bmp", 320, 1200, false}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             // The test name is built from the file name by TestNameOf.
                             return TestNameOf(info.param.file);
                         });

// ---- Sound ----------------------------------------------------------------------------------

std::vector<std::string> EffectList() {
    // If the list is missing, the loop below reads nothing and the list is empty.
    std::ifstream in(DataPath("snds/0sndcfg.txt"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') names.push_back(line);
    return names;
}

TEST(SoundEffectList, StartsWithACommentAndNamesNineteenWaveFiles) {
    std::ifstream in(DataPath("snds/0sndcfg.txt"));
    std::string first;
    // The first raw line must exist and must be a comment, before any filtering.
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(first[0], '#');
    std::vector<std::string> names = EffectList();
    ASSERT_EQ(names.size(), 19u);
    for (const std::string& n : names) {
        // A carriage return left by CRLF line endings would become part of the file name the game
        // opens.
        EXPECT_EQ(n.find('\r'), std::string::npos);
        std::vector<uint8_t> b = ReadAll(DataPath("snds/" + n));
        ASSERT_GE(b.size(), 44u) << n;
        // A WAV file starts with "RIFF", a 4-byte size, then "WAVE" and the "fmt " chunk tag, so
        // bytes 8 to 15 read "WAVEfmt ".
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << n;
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ") << n;
    }
}

TEST(SoundEffectList, EffectsAreShortAndPeakBelowTheMusic) {
    for (const std::string& n : EffectList()) {
        std::vector<uint8_t> b = ReadAll(DataPath("snds/" + n));
        ASSERT_GE(b.size(), 44u) << n;
        // In the canonical 44-byte WAV header, bits per sample sit at offset 34.
        ASSERT_EQ(b[34], 16) << n << ": 16-bit samples";
        // Sample rate is at 24, the channel count at 22 (low byte only) and the data size at 40.
        // This assumes the data chunk directly follows a 16-byte fmt chunk.
        uint32_t rate = Le32(b, 24), channels = b[22], size = Le32(b, 40);
        ASSERT_LE(44 + size_t(size), b.size()) << n;
        // Each sample is 2 bytes per channel. For example, 11025 data bytes at 22050 Hz mono give
        // 11025 / 44100 = 0.25 s.
        double seconds = double(size) / (2.0 * channels * rate);
        EXPECT_GT(seconds, 0.01) << n;
        EXPECT_LT(seconds, 1.5) << n;
        int peak = 0;
        for (size_t i = 44; i + 1 < 44 + size_t(size); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(b[i] | b[i + 1] << 8))));
        // The music is normalised to 0.8 of full scale and averages above 0.15 (RMS); effects
        // peak at or under 0.5 and their loudest 50 ms stay under the music's average.
        EXPECT_GT(peak, 32767 / 10) << n << " is nearly silent";
        // The peak must lie between 3276 and 16384, that is, between 0.1 and 0.5 of full scale.
        EXPECT_LE(peak, 32767 / 2 + 1) << n;
        // The window is rate/20 samples of 2 bytes each. At 22050 Hz that is 1102 × 2 = 2204
        // bytes, and the step is 2204/20 × 2 = 220 bytes.
        const size_t window = rate / 20 * 2;
        double loudest = 0.0;
        for (size_t at = 44; at + window <= 44 + size_t(size); at += window / 20 * 2) {
            double sum = 0.0;
            for (size_t i = at; i < at + window; i += 2) {
                double x = int16_t(b[i] | b[i + 1] << 8) / 32768.0;
                sum += x * x;
            }
            // This is the RMS of the window, dividing by its sample count, which is window/2.
            loudest = std::max(loudest, std::sqrt(sum / double(window / 2)));
        }
        EXPECT_LE(loudest, 0.16) << n;
    }
}

// Seconds of audio in an MP3 file, counted from its frame headers (MPEG-1 layer III).
double Mp3Seconds(const std::vector<uint8_t>& b, int& sampleRate) {
    // The bitrate index is the high nibble of the third header byte; indices 0 and 15 map to 0 and
    // are rejected below.
    static const int kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    size_t at = 0;
    // An ID3v2 tag is skipped using its 10-byte header plus the size stored in four 7-bit bytes.
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10 + (size_t(b[6]) << 21 | b[7] << 14 | b[8] << 7 | b[9]);
    long frames = 0;
    sampleRate = 0;
    while (at + 4 <= b.size()) {
        // The second byte must be 0xFA or 0xFB: MPEG-1 layer III, with the protection bit either
        // way.
        if (b[at] != 0xFF || (b[at + 1] & 0xFE) != 0xFA) return -1.0;  // MPEG-1 layer III
        int bitrate = kbps[b[at + 2] >> 4], rate = rates[(b[at + 2] >> 2) & 3];
        if (!bitrate || !rate) return -1.0;
        sampleRate = rate;
        // The MPEG-1 layer III frame length is 144 × bitrate / rate plus the padding bit. At 128
        // kbps and 44100 Hz that is 417 bytes, or 418 when padded.
        at += size_t(144 * bitrate * 1000 / rate + ((b[at + 2] >> 1) & 1));
        ++frames;
    }
    // Each frame holds 1152 samples. A failed parse returns -1, which fails the 30-second check of
    // the caller.
    return sampleRate ? double(frames) * 1152 / sampleRate : -1.0;
}

TEST(Music, FiveTracksOfHalfAMinuteToAMinuteThatDecodeSmall) {
    const char* tracks[] = {"BGM_qz_cyber01.mp3", "BGM_qz_4_field03.mp3", "BGM_pokutanet.mp3",
                            "BGM_qz_neorock07.mp3", "BGM_qz_acoustic05.mp3"};
    double decodedBytes = 0.0;
    for (const char* t : tracks) {
        int rate = 0;
        double seconds = Mp3Seconds(ReadAll(DataPath(std::string("snds/") + t)), rate);
        EXPECT_GE(seconds, 30.0) << t;
        EXPECT_LE(seconds, 61.0) << t;
        // Held decoded: at most 48 kHz stereo 32-bit float, the largest mixer format.
        decodedBytes += seconds * 48000 * 2 * 4;
    }
    // The limit is 104,857,600 bytes, and each second costs 384,000 bytes. Five 50-second tracks
    // give 96,000,000 and pass, but five 61-second tracks would not.
    EXPECT_LT(decodedBytes, 100.0 * 1024 * 1024);
}

TEST(ScreenConfiguration, SelectsModeZeroAndDocumentsTheFourModes) {
    std::ifstream in(DataPath("dats/zscrcnf.txt"));
    std::string line, modeLines;
    int comments = 0;
    while (std::getline(in, line)) {
        // rfind with position 0 only tests whether the line starts with '#'.
        if (line.rfind("#", 0) == 0) ++comments;
        // The first three characters of every "S:" line are joined, so a second mode line such as
        // "S:1" gives "S:0S:1" and fails.
        if (line.size() >= 3 && line[0] == 'S' && line[1] == ':') modeLines += line.substr(0, 3);
    }
    EXPECT_EQ(modeLines, "S:0");
    EXPECT_GE(comments, 5);
}

}  // namespace
