// The bounds of a picture through the real ReadGraphFile: its side, its pixels, all pictures'
// pixels together, a JPEG's scans and a PNG's compressed image data, each at its limit (loaded)
// and one past it (refused with its reason), a side limit asked for one load alone, and a
// decoding stopped once the player asks to quit.
#include <SDL.h>

#include <string>

#include "kit/data_files.h"
#include "kit/picture_header.h"
#include "tests/kit/kit_test_support.h"
#include "tests/support/picture_files.h"

namespace {

using kit_test::KitTest;
using namespace picture_files;

class KitPictureBoundsTest : public KitTest {
   protected:
    // Writes the picture and loads it: its handle, with `failure` the kit's reason when refused.
    int Load(const std::string& bytes, std::string* failure = nullptr) {
        WriteFileBytes(PathOf("picture"), bytes);
        const int image = ReadGraphFile("picture", 0);
        if (failure != nullptr) *failure = KitDataFileFailure();
        return image;
    }
    void ExpectSides(int image, int width, int height, const char* name) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(GetGraphSize(image, &w, &h), 0) << name;
        EXPECT_EQ(w, width) << name;
        EXPECT_EQ(h, height) << name;
    }
};

// A 1x1 RGB PNG whose image data is its one row, then `extra` bytes more in the same chunk.
std::string PngDataPaddedBy(size_t extra) {
    std::string data = StoredZlib(std::string("\0\x11\x22\x33", 4));
    data.append(extra, '\0');
    return PngWithData(1, 1, 2, 8, data);
}

TEST_F(KitPictureBoundsTest, EachBoundLoadsAtItsLimitAndRefusesOnePast) {
    // Stored, the 1x1 row takes 4 + 11 bytes; the bound for 1x1 RGB is 1041.
    const uint64_t bound = KitPngImageDataBound(1, 1, 2, 8, false);
    ASSERT_EQ(bound, 1041u);
    const size_t padding = bound - StoredZlib(std::string(4, '\0')).size();
    const struct {
        const char* name;
        std::string bytes;
        int width, height;   // 0: refused
        const char* reason;  // the refusal
    } cases[] = {
        {"PNG side at the limit", GreyPng(4096, 1), 4096, 1, ""},
        {"PNG side one past", GreyPng(4097, 1), 0, 0,
         "picture header says 4097x1, over 4096 per side"},
        {"PNG pixels at the limit", GreyPng(4096, 1024), 4096, 1024, ""},
        {"PNG pixels one row past", GreyPng(4096, 1025), 0, 0,
         "picture header says 4096x1025, over 4194304 pixels"},
        {"BMP pixels one row past", Rle8Bmp(1025, 4096), 0, 0,
         "picture header says 1025x4096, over 4194304 pixels"},
        {"PNG image data at its bound", PngDataPaddedBy(padding), 1, 1, ""},
        {"PNG image data one byte past", PngDataPaddedBy(padding + 1), 0, 0,
         "PNG image data of 1042 bytes, over the 1041 a 1x1 picture needs"},
        {"JPEG of 64 scans", ProgressiveJpeg(24, 16, 64), 24, 16, ""},
        {"JPEG of 65 scans", ProgressiveJpeg(24, 16, 65), 0, 0, "JPEG of more than 64 scans"},
    };
    for (const auto& c : cases) {
        std::string failure;
        const int image = Load(c.bytes, &failure);
        EXPECT_EQ(failure, c.reason) << c.name;
        if (c.width == 0) {
            EXPECT_EQ(image, -1) << c.name;
        } else {
            ASSERT_GE(image, 0) << c.name;
            ExpectSides(image, c.width, c.height, c.name);
        }
    }
}

// Each picture's pixels count against one budget for all of them.
TEST_F(KitPictureBoundsTest, AllPicturesTogetherStayWithinTheirBudget) {
    ASSERT_EQ(KIT_PICTURES_PIXEL_LIMIT, 2 * KIT_PICTURE_PIXEL_LIMIT);
    std::string failure;
    EXPECT_GE(Load(GreyPng(4096, 1023), &failure), 0) << failure;
    EXPECT_GE(Load(GreyPng(4096, 1024), &failure), 0) << failure;
    EXPECT_EQ(Load(GreyPng(4096, 2), &failure), -1);
    EXPECT_EQ(failure, "picture header says 4096x2, over the 4096 pixels left of 8388608 for "
                       "all pictures");
    const int last = Load(GreyPng(4096, 1, 0xFF), &failure);
    ASSERT_GE(last, 0) << failure;
    EXPECT_EQ(Load(GreyPng(1, 1), &failure), -1);
    EXPECT_EQ(failure, "picture header says 1x1, over the 0 pixels left of 8388608 for all "
                       "pictures");
    // The last picture that fitted is whole: white, drawn over the black target.
    EXPECT_EQ(PutGraph(0, 0, last, 0), 0);
    EXPECT_EQ(KitSeamReadPixel(319, 0), 0xFFFFFFu);
}

// A side limit asked for the next load holds for that load alone.
TEST_F(KitPictureBoundsTest, ASideLimitForTheNextLoadHoldsForItAlone) {
    std::string failure;
    SetNextGraphSideLimit(256);
    EXPECT_GE(Load(GreyPng(256, 256), &failure), 0) << failure;
    SetNextGraphSideLimit(256);
    EXPECT_EQ(Load(GreyPng(257, 1), &failure), -1);
    EXPECT_EQ(failure, "picture header says 257x1, over 256 per side");
    EXPECT_GE(Load(GreyPng(257, 1), &failure), 0) << failure;
    // Never above the kit's own.
    SetNextGraphSideLimit(100000);
    EXPECT_EQ(Load(GreyPng(4097, 1), &failure), -1);
    EXPECT_EQ(failure, "picture header says 4097x1, over 4096 per side");
}

// Once the player has asked to quit, a decoding stops at its first look and the load fails,
// saying so; for every format.
TEST_F(KitPictureBoundsTest, ADecodingStopsWhenThePlayerAsksToQuit) {
    const std::string pictures[] = {GreyPng(1024, 1024), ProgressiveJpeg(64, 64, 10),
                                    BmpBytes(64, 64, [](int, int) { return 0x123456u; })};
    for (const std::string& bytes : pictures) {
        std::string failure;
        EXPECT_GE(Load(bytes, &failure), 0) << failure;
    }
    KitSeamRequestClose();
    for (const std::string& bytes : pictures) {
        std::string failure;
        EXPECT_EQ(Load(bytes, &failure), -1);
        EXPECT_EQ(failure, "stopped, the game is closing");
    }
}

// The decoder itself holds to the scan limit, whatever the check before it let through.
TEST(PictureDecoding, AJpegOfMoreScansThanTheLimitIsNotDecoded) {
    for (const int scans : {64, 65}) {
        const std::string bytes = ProgressiveJpeg(24, 16, scans);
        const KitPictureHeader header{PICTURE_JPEG, 24, 16};
        char reason[256];
        SDL_Surface* pixels = KitDecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), header, reason, sizeof reason);
        EXPECT_EQ(pixels != nullptr, scans == 64) << scans;
        EXPECT_STREQ(reason, "") << scans;
        if (pixels != nullptr) SDL_FreeSurface(pixels);
    }
}

}  // namespace
