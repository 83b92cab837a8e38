// Asset loading against a fixture data set: the order of the loads and the file named when one
// fails (missing, undecodable, a picture too big by its header, no regular file, over the size
// limit, one decoded only as the format its header names, pixels other than the header's), the
// cutting of the sprite sheet and its warning when too small, and the two music
// operations.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "actors/actor.h"
#include "actors/effects.h"
#include "flow/game_state.h"
#include "kit/data_files.h"
#include "kit/kit.h"
#include "kit/kit_seam.h"
#include "shell/assets.h"
#include "shell/sound_effects.h"
#include "tests/shell/data_fixture.h"
#include "tests/support/case_names.h"
#include "tests/support/picture_files.h"

namespace {

using namespace shell_fixture;

// Every handle LoadAssets fills, in the order it loads them.
int* LoadedHandles(int i) {
    // Maps a requiredFiles index to the handle it fills: 0–2 backgrounds, 3 help, 4–6 screens, 7
    // ending, 8 glow, 9 sprite sheet, 10–14 music; callers pass only 0–14.
    if (i < 3) return &backgroundHandles[i];
    if (i == 3) return &helpImage;
    if (i < 7) return &screenImages[i - 4];
    if (i == 7) return &endingImage;
    if (i == 8) return &glowImage;
    if (i == 9) return &spriteSheetImage;
    return &musicHandles[i - 10];
}

// Sets every handle to -1 so a later check can tell which ones LoadAssets set in this run rather
// than in an earlier one.
void ForgetAllHandles() {
    for (int i = 0; i < 15; ++i) *LoadedHandles(i) = -1;
}

class AssetsTest : public DataSetKitTest {
   protected:
    AssetsTest() : DataSetKitTest("assets") {}
    // The base SetUp starts the kit first; the handles are forgotten after it, so each test begins
    // with all fifteen at -1.
    void SetUp() override {
        DataSetKitTest::SetUp();
        ForgetAllHandles();
    }
};

TEST_F(AssetsTest, LoadsEverythingAndEntersTheSplashScene) {
    // Values a fresh start would not have, so the checks below prove LoadAssets resets the scene,
    // its timer and the player.
    gameState.scene = SCENE_TITLE;
    gameState.sceneTimer = 77;
    playerActor.x = 5.0;
    ASSERT_EQ(LoadAssets(), 1);
    for (int i = 0; i < 15; ++i) EXPECT_NE(*LoadedHandles(i), -1) << requiredFiles[i];
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
    EXPECT_EQ(gameState.sceneTimer, 0);
    EXPECT_NE(soundEffects[SE_ITEM], -1) << "the sound-effect list is read";
    // SE_PLAYER_KILLED is absent from the fixture's list, which names only item.wav, so it stays
    // -1.
    EXPECT_EQ(soundEffects[SE_PLAYER_KILLED], -1);
    EXPECT_EQ(playerActor.x, 32.0) << "the player is reset";
    EXPECT_FALSE(KitSeamWasMessageShown());
}

class AssetsMissingFile : public AssetsTest, public ::testing::WithParamInterface<int> {};

TEST_P(AssetsMissingFile, StopsAtThatFileAndNamesIt) {
    // The parameter 0–14 is both the file removed and the handle index; the missing file's own
    // handle is not checked.
    const char* missing = requiredFiles[GetParam()];
    std::filesystem::remove(PathIn(dir, missing));
    ::testing::internal::CaptureStderr();
    int result = LoadAssets();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_NE(err.find("cannot load " + PathIn(dir, missing)), std::string::npos) << err;
    // The line must carry the missing-file reason as well as the path.
    EXPECT_NE(err.find("No such file"), std::string::npos) << err;
    EXPECT_TRUE(KitSeamWasMessageShown());
    // Loading stops at the first failure: every earlier handle is set and no later one is tried.
    for (int i = 0; i < 15; ++i) {
        if (i < GetParam()) {
            EXPECT_NE(*LoadedHandles(i), -1) << "loaded before: " << i;
        } else if (i > GetParam()) {
            EXPECT_EQ(*LoadedHandles(i), -1) << "not tried after: " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, AssetsMissingFile, ::testing::Range(0, 15),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return TestNameOf(requiredFiles[info.param]);
                         });

// One file replaced with bytes that must not load: file is a requiredFiles index, and reason is
// the exact text expected after the path.
struct BadContentCase {
    int file;
    std::string bytes;
    const char* reason;
};

// Lets gtest print a failing case as its game path and reason instead of raw bytes.
void PrintTo(const BadContentCase& c, std::ostream* os) {
    *os << requiredFiles[c.file] << ": " << c.reason;
}

class AssetsBadContent : public AssetsTest, public ::testing::WithParamInterface<BadContentCase> {};

TEST_P(AssetsBadContent, FailsWithTheFileNamed) {
    const char* bad = requiredFiles[GetParam().file];
    WriteFileBytes(PathIn(dir, bad), GetParam().bytes);
    ::testing::internal::CaptureStderr();
    int result = LoadAssets();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    // Whole-stream equality: the failure must produce this single line and nothing else on stderr.
    EXPECT_EQ(err, "ぽむりこね: cannot load " + PathIn(dir, bad) + ": " + GetParam().reason + "\n");
}

// The cases are an empty file, a BMP and a PNG whose headers stop short, a BMP cut to its first 80
// bytes so that decoding fails, and two sounds: a WAVE header over junk, and 3000 letters.
INSTANTIATE_TEST_SUITE_P(
    Files, AssetsBadContent,
    ::testing::Values(
        BadContentCase{0, "", "not a PNG, BMP or JPEG picture"},
        BadContentCase{3, "BM garbage, not a picture", "picture header cut short"},
        BadContentCase{9, std::string("\x89PNG\r\n\x1a\n\0\0\0\0", 12), "picture header cut short"},
        BadContentCase{8, BmpBytes(8, 8, [](int, int) { return 0u; }).substr(0, 80),
                       "not a picture this game can read"},
        BadContentCase{10, std::string("RIFF\x10\0\0\0WAVEjunk", 16),
                       "not a sound file this game can read"},
        BadContentCase{14, std::string(3000, 'z'), "not a sound file this game can read"}),
    [](const ::testing::TestParamInfo<BadContentCase>& info) {
        return TestNameOf(requiredFiles[info.param.file]);
    });

// A PNG signature and IHDR chunk claiming width x height, then a little of nothing.
std::string HugePng(uint32_t width, uint32_t height) {
    // An 8-byte signature, a chunk length of 13 and the chunk type: 16 bytes in all.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t side : {width, height}) {
        // Sides go big-endian: 4097 pushes the bytes 0x00, 0x00, 0x10, 0x01.
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(side >> shift));
    }
    // Nine more bytes, starting with depth 8 and colour type 2, then 32 zeros so that the file is
    // more than a header.
    return s + std::string("\x08\x02\0\0\0\0\0\0\0", 9) + std::string(32, '\0');
}

