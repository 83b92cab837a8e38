// The kit's own draws with SDL's render batching on: SDL then queues its clears and draws and
// carries them out later, and a queued clear must not land over the rows the kit writes into
// the target itself after it. A frame drawn with batching on (asked for by name, or SDL choosing
// the renderer itself, which batches) must equal the same frame drawn without, pixel for pixel.
#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_internal.h"
#include "tests/kit/kit_test_support.h"

namespace kit_test {
namespace {

constexpr int W = 320;
constexpr int H = 240;
constexpr int PW = 6;
constexpr int PH = 4;
constexpr uint32_t BOX = 0x2070A0u;

// The 6 x 4 picture: the key colour on its left column, a colour of its own everywhere else.
uint32_t PicturePixel(int x, int y) {
    return x == 0 ? KEY
                  : 0x301000u * static_cast<uint32_t>(x) + 0x000C25u * static_cast<uint32_t>(y + 1);
}

enum class Start { UNBATCHED, BATCHING_ASKED, RENDERER_LEFT_TO_SDL };

const char* NameOf(Start start) {
    switch (start) {
        case Start::UNBATCHED: return "Unbatched";
        case Start::BATCHING_ASKED: return "BatchingAsked";
        default: return "RendererLeftToSdl";
    }
}

void PrintTo(Start start, std::ostream* out) {
    switch (start) {
        case Start::UNBATCHED: *out << "the software renderer named, batching off"; break;
        case Start::BATCHING_ASKED: *out << "the software renderer named, batching asked"; break;
        default: *out << "no renderer named: SDL's own choice, which batches"; break;
    }
}

// Sets what one start asks of SDL and puts it all back when it goes: the batching hint, and
// for SDL's own choice of renderer the seam's SDL_RENDER_DRIVER taken away.
class StartSettings {
   public:
    explicit StartSettings(Start start) {
        const char* driver = std::getenv("SDL_RENDER_DRIVER");
        if (driver != nullptr) savedDriver = driver;
        if (start == Start::RENDERER_LEFT_TO_SDL) {
            unsetenv("SDL_RENDER_DRIVER");
        } else {
            SDL_SetHintWithPriority(SDL_HINT_RENDER_BATCHING,
                                    start == Start::BATCHING_ASKED ? "1" : "0", SDL_HINT_OVERRIDE);
        }
    }
    ~StartSettings() {
        SDL_ResetHint(SDL_HINT_RENDER_BATCHING);
        if (savedDriver) {
            setenv("SDL_RENDER_DRIVER", savedDriver->c_str(), 1);
        } else {
            unsetenv("SDL_RENDER_DRIVER");
        }
    }

   private:
    std::optional<std::string> savedDriver;
};

class KitRenderBatchingTest : public ::testing::TestWithParam<Start> {
   protected:
    void SetUp() override {
        directory = MakeTempDirectory();
        std::vector<uint32_t> rgb(PW * PH);
        for (int y = 0; y < PH; ++y) {
            for (int x = 0; x < PW; ++x) rgb[y * PW + x] = PicturePixel(x, y);
        }
        WriteBmp(directory + "/p.bmp", PW, PH, rgb);
    }
    void TearDown() override { RemoveFolder(directory); }

    // The kit started as `start` asks, two frames drawn and presented, then a third drawn; its
    // picture, or empty when the kit could not start on the software renderer.
    std::vector<uint32_t> DrawFrames(Start start) {
        KitSeamEnable();  // before the settings: it names the software renderer itself
        StartSettings settings(start);
        KitSeamSetBaseDirectory(directory.c_str());
        ChangeWindowMode(1);
        SetScreenMode(W, H, 16, 60);
        std::vector<uint32_t> frame;
        if (InitMediaSystem() != 0) return frame;
        SDL_RendererInfo info{};
        SetKeyColor(71, 108, 108);
        const int picture = ReadGraphFile("p.bmp", 0);
        if (SDL_GetRendererInfo(kitSystem.renderer, &info) == 0 &&
            std::string(info.name) == "software" && picture != -1) {
            for (int i = 0; i < 3; ++i) {
                // The kit's own copy first after each clear: it writes the rows it draws
                // into the target itself.
                ClearDrawTarget();
                PutGraph(10 + i, 20, picture, 1);
                PutBox(40, 20, 60, 30, BOX, 1);  // SDL's draw between two own copies
                PutGraph(42, 22, picture, 0);
                SetBlendState(BLEND_ADD, 255);
                PutGraphRotated(100, 60, 2.0, 0.0, picture, 1, 0);
                SetBlendState(BLEND_NONE, 0);
                if (i < 2) PresentBackBuffer();
            }
            frame.resize(W * H);
            if (!KitSeamReadBackBuffer(frame.data(), W, H)) frame.clear();
        }
        EndMediaSystem();
        return frame;
    }

    std::string directory;
};

TEST_P(KitRenderBatchingTest, OwnDrawsAfterAClearShowAsWithoutBatching) {
    const std::vector<uint32_t> unbatched = DrawFrames(Start::UNBATCHED);
    const std::vector<uint32_t> shown = DrawFrames(GetParam());
    ASSERT_EQ(unbatched.size(), static_cast<size_t>(W * H));
    ASSERT_EQ(shown.size(), static_cast<size_t>(W * H)) << "no frame on the software renderer";
    const auto at = [&](int x, int y) { return shown[static_cast<size_t>(y * W + x)]; };
    // The keyed copy drawn first after the third clear: its key column stays black.
    EXPECT_EQ(at(12, 20), 0x000000u);
    EXPECT_EQ(at(13, 20), PicturePixel(1, 0));
    EXPECT_EQ(at(17, 23), PicturePixel(5, 3));
    EXPECT_EQ(at(10, 20), 0x000000u);  // the first two frames' copies were cleared
    // The opaque copy over SDL's box, the key colour drawn too.
    EXPECT_EQ(at(40, 20), BOX);
    EXPECT_EQ(at(42, 22), KEY);
    EXPECT_EQ(at(43, 22), PicturePixel(1, 0));
    EXPECT_EQ(at(59, 29), BOX);
    // The added copy on black, twice the size about (100, 60): from (94, 56) on, each picture
    // pixel a 2 x 2 block.
    EXPECT_EQ(at(100, 60), PicturePixel(3, 2));
    EXPECT_EQ(at(95, 57), 0x000000u);
    EXPECT_EQ(at(105, 63), PicturePixel(5, 3));
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != unbatched[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels unlike the unbatched frame";
}

INSTANTIATE_TEST_SUITE_P(Batched, KitRenderBatchingTest,
                         ::testing::Values(Start::BATCHING_ASKED, Start::RENDERER_LEFT_TO_SDL),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return std::string(NameOf(info.param));
                         });

}  // namespace
}  // namespace kit_test