// Files the loader must refuse before decoding or even reading them: each ends the start with
// one line naming the file and the reason.
TEST_F(AssetsTest, RefusesHugeOrEndlessFilesBeforeDecodingThem) {
    std::string bmp = BmpBytes(2, 2, [](int, int) { return 0u; });
    // BMP offsets 18 and 22 hold width and height as little-endian 32-bit values; 0x7530 is 30000.
    bmp.replace(18, 8, std::string("\x30\x75\0\0\x30\x75\0\0", 8));  // 30000 x 30000
    // Cut to 70 bytes, far short of the pixels the header claims, so the refusal must come from
    // the header.
    bmp.resize(70, '\0');
    struct Case {
        int file;
        std::function<void(const std::string& path)> make;
        const char* reason;
    } const cases[] = {
        {3, [&](const std::string& path) { WriteFileBytes(path, bmp); },
         "picture header says 30000x30000, over 4096 per side"},
        {0, [](const std::string& path) { WriteFileBytes(path, HugePng(20000, 20000)); },
         "picture header says 20000x20000, over 4096 per side"},
        {2, [](const std::string& path) { WriteFileBytes(path, HugePng(4097, 1)); },
         "picture header says 4097x1, over 4096 per side"},
        {8, [](const std::string& path) { WriteFileBytes(path, HugePng(129, 1)); },
         "picture header says 129x1, over 128 per side"},
        {9, [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {5, [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {7, [](const std::string& path) { std::filesystem::create_directory(path); },
         "not a regular file"},
        // Sparse: it takes no room on the disk.
        {6,
         [](const std::string& path) {
             WriteFileBytes(path, "BM");
             // One byte past KIT_PICTURE_FILE_LIMIT, so the refusal must come from the file's
             // size, not from its contents.
             std::filesystem::resize_file(path, KIT_PICTURE_FILE_LIMIT + 1);
         },
         "larger than 67108864 bytes"},
        {11, [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {13, [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {14,
         [](const std::string& path) {
             WriteFileBytes(path, "RIFF");
             // Likewise, one byte past KIT_SOUND_FILE_LIMIT for a music file.
             std::filesystem::resize_file(path, KIT_SOUND_FILE_LIMIT + 1);
         },
         "larger than 16777216 bytes"},
    };
    // Each case runs on the same started kit; the data set is rewritten afterwards, so the next
    // case meets every file intact.
    for (const Case& c : cases) {
        const std::string path = PathIn(dir, requiredFiles[c.file]);
        // mkfifo, create_symlink and create_directory fail when the path exists, so the fixture's
        // file is removed first.
        std::filesystem::remove(path);
        c.make(path);
        ForgetAllHandles();
        ::testing::internal::CaptureStderr();
        const int result = LoadAssets();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << path;
        EXPECT_EQ(err, "ぽむりこね: cannot load " + path + ": " + c.reason + "\n");
        EXPECT_EQ(*LoadedHandles(c.file), -1) << path;
        // remove takes away the fifo, link or empty directory itself, and WriteDataSet then writes
        // every file back.
        std::filesystem::remove(path);
        WriteDataSet(dir);
    }
}

// The 133-byte title picture that starts as a JPEG whose frame header says 257x257, its segment
// cut short, followed by an SVG picture of `side` x `side`.
std::string JpegThenSvg(int side) {
    const std::string sideText = "'" + std::to_string(side) + "'";
    std::string s("\xff\xd8\xff\xc0\x01\x11\x08\x01\x01\x01\x01", 11);
    s += "<svg width=" + sideText + " height=" + sideText + ">";
    s += "<rect width=" + sideText + " height=" + sideText + " fill='red'/></svg>";
    // Padded with spaces to a fixed 133 bytes, whatever the number of digits in the side.
    s.resize(133, ' ');
    return s;
}

// A picture is decoded only as the format its header names: the JPEG decoder refuses this file,
// and no other decoder gets to read it as something else.
TEST_F(AssetsTest, APictureIsDecodedOnlyAsTheFormatOfItsHeader) {
    const std::string path = PathIn(dir, "dats\\title.bmp");
    // A huge SVG and a small one must both be refused, so the refusal cannot depend on the SVG's
    // size.
    for (const int side : {16000, 40}) {
        const std::string bytes = JpegThenSvg(side);
        // SDL_image's own choice of format would take it for an SVG picture.
        SDL_RWops* memory = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // Confirms that SDL_image's own detection would take these bytes for SVG and not JPEG, so
        // the loader must be choosing by the header itself.
        EXPECT_TRUE(IMG_isSVG(memory));
        EXPECT_FALSE(IMG_isJPG(memory));
        SDL_RWclose(memory);

        WriteFileBytes(path, bytes);
        ForgetAllHandles();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadAssets(), 0) << side;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "ぽむりこね: cannot load " + path + ": not a picture this game can read\n")
            << side;
        EXPECT_EQ(helpImage, -1) << side;
        // Index 2 loads before the title picture at index 3, so the failure is the title file's
        // own.
        EXPECT_NE(backgroundHandles[2], -1) << "loaded before it";
    }
}

// A w x h picture in `format` ("BMP", "PNG" or "JPEG"), of one grey, as SDL and SDL_image write
// it.
std::string PictureBytes(const std::string& format, int w, int h) {
    // BMP goes through the fixture's writer; PNG and JPEG go through SDL_image from a filled
    // 24-bit surface.
    if (format == "BMP") return BmpBytes(w, h, [](int, int) { return 0x404040u; });
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 64, 64, 64));
    // A fixed 4096-byte buffer; an 8x8 grey picture fits, and the string is then cut to the bytes
    // written, as SDL_RWtell reports.
    std::string bytes(4096, '\0');
    SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    const int saved =
        format == "PNG" ? IMG_SavePNG_RW(surface, out, 0) : IMG_SaveJPG_RW(surface, out, 0, 90);
    // A failed save leaves an empty string, which the loader refuses as no known format, as the
    // empty-file case shows.
    bytes.resize(saved == 0 ? static_cast<size_t>(SDL_RWtell(out)) : 0);
    SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return bytes;
}

// How much the sides the header check read are changed by, standing for a decoder that reads
// other sides than the check does.
int widthChange = 0;
int heightChange = 0;

// Installed as the seam's sides hook: it shifts the sides the header check read by the two
// globals, as a decoder that disagrees with the header would.
void ChangePictureSides(int* width, int* height) {
    *width += widthChange;
    *height += heightChange;
}

// The decoded sides must be the ones the header check let through, whatever the decoder.
TEST_F(AssetsTest, APictureWhosePixelsAreNotTheSidesOfItsHeaderIsRefused) {
    const std::string path = PathIn(dir, "dats\\moriback.png");
    // The hook stays set for every case and is cleared at the end, so later tests read the true
    // sides.
    KitSeamSetPictureSidesHook(ChangePictureSides);
    const struct {
        const char* format;
        int widthChange, heightChange;
        const char* reason;  // null: loaded
    } cases[] = {
        {"BMP", 0, 0, nullptr},
        {"PNG", 0, 0, nullptr},
        {"JPEG", 0, 0, nullptr},
        {"BMP", -5, -3, "picture header says 3x5, its pixels are 8x8"},
        {"PNG", 0, 1, "picture header says 8x9, its pixels are 8x8"},
        {"JPEG", 32, 0, "picture header says 40x8, its pixels are 8x8"},
    };
    for (const auto& c : cases) {
        // Each case writes a fresh 8x8 picture; the change decides the header sides in the reason,
        // e.g. 8-5 by 8-3 gives 3x5, and 8+32 by 8 gives 40x8.
        WriteFileBytes(path, PictureBytes(c.format, 8, 8));
        widthChange = c.widthChange;
        heightChange = c.heightChange;
        ForgetAllHandles();
        ::testing::internal::CaptureStderr();
        const int result = LoadAssets();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.reason == nullptr) {
            EXPECT_EQ(result, 1) << c.format;
            EXPECT_EQ(err, "") << c.format;
            int w = 0;
            int h = 0;
            // With no change, the loaded handle must report the real 8x8.
            EXPECT_EQ(GetGraphSize(backgroundHandles[0], &w, &h), 0) << c.format;
            EXPECT_EQ(w, 8) << c.format;
            EXPECT_EQ(h, 8) << c.format;
        } else {
            EXPECT_EQ(result, 0) << c.format;
            EXPECT_EQ(err, "ぽむりこね: cannot load " + path + ": " + c.reason + "\n") << c.format;
            EXPECT_EQ(backgroundHandles[0], -1) << c.format;
        }
    }
    KitSeamSetPictureSidesHook(nullptr);
}

// Pictures made to cost far more than their size: each ends the start at once with one line
// naming the file, before anything is decoded; one within every bound plays on.
TEST_F(AssetsTest, PicturesBeyondWhatTheGameDrawsAreRefusedBeforeDecoding) {
    using namespace picture_files;
    // A valid 8x8 JPEG with 4 MiB of 0xFF fill bytes inserted after its first two bytes; it must
    // still load.
    std::string filledJpeg = PictureBytes("JPEG", 8, 8);
    filledJpeg.insert(2, std::string(4 << 20, '\xff'));
    // Rle8Bmp 2048x2049 passes the per-side limit, but 2048*2049 = 4196352 is over 4194304 =
    // 2048*2048; the glow picture loads at exactly GLOW_SIDE_LIMIT; 4 MiB of 0xFF after a bare
    // JPEG start is cut short.
    const struct {
        int file;
        std::string bytes;
        const char* reason;  // null: loaded
    } cases[] = {
        {0, PngWithData(8192, 8192, 2, 8, std::string(4000, '\x55')),
         "picture header says 8192x8192, over 4096 per side"},
        {3, Rle8Bmp(8192, 8192), "picture header says 8192x8192, over 4096 per side"},
        {4, Rle8Bmp(2048, 2049), "picture header says 2048x2049, over 4194304 pixels"},
        {1, PngWithData(1, 1, 2, 8, StoredZlib(std::string(1 << 20, '\0'))),
         "PNG image data of 1048667 bytes, over the 1041 a 1x1 picture needs"},
        {7, EmptyScansJpeg(64, 64, 100000), "JPEG of more than 64 scans"},
        {8, GreyPng(4096, 4096), "picture header says 4096x4096, over 128 per side"},
        {8, GreyPng(GLOW_SIDE_LIMIT, GLOW_SIDE_LIMIT), nullptr},
        {5, std::string("\xff\xd8", 2) + std::string(4 << 20, '\xff'), "picture header cut short"},
        {5, filledJpeg, nullptr},
    };
    for (const auto& c : cases) {
        const std::string path = PathIn(dir, requiredFiles[c.file]);
        WriteFileBytes(path, c.bytes);
        ForgetAllHandles();
        ::testing::internal::CaptureStderr();
        const int result = LoadAssets();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.reason == nullptr) {
            EXPECT_EQ(result, 1) << path;
            EXPECT_EQ(err, "") << path;
        } else {
            EXPECT_EQ(result, 0) << path;
            EXPECT_EQ(err, "ぽむりこね: cannot load " + path + ": " + c.reason + "\n");
            EXPECT_EQ(*LoadedHandles(c.file), -1) << path;
        }
        // Rewrites the whole data set so that the next case changes only its own file.
        WriteDataSet(dir);
    }
}

// A sheet smaller than its sets is still cut as it is; one line names the sets reaching past it.
TEST_F(AssetsTest, SpriteSheetTooSmallWarnsOnceAndPlaysOn) {
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(LoadAssets(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the full sheet fits every set";

    // Common prefix of every warning: the sheet's path, then the word sprite.
    const std::string line = "ぽむりこね: " + PathIn(dir, "dats\\bmp.bmp") + ": sprite ";
    // 320x727 is one row short, so only set 6, which reaches row 728, warns; 300x590 is too small
    // for sets 0, 2, 3, 5, 6 and 10.
    const struct {
        int width, height;
        std::string warning;
    } sheets[] = {
        {320, 727, line + "set 6 needs 256x728 pixels, the sheet is 320x727\n"},
        {SHEET_WIDTH, SHEET_HEIGHT, ""},
        {1, 1,
         line + "sets 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 need 320x728 pixels, "
                "the sheet is 1x1\n"},
        {300, 590, line + "sets 0, 2, 3, 5, 6, 10 need 320x728 pixels, the sheet is 300x590\n"},
    };
    for (const auto& sheet : sheets) {
        // Each case ends and restarts the media system around the new sheet; started is false
        // while it is down, so a failed ASSERT leaves TearDown skipping EndMediaSystem.
        EndMediaSystem();
        started = false;
        WriteFileBytes(PathIn(dir, "dats\\bmp.bmp"),
                       BmpBytes(sheet.width, sheet.height, SheetColourAt));
        ASSERT_EQ(InitMediaSystem(), 0);
        started = true;
        ForgetAllHandles();
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(LoadAssets(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), sheet.warning)
            << sheet.width << "x" << sheet.height;
    }
    EXPECT_EQ(gameState.scene, SCENE_SPLASH);
    // The last sheet's parts are cut as before: clipped at the edge, none where nothing is left.
    int w = 0, h = 0;
    // The last sheet is 300x590. Player images are 16 wide and 20 to a row (image 25 sits at 80,
    // 16 in the cut test), so image 18 starts at x 288 and keeps 300-288 = 12 columns; image 19 at
    // x 304 is wholly off the sheet.
    ASSERT_NE(spriteHandles[SPRITES_PLAYER][18], -1);
    GetGraphSize(spriteHandles[SPRITES_PLAYER][18], &w, &h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(spriteHandles[SPRITES_PLAYER][19], -1);
    // Cannon image 1 starts at y 600 in the cut test, below the sheet's 590 rows, so nothing is
    // left to cut.
    EXPECT_EQ(spriteHandles[SPRITES_TRAP_CANNON][0], -1);
    EXPECT_EQ(spriteHandles[SPRITES_TRAP_CANNON][1], -1);
    // Boss image 3 spans x 192–255 and y 512–575, inside 300x590, so it is cut whole.
    EXPECT_NE(spriteHandles[SPRITES_BOSS][3], -1);
}

TEST_F(AssetsTest, SpriteSheetIsCutIntoItsSets) {
    ASSERT_EQ(LoadAssets(), 1);
    struct Cut {
        int set, image, x, y, w, h;
    };
    // x and y are the source corner on the sheet; w and h are the expected size of each cut.
    const Cut cuts[] = {
        {SPRITES_PLAYER, 25, 80, 16, 16, 16},
        {SPRITES_PLAYER, 0, 0, 0, 16, 16},
        {SPRITES_PUFF, 5, 160, 96, 32, 32},
        {SPRITES_DEBRIS, 7, 304, 96, 16, 16},
        {SPRITES_SWORD_AWAKENED, 15, 160, 480, 32, 32},
        {SPRITES_TRAP_CANNON, 1, 128, 600, 128, 128},
        {SPRITES_BOSS, 3, 192, 512, 64, 64},
        {SPRITES_LIFE_PIP, 3, 48, 288, 16, 16},
    };
    // Drawn onto the back target so the seam can read its pixels; each image is drawn at the
    // origin after a clear, so no pixel from an earlier image can match.
    SelectDrawTarget(DRAW_TARGET_BACK);
    for (const Cut& c : cuts) {
        int handle = spriteHandles[c.set][c.image];
        ASSERT_NE(handle, -1);
        int w = 0, h = 0;
        GetGraphSize(handle, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        ClearDrawTarget();
        PutGraph(0, 0, handle, 0);
        int x, y;
        // The top-left pixel decodes to the source corner; the bottom-right one at (w-1, h-1)
        // proves the cut's extent, e.g. the cannon's 128x128 from (128, 600) ends at (255, 727).
        SheetCoordinatesOf(KitSeamReadPixel(0, 0), &x, &y);
        EXPECT_EQ(x, c.x) << "set " << c.set << " image " << c.image;
        EXPECT_EQ(y, c.y) << "set " << c.set << " image " << c.image;
        SheetCoordinatesOf(KitSeamReadPixel(c.w - 1, c.h - 1), &x, &y);
        EXPECT_EQ(x, c.x + c.w - 1);
        EXPECT_EQ(y, c.y + c.h - 1);
    }
}

TEST_F(AssetsTest, ImagesBeyondASetsCountHaveNoHandle) {
    ASSERT_EQ(LoadAssets(), 1);
    EXPECT_EQ(spriteHandles[SPRITES_PUFF][7], -1);
    for (int s = 0; s < SPRITE_SET_COUNT; ++s) {
        for (int m = 0; m < SPRITES_PER_SET; ++m) {
            // Each set has handles for exactly its first count images, and -1 in every later slot
            // up to SPRITES_PER_SET.
            if (m < spriteSheetTable[s].count) {
                EXPECT_NE(spriteHandles[s][m], -1) << s << "/" << m;
            } else {
                EXPECT_EQ(spriteHandles[s][m], -1) << s << "/" << m;
            }
        }
    }
    // The table carries one entry past the last set, with a count of zero.
    EXPECT_EQ(spriteSheetTable[SPRITE_SET_COUNT].count, 0);
}

// ---- Music -------------------------------------------------------------------------------

class MusicTest : public AssetsTest {
   protected:
    void SetUp() override {
        AssetsTest::SetUp();
        // Loads the data set so that musicHandles hold real handles for the seam's counters.
        ASSERT_EQ(LoadAssets(), 1);
    }
    // Starts counts how often the seam started a track; Playing counts how many of its voices are
    // sounding now.
    int Starts(int track) { return KitSeamStartCount(musicHandles[track]); }
    int Playing(int track) { return KitSeamVoicesPlaying(musicHandles[track]); }
    int TracksPlaying() {
        int n = 0;
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) n += Playing(t) > 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MusicTest, SwitchingToThePlayingTrackDoesNotRestartIt) {
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 1);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
    // The second switch to the same track must neither start it again nor add a voice.
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 1);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
}

TEST_F(MusicTest, SwitchingStopsEveryOtherTrack) {
    SwitchMusic(MUSIC_STAGE);
    SwitchMusic(MUSIC_BOSS);
    EXPECT_EQ(Playing(MUSIC_STAGE), 0);
    EXPECT_EQ(Playing(MUSIC_BOSS), 1);
    EXPECT_EQ(TracksPlaying(), 1);
    SwitchMusic(MUSIC_DEATH);
    EXPECT_EQ(Playing(MUSIC_DEATH), 1);
    EXPECT_EQ(TracksPlaying(), 1);
}

TEST_F(MusicTest, AfterStopAllMusicTheSameTrackStartsAgain) {
    SwitchMusic(MUSIC_STAGE);
    // After a stop, switching back to the same track counts as a new start: Starts goes from 1 to
    // 2.
    StopAllMusic();
    EXPECT_EQ(TracksPlaying(), 0);
    SwitchMusic(MUSIC_STAGE);
    EXPECT_EQ(Starts(MUSIC_STAGE), 2);
    EXPECT_EQ(Playing(MUSIC_STAGE), 1);
}

TEST_F(MusicTest, StopAllMusicWithNothingPlayingChangesNothing) {
    StopAllMusic();
    EXPECT_EQ(TracksPlaying(), 0);
    // Nothing was switched on, so every track's start count must still be zero.
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) EXPECT_EQ(Starts(t), 0);
}

}  // namespace
