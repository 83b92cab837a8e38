// The play screen's texts and overlays, read back from the drawn frame: the message log's
// outlines under its letters, the chestnut count, the read and trap hints and how well white
// reads on the floor under them, the retry prompt over its picture, the retry and clear pictures
// clear of the rising message lines, the boss stage's life pips, the white flash of the boss's
// death and the screen shake. Where a text should be, the expected pixels come from drawing
// that text alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "actors/boss.h"
#include "flow/play_draw.h"
#include "flow/play_scene.h"
#include "stage/cell_events.h"
#include "stage/world_draw.h"
#include "tests/flow/scene_driver.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t GREY = 0x808080;

const char* const READ_HINT = "↑を押すと読む";
const char* const TRAP_HINT = "デストラップだ。";
const char* const RETRY_PROMPT = "Push X or A to retry, F8 to return to title.";

using Frame = std::vector<uint32_t>;
using Mask = std::vector<bool>;

Frame ReadFrame() {
    Frame frame(W * H);
    EXPECT_TRUE(KitSeamReadBackBuffer(frame.data(), W, H));
    return frame;
}

uint32_t Rgb(int colour) {
    const auto& c = colourTable[colour];
    return static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue);
}

// How much of each pixel a text covers (0 to 255) when drawn at that place: drawn in white
// alone on a cleared back buffer. Text may come with soft edges, so the checks below allow for
// partly covered pixels.
using Coverage = std::vector<uint8_t>;
Coverage TextCoverage(int x, int y, const char* text, bool centred) {
    int colour = currentColour;
    ClearDrawTarget();
    SelectTextColour(COLOUR_WHITE);
    if (centred) {
        DrawTextCentred(x, y, text);
    } else {
        DrawTextAt(x, y, text);
    }
    Frame drawn = ReadFrame();
    SelectTextColour(colour);
    Coverage cover(W * H);
    for (int i = 0; i < W * H; ++i) cover[i] = static_cast<uint8_t>(drawn[i] & 0xFF);
    return cover;
}

int Channel(uint32_t pixel, int c) {
    return static_cast<int>(pixel >> (16 - 8 * c) & 0xFF);
}

// A draw in a colour covering a pixel by a: the pixel moves that far towards the colour.
double BlendChannel(double below, int colour, int a) {
    return below + (colour - below) * a / 255.0;
}

// The renderer rounds each blend, and the coverage read back is rounded too: a pixel may end a
// unit or two off for each draw that touched it.
int Slack(int draws) {
    return 2 * draws + 1;
}
const int outlineOffsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

struct TextCheck {
    int wrong = 0;  // pixels outside what the draws can give, whatever lay below
    int sure = 0;   // pixels the draws pin to within a quarter of the range
};

// Checks the pixels a text touches against its draw, optionally outlined as the outlined-text
// routines draw it (black passes left, up, right and down, then the text): over an unknown
// picture each pass narrows what a pixel can show.
TextCheck CheckText(const Frame& frame, int x, int y, const char* text, bool centred,
                    uint32_t colour, bool outlined) {
    std::vector<Coverage> passes;
    if (outlined) {
        for (const auto& d : outlineOffsets) {
            passes.push_back(TextCoverage(x + d[0], y + d[1], text, centred));
        }
    }
    passes.push_back(TextCoverage(x, y, text, centred));
    TextCheck check;
    for (int i = 0; i < W * H; ++i) {
        int touched = 0;
        for (const Coverage& p : passes) touched += p[i] != 0;
        if (touched == 0) continue;
        bool sure = true;
        for (int c = 0; c < 3; ++c) {
            double lo = 0, hi = 255;
            for (size_t p = 0; p < passes.size(); ++p) {
                int to = p + 1 < passes.size() ? 0 : Channel(colour, c);
                lo = BlendChannel(lo, to, passes[p][i]);
                hi = BlendChannel(hi, to, passes[p][i]);
            }
            int got = Channel(frame[i], c);
            if (got < lo - Slack(touched) || got > hi + Slack(touched)) {
                ++check.wrong;
                break;
            }
            sure &= hi - lo <= 64;
        }
        check.sure += sure;
    }
    return check;
}

// The text in white with its black outline.
void ExpectOutlinedText(const Frame& frame, int x, int y, const char* text, bool centred) {
    TextCheck check = CheckText(frame, x, y, text, centred, WHITE, true);
    EXPECT_EQ(check.wrong, 0) << text;
    EXPECT_GT(check.sure, 40) << text;
}

bool PlainTextShown(const Frame& frame, int x, int y, const char* text, bool centred) {
    TextCheck check = CheckText(frame, x, y, text, centred, WHITE, false);
    EXPECT_GT(check.sure, 5) << text;
    return check.wrong == 0;
}

// Every pixel that the outlined text touches at all.
Mask OutlinedTextArea(int x, int y, const char* text, bool centred) {
    Mask area(W * H);
    for (int p = 0; p < 5; ++p) {
        int dx = p < 4 ? outlineOffsets[p][0] : 0, dy = p < 4 ? outlineOffsets[p][1] : 0;
        Coverage cover = TextCoverage(x + dx, y + dy, text, centred);
        for (int i = 0; i < W * H; ++i) area[i] = area[i] || cover[i] != 0;
    }
    return area;
}

int CountSet(const Mask& mask) {
    int n = 0;
    for (bool b : mask) n += b;
    return n;
}

class Hud : public SceneTest {
   protected:
    // The present state drawn once more, without an update (call once the fade is over).
    static Frame Redraw() {
        ClearDrawTarget();
        DrawScene();
        return ReadFrame();
    }

    static void PlacePlayer(double x, double y) {
        playerActor.x = x;
        playerActor.y = y;
    }

    // On stage index 5 the start is beside a trap: walk left into it and wait out the hit step.
    static void DieAndWaitForRetryPicture() {
        for (int i = 0; i < 60 && !IsPlayerDown(); ++i) StepFrame(Key(KEY_LEFT));
        for (int i = 0; i < 60 && !eventTimers[EVENT_RETRY].active; ++i) StepFrame(NO_KEYS);
        ASSERT_EQ(eventTimers[EVENT_RETRY].active, 1);
    }
};

// ---- The message log

TEST_F(Hud, MessageLogDrawsEveryOutlineBeforeAnyLetters) {
    const char* text = "くりゲットだ！";
    // The y of the older and the newer line; each pair overlaps.
    const double cases[][2] = {{100.0, 104.0}, {104.0, 100.0}, {100.7, 103.2}, {-0.5, 4.0}};
    const int dx[4] = {-1, 1, 0, 0};
    const int dy[4] = {0, 0, -1, 1};
    const int colours[2] = {COLOUR_YELLOW, COLOUR_LIGHT_RED};
    for (const auto& ys : cases) {
        SCOPED_TRACE(testing::Message() << ys[0] << " " << ys[1]);
        ClearMessageLog();
        PushMessage(colours[0], text);
        PushMessage(colours[1], text);
        messageLog[0].y = ys[0];
        messageLog[1].y = ys[1];
        SelectTextColour(COLOUR_WHITE);
        ClearDrawTarget();
        PutBox(0, 0, W, H, GREY, 1);
        DrawMessageLog();
        Frame got = ReadFrame();
        EXPECT_EQ(currentColour, COLOUR_LIGHT_RED);  // the last line's colour stays selected

        // Each line's four outline passes and its letters, as coverage and colour.
        struct Draw {
            Coverage cover;
            uint32_t colour;
        };
        std::vector<Draw> outlines[2], letters[2];
        for (int k = 0; k < 4; ++k) {
            for (int e = 0; e < 2; ++e) {
                int y = static_cast<int>(ys[e] + dy[k]);
                outlines[e].push_back({TextCoverage(160 + dx[k], y, text, true), BLACK});
            }
        }
        for (int e = 0; e < 2; ++e) {
            int y = static_cast<int>(ys[e]);
            letters[e].push_back({TextCoverage(160, y, text, true), Rgb(colours[e])});
        }
        // A pixel of the grey after the draws in that order: three channels, then how many of
        // the draws touched it.
        auto paint = [](int i, const std::vector<std::vector<Draw>*>& order) {
            std::vector<double> p = {0, 0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                p[c] = Channel(GREY, c);
                for (const std::vector<Draw>* draws : order) {
                    for (const Draw& d : *draws) {
                        p[c] = BlendChannel(p[c], Channel(d.colour, c), d.cover[i]);
                        if (c == 0) p[3] += d.cover[i] != 0;
                    }
                }
            }
            return p;
        };
        int wrong = 0, shown = 0;
        for (int i = 0; i < W * H; ++i) {
            // Every outline first, then the letters; and, to compare, line by line.
            auto want = paint(i, {&outlines[0], &outlines[1], &letters[0], &letters[1]});
            auto lineByLine = paint(i, {&outlines[0], &letters[0], &outlines[1], &letters[1]});
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                wrong += std::abs(Channel(got[i], c) - want[c]) > Slack(static_cast<int>(want[3]));
                differs |= std::abs(want[c] - lineByLine[c]) > 60;
            }
            shown += differs;
        }
        EXPECT_EQ(wrong, 0);
        // The case tells the orders apart: drawn line by line, the newer line's outline would
        // blot out letters of the older one.
        EXPECT_GT(shown, 10);
    }
}

// ---- The chestnut count

TEST_F(Hud, ChestnutCountIsOutlinedAtTheTopLeft) {
    struct Case {
        int stage, taken, total;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 6, "KURI :  0/6"},     {0, 3, 6, "KURI :  3/6"}, {0, 12, 15, "KURI : 12/15"},
        {0, 7, 100, "KURI :  7/100"}, {8, 0, 0, "KURI : 0"},    {8, 7, 0, "KURI : 7"},
        {8, 15, 3, "KURI : 15"},
    };
    int entered = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.stage != entered) {
            ResetGameForTest(1);
            EnterPlay(c.stage);
            entered = c.stage;
        }
        stageState.chestnutsTaken = c.taken;
        stageState.chestnutTotal = c.total;
        Frame frame = Redraw();
        ExpectOutlinedText(frame, 2, 2, c.text, false);
    }
}

// ---- The read and trap hints

TEST_F(Hud, ReadHintOnASignWinsOverTheTrapHint) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    ASSERT_EQ(cellGrid[13][15], CELL_SIGN_0);  // the sign by the floor's right end
    struct Case {
        double x;
        int trapColumn;  // a trap put on row 13 there; -1 for none
        const char* shown;
    };
    const Case cases[] = {
        {248, -1, READ_HINT},    // on the sign
        {242, 14, READ_HINT},    // on the sign, the hitbox reaching into a trap beside it
        {90, 5, TRAP_HINT},      // the hitbox (x 86 to 94) inside a trap
        {93.5, 6, TRAP_HINT},    // the hitbox's right edge (97.5) past the next cell's x 97
        {93, 6, nullptr},        // and just short of it
        {90, 7, nullptr},        // a trap within two cells but not touched
        {90, -1, nullptr},       // nothing near
        {255.9, -1, READ_HINT},  // the sign's last column of pixels
        {256, -1, nullptr},      // just past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.trapColumn);
        if (c.trapColumn >= 0) cellGrid[13][c.trapColumn] = CELL_TRAP;
        PlacePlayer(c.x, 216);
        Frame frame = Redraw();
        if (c.trapColumn >= 0) cellGrid[13][c.trapColumn] = CELL_EMPTY;
        EXPECT_EQ(PlainTextShown(frame, 160, 229, READ_HINT, true), c.shown == READ_HINT);
        EXPECT_EQ(PlainTextShown(frame, 160, 229, TRAP_HINT, true), c.shown == TRAP_HINT);
        if (c.shown == nullptr) {
            // Not a near-white pixel where either text would go.
            Coverage read = TextCoverage(160, 229, READ_HINT, true);
            Coverage trap = TextCoverage(160, 229, TRAP_HINT, true);
            int white = 0;
            for (int i = 0; i < W * H; ++i) {
                bool bright = Channel(frame[i], 0) > 240 && Channel(frame[i], 1) > 240 &&
                              Channel(frame[i], 2) > 240;
                white += (read[i] > 192 || trap[i] > 192) && bright;
            }
            EXPECT_EQ(white, 0);
        }
    }
}

TEST_F(Hud, NoHintWhileTheSignBoxShows) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    PlacePlayer(248, 216);  // on the sign
    ASSERT_TRUE(PlainTextShown(Redraw(), 160, 229, READ_HINT, true));
    StepFrame(Key(KEY_UP));  // reads the sign
    ASSERT_EQ(eventTimers[EVENT_SIGN_OPEN].active, 1);
    int frames = 0;
    while (eventTimers[EVENT_SIGN_OPEN].active || eventTimers[EVENT_SIGN_CLOSE].active) {
        ASSERT_LT(frames, 40);
        SCOPED_TRACE(frames);
        Frame drawn = Redraw();
        EXPECT_FALSE(PlainTextShown(drawn, 160, 229, READ_HINT, true));
        EXPECT_FALSE(PlainTextShown(drawn, 160, 229, TRAP_HINT, true));
        // Z held closes the box from its open count 16.
        StepFrame(frames >= 16 ? Key(KEY_Z) : NO_KEYS);
        ++frames;
    }
    EXPECT_EQ(playerActor.x, 248);
    ASSERT_EQ(eventTimers[EVENT_SIGN_CLOSE].active, 0);
    EXPECT_TRUE(PlainTextShown(ReadFrame(), 160, 229, READ_HINT, true));
}

// The contrast of white against a colour, as the WCAG defines it from relative luminance.
double ContrastAgainstWhite(uint32_t pixel) {
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        double v = Channel(pixel, c) / 255.0;
        linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    double luminance = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
    return 1.05 / (luminance + 0.05);
}

// The rows and columns that a text covers at all.
struct Band {
    int left = W, top = H, right = -1, bottom = -1;
};
Band BandOf(const Coverage& cover) {
    Band band;
    for (int i = 0; i < W * H; ++i) {
        if (cover[i] == 0) continue;
        band.left = std::min(band.left, i % W);
        band.right = std::max(band.right, i % W);
        band.top = std::min(band.top, i / W);
        band.bottom = std::max(band.bottom, i / W);
    }
    return band;
}

// The hints and the frame-rate line are plain white over the floor: against nine pixels in ten
// of the band each stands in (the stage's background and cells, unshaken), white reads at 4.5:1
// or better, on every stage and on the boss stage's red background too.
TEST_F(Hud, WhiteHintsAndFrameRateLineReadAgainstTheFloorOfEveryStage) {
    gameState.fpsShown = 1;
    ClearDrawTarget();
    DrawFpsLine();
    Coverage fps(W * H);
    Frame drawn = ReadFrame();
    for (int i = 0; i < W * H; ++i) fps[i] = static_cast<uint8_t>(drawn[i] & 0xFF);
    gameState.fpsShown = 0;
    const struct {
        const char* name;
        Band band;
    } texts[] = {{READ_HINT, BandOf(TextCoverage(160, 229, READ_HINT, true))},
                 {TRAP_HINT, BandOf(TextCoverage(160, 229, TRAP_HINT, true))},
                 {"frame rate", BandOf(fps)}};
    for (const auto& t : texts) ASSERT_GE(t.band.bottom, 236) << t.name;

    for (int k = 0; k < STAGE_COUNT; ++k) {
        ResetGameForTest(1);
        EnterPlay(k);
        std::vector<int> backgrounds = {stageState.backgroundIndex};
        if (stageState.bossStage != 0) backgrounds.push_back(AWAKENED_BACKGROUND);
        for (int background : backgrounds) {
            ClearDrawTarget();
            PutGraph(0, 0, backgroundHandles[background], 0);
            gameState.shakeX = 0;
            gameState.shakeY = 0;
            DrawCells();
            Frame floor = ReadFrame();
            for (const auto& t : texts) {
                std::vector<double> contrast;
                for (int y = t.band.top; y <= t.band.bottom; ++y) {
                    for (int x = t.band.left; x <= t.band.right; ++x) {
                        contrast.push_back(ContrastAgainstWhite(floor[y * W + x]));
                    }
                }
                std::sort(contrast.begin(), contrast.end());
                EXPECT_GE(contrast[contrast.size() / 10], 4.5)
                    << "stage " << k + 1 << ", background " << background << ", " << t.name;
            }
        }
    }
}

// ---- The retry and clear pictures

// The picture's own pixels (the key colour left out), drawn alone over a colour it does not use.
struct Picture {
    Frame pixels;
    Mask opaque;
};
Picture ReadPicture(int image) {
    const uint32_t under = 0x010203;
    ClearDrawTarget();
    PutBox(0, 0, W, H, under, 1);
    PutGraph(0, 0, image, 1);
    Picture p{ReadFrame(), Mask(W * H)};
    for (int i = 0; i < W * H; ++i) p.opaque[i] = p.pixels[i] != under;
    return p;
}

// Everything drawn after the picture but the message log: the prompt, the count and the hint
// line.
Mask TextsOverPicture() {
    Mask texts = OutlinedTextArea(160, 200, RETRY_PROMPT, true);
    for (int i = 0; i < W * H; ++i) {
        int x = i % W, y = i / W;
        texts[i] = texts[i] || (x < 100 && y < 16) || y >= 228;
    }
    return texts;
}

// Pixels of the picture that the frame does not show, away from the texts drawn over it.
int PictureMismatches(const Frame& frame, const Picture& picture, const Mask& textArea) {
    int n = 0;
    for (int i = 0; i < W * H; ++i) {
        n += picture.opaque[i] && !textArea[i] && frame[i] != picture.pixels[i];
    }
    return n;
}

TEST_F(Hud, RetryPromptIsOutlinedAndCentredOverTheRetryPictureWhichDoesNotShake) {
    EnterPlay(5);
    DieAndWaitForRetryPicture();
    ClearMessageLog();  // the log would cover parts of the picture
    stageState.chestnutsTaken = 4;
    stageState.chestnutTotal = 16;
    Frame frame = Redraw();
    ExpectOutlinedText(frame, 160, 200, RETRY_PROMPT, true);
    ExpectOutlinedText(frame, 2, 2, "KURI :  4/16", false);  // the count lies over the picture

    Mask texts = TextsOverPicture();
    Picture retry = ReadPicture(screenImages[0]);
    Picture clear = ReadPicture(screenImages[2]);
    ASSERT_GT(CountSet(retry.opaque), 5000);
    EXPECT_EQ(PictureMismatches(frame, retry, texts), 0);

    // A strong shake moves the world, not the picture nor the prompt.
    gameState.shakeAmplitude = 30;
    frame = Redraw();
    ASSERT_NE(gameState.shakeX * gameState.shakeX + gameState.shakeY * gameState.shakeY, 0);
    EXPECT_EQ(PictureMismatches(frame, retry, texts), 0);
    ExpectOutlinedText(frame, 160, 200, RETRY_PROMPT, true);
    gameState.shakeAmplitude = 0;

    // The retry picture wins over the clear picture; the clear picture has no prompt.
    StartEventTimer(EVENT_STAGE_CLEAR);
    frame = Redraw();
    EXPECT_EQ(PictureMismatches(frame, retry, texts), 0);
    StopEventTimer(EVENT_RETRY);
    frame = Redraw();
    EXPECT_EQ(PictureMismatches(frame, clear, texts), 0);
    EXPECT_FALSE(PlainTextShown(frame, 160, 200, RETRY_PROMPT, true));
    StopEventTimer(EVENT_STAGE_CLEAR);
    frame = Redraw();
    EXPECT_GT(PictureMismatches(frame, clear, texts), 1000);
    EXPECT_GT(PictureMismatches(frame, retry, texts), 1000);
    EXPECT_FALSE(PlainTextShown(frame, 160, 200, RETRY_PROMPT, true));
}

// The message lines enter at y 160 and only rise, centred on x 160 and at most 180 pixels wide
// (the awakening's line): the pictures leave that column clear down to the lowest line's foot.
TEST_F(Hud, RetryAndClearPicturesAreTransparentWhereTheMessageLinesRise) {
    for (int image : {0, 2}) {
        SCOPED_TRACE(image);
        Picture picture = ReadPicture(screenImages[image]);
        ASSERT_GT(CountSet(picture.opaque), 5000);
        int opaque = 0;
        for (int y = 0; y < 172; ++y) {
            for (int x = 64; x < 256; ++x) opaque += picture.opaque[y * W + x];
        }
        EXPECT_EQ(opaque, 0);
    }
}

TEST_F(Hud, MessageLinesFromTheirEntryUpNeverCrossTheRetryOrClearPicture) {
    EnterPlay(5);
    DieAndWaitForRetryPicture();
    const Mask texts = TextsOverPicture();
    const char* const lines[] = {"妖刀『ランレンジャ』が目を覚ました！", "――ッ！　これは痛い！",
                                 "くりゲットだ！", "****************", "*** クリア ***"};
    for (int image : {0, 2}) {
        SCOPED_TRACE(image);
        if (image == 2) {
            StopEventTimer(EVENT_RETRY);
            StartEventTimer(EVENT_STAGE_CLEAR);
        }
        Picture picture = ReadPicture(screenImages[image]);
        for (const char* line : lines) {
            SCOPED_TRACE(line);
            ClearMessageLog();
            PushMessage(COLOUR_YELLOW, line);
            ASSERT_EQ(messageLog[0].y, 160.0);
            // From the entry until the line has left the top of the screen.
            for (int frame = 0; frame < 200 && messageLog[0].active; ++frame) {
                ASSERT_EQ(PictureMismatches(Redraw(), picture, texts), 0) << frame;
                UpdateMessageLog();
            }
        }
    }
}

// ---- The boss stage's life pips

class LifePips : public Hud {
   protected:
    void SetUp() override {
        Hud::SetUp();
        // The pip image's own rows and columns, drawn alone.
        ClearDrawTarget();
        PutGraph(0, 0, spriteHandles[SPRITES_LIFE_PIP][0], 1);
        Frame pip = ReadFrame();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (pip[y * W + x] == 0) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_LE(top, bottom);
    }

    // The pips of the column at x: the rows in which it differs from the same frame drawn with
    // no pip, as a count of pips 4 pixels apart; checks the column's left and right edges.
    int PipsAt(const Frame& frame, const Frame& bare, int x) {
        int first = -1, last = -1, minX = W, maxX = -1;
        for (int y = 26; y < H; ++y) {
            for (int px = x - 2; px < x + 18; ++px) {
                if (frame[y * W + px] == bare[y * W + px]) continue;
                if (first < 0) first = y;
                last = y;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
            }
        }
        if (first < 0) return 0;
        EXPECT_EQ(first, 26 + top) << x;
        EXPECT_EQ(minX, x + left) << x;
        EXPECT_EQ(maxX, x + right) << x;
        EXPECT_EQ((last - bottom - 26) % 4, 0) << x;
        return (last - bottom - 26) / 4 + 1;
    }

    // The frame as drawn now and as drawn with the fill at count 0 (no pip yet).
    void Measure(int* player, int* boss) {
        Frame frame = Redraw();
        EventTimer saved = eventTimers[EVENT_LIFEBAR_FILL];
        eventTimers[EVENT_LIFEBAR_FILL] = EventTimer{1, 0};
        Frame bare = Redraw();
        eventTimers[EVENT_LIFEBAR_FILL] = saved;
        *player = PipsAt(frame, bare, 2);
        *boss = PipsAt(frame, bare, 302);
    }

    int top = 16, bottom = -1, left = 16, right = -1;
};

TEST_F(LifePips, GrowOnePipEveryThreeCountsOfTheFillUpToEachSidesHp) {
    EnterIntro(8);
    StepFrame(Key(KEY_A));
    StepFrames(4, NO_KEYS);  // the fade's last frame
    ASSERT_EQ(eventTimers[EVENT_LIFEBAR_FILL].count, 4);
    for (int count = 5; count <= 96; ++count) {
        StepFrame(NO_KEYS);
        SCOPED_TRACE(count);
        bool filling = count < 93;
        ASSERT_EQ(eventTimers[EVENT_LIFEBAR_FILL].active, filling ? 1 : 0);
        int player, boss;
        Measure(&player, &boss);
        EXPECT_EQ(player, std::min(count / 3, 10));
        EXPECT_EQ(boss, std::min(count / 3, 30));
    }
}

TEST_F(LifePips, FillCountAndHpBoundTheColumns) {
    EnterPlay(8);
    struct Case {
        int active, count, playerHp, bossHp;
        int playerPips, bossPips;
    };
    const Case cases[] = {
        {1, 0, 10, 30, 0, 0},    {1, 2, 10, 30, 0, 0},    {1, 3, 10, 30, 1, 1},
        {1, 29, 10, 30, 9, 9},   {1, 45, 10, 30, 10, 15}, {1, 150, 52, 40, 50, 40},
        {0, 45, 10, 30, 10, 30}, {0, 0, 3, 52, 3, 52},    {0, 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.active << " " << c.count << " " << c.playerHp << " " << c.bossHp);
        eventTimers[EVENT_LIFEBAR_FILL] = EventTimer{c.active, c.count};
        playerActor.hp = c.playerHp;
        bossActor.hp = c.bossHp;
        int player, boss;
        Measure(&player, &boss);
        EXPECT_EQ(player, c.playerPips);
        EXPECT_EQ(boss, c.bossPips);
    }
}

TEST_F(LifePips, YouAndBossLabelsOnTheBossStageOnly) {
    for (int stage : {8, 0}) {
        SCOPED_TRACE(stage);
        ResetGameForTest(1);
        EnterPlay(stage);
        Frame frame = Redraw();
        EXPECT_EQ(PlainTextShown(frame, 2, 14, "You", false), stage == 8);
        EXPECT_EQ(PlainTextShown(frame, 296, 14, "Boss", false), stage == 8);
    }
}

// ---- The white flash of the boss's death

TEST_F(Hud, WhiteFlashStrengthFollowsTheDeathAndFadeCounts) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    ASSERT_EQ(static_cast<int>(playerActor.x), 40);
    ASSERT_EQ(static_cast<int>(playerActor.y), 216);
    // Points inside the awakening's black cross, which is drawn just before the flash: there the
    // flash alone sets the colour, so each channel shows its strength.
    stageState.awakenFlashTimer = 1;
    const int points[][2] = {{100, 20}, {150, 60}, {180, 200}, {250, 150}};
    struct Case {
        int death, deathCount, fade, fadeCount;
        int strength;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},    {1, 0, 0, 0, 0},     {1, 30, 0, 0, 0},   {1, 31, 0, 0, 8},
        {1, 32, 0, 0, 17},  {1, 45, 0, 0, 127},  {1, 59, 0, 0, 246}, {1, 60, 0, 0, 255},
        {1, 61, 0, 0, 255}, {1, 200, 0, 0, 255}, {0, 0, 1, 0, 255},  {0, 0, 1, 1, 246},
        {0, 0, 1, 15, 127}, {0, 0, 1, 29, 8},    {0, 0, 1, 30, 0},   {0, 0, 1, 50, 0},
        {1, 31, 1, 1, 8},  // the death's overlay, when both run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.death << " " << c.deathCount << " " << c.fade << " " << c.fadeCount);
        eventTimers[EVENT_BOSS_DEATH] = EventTimer{c.death, c.deathCount};
        eventTimers[EVENT_WHITE_FADE] = EventTimer{c.fade, c.fadeCount};
        Frame frame = Redraw();
        for (const auto& p : points) {
            EXPECT_EQ(frame[p[1] * W + p[0]], static_cast<uint32_t>(c.strength) * 0x010101u)
                << p[0] << "," << p[1];
        }
    }
}

TEST_F(Hud, BossDeathWhitensFromCount31AndTheFadeClearsAfterCount29) {
    EnterPlay(8);
    eventTimers[EVENT_LIFEBAR_FILL] = EventTimer{};
    eventTimers[EVENT_SIGN_OPEN] = EventTimer{};
    playerActor.hp = 40;  // survives the burst
    bossActor.aiCounter = BOSS_FINAL;
    bossActor.hp = 1;
    bossActor.actionTimer = BOSS_DEATH_START;
    StartEventTimer(EVENT_BOSS_DEATH);
    const int sky = 100 + 20 * W;  // the unshaken background, away from every text
    StepFrame(NO_KEYS);
    const uint32_t base = ReadFrame()[sky];
    ASSERT_LT(base >> 16 & 0xFF, 200u);
    for (int count = 2; count <= 154; ++count) {
        StepFrame(NO_KEYS);
        ASSERT_EQ(eventTimers[EVENT_BOSS_DEATH].count, count);
        uint32_t p = ReadFrame()[sky];
        if (count <= 30) {
            ASSERT_EQ(p, base) << count;
        } else if (count >= 60) {
            ASSERT_EQ(p, WHITE) << count;
        } else {
            ASSERT_NE(p, base) << count;
            ASSERT_NE(p, WHITE) << count;
        }
    }
    // The death's count 155 starts the fade, which counts 1 in the same frame.
    uint32_t last = WHITE;
    for (int count = 1; count <= 35; ++count) {
        StepFrame(NO_KEYS);
        ASSERT_EQ(eventTimers[EVENT_BOSS_DEATH].active, 0);
        ASSERT_EQ(eventTimers[EVENT_WHITE_FADE].count, count);
        uint32_t p = ReadFrame()[sky];
        if (count <= 29) {
            EXPECT_NE(p, base) << count;
            EXPECT_LT(p & 0xFF, last & 0xFF) << count;  // fading every frame
        } else {
            EXPECT_EQ(p, base) << count;
        }
        last = p;
    }
}

// ---- The screen shake

TEST_F(Hud, ShakeOffsetStaysWithinAThirdOfTheAmplitudeInEveryDirection) {
    EnterPlay(0);
    for (int amplitude : {0, 1, 2, 3, 6, 30, 61}) {
        SCOPED_TRACE(amplitude);
        const double radius = amplitude / 3.0;
        int farthest = 0;
        bool left = false, right = false, up = false, down = false;
        for (int frame = 0; frame < 300; ++frame) {
            gameState.shakeAmplitude = amplitude;
            Redraw();
            int x = gameState.shakeX, y = gameState.shakeY;
            ASSERT_LE(x * x + y * y, radius * radius) << x << "," << y;
            farthest = std::max(farthest, x * x + y * y);
            left |= x < 0;
            right |= x > 0;
            up |= y < 0;
            down |= y > 0;
        }
        if (amplitude <= 3) {
            EXPECT_EQ(farthest, 0);  // the radius stays under one pixel
        } else {
            EXPECT_TRUE(left && right && up && down);
            const int inner = amplitude / 3 - 1;
            EXPECT_GE(farthest, inner * inner);
        }
    }
}

TEST_F(Hud, ShakeTakesAnAngleThenARadiusFromTheGenerator) {
    EnterPlay(0);
    for (int amplitude : {0, 7, 30, 45}) {
        for (uint32_t seed : {5u, 77u, 20261214u}) {
            SCOPED_TRACE(testing::Message() << amplitude << " " << seed);
            SfmtSeed(seed);
            double u[3];
            for (double& v : u) v = RandomUnit();
            SfmtSeed(seed);
            gameState.shakeAmplitude = amplitude;
            Redraw();
            if (amplitude == 0) {
                EXPECT_EQ(gameState.shakeX, 0);
                EXPECT_EQ(gameState.shakeY, 0);
                EXPECT_EQ(RandomUnit(), u[0]);  // nothing drawn from the generator
                continue;
            }
            double angle = u[0] * 2.0 * std::numbers::pi;
            double radius = u[1] * amplitude / 3.0;
            EXPECT_EQ(gameState.shakeX, static_cast<int>(std::cos(angle) * radius));
            EXPECT_EQ(gameState.shakeY, static_cast<int>(std::sin(angle) * radius));
            EXPECT_EQ(RandomUnit(), u[2]);  // exactly two numbers a frame
        }
    }
}

TEST_F(Hud, CellsShiftByTheLastOffsetTheActorsByThisOneAndTheBackgroundStays) {
    EnterPlay(0);
    StepFrames(3, NO_KEYS);
    gameState.shakeAmplitude = 0;
    Frame still = Redraw();

    ClearDrawTarget();
    PutGraph(0, 0, backgroundHandles[stageState.backgroundIndex], 0);
    Frame background = ReadFrame();
    // The player and the sword: where the still frame differs from the bare background around
    // the player, who stands clear of every cell, and is the same over no background at all
    // (so no blended pixel).
    const int backgroundHandle = backgroundHandles[stageState.backgroundIndex];
    backgroundHandles[stageState.backgroundIndex] = -1;
    Frame overBlack = Redraw();
    backgroundHandles[stageState.backgroundIndex] = backgroundHandle;
    Mask actor(W * H);
    for (int y = 170; y < 222; ++y) {
        for (int x = 20; x < 64; ++x) {
            int i = y * W + x;
            actor[i] = still[i] != background[i] && still[i] == overBlack[i];
        }
    }
    ASSERT_GT(CountSet(actor), 40);
    auto topWallMatches = [&](const Frame& frame, int sx, int sy) {
        int n = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 100; x < 300; ++x) n += frame[y * W + x] == still[(y + sy) * W + x + sx];
        }
        return n == 12 * 200;
    };
    auto skyMatches = [&](const Frame& frame) {
        for (int y = 30; y < 100; ++y) {
            for (int x = 60; x < 200; ++x) {
                if (frame[y * W + x] != background[y * W + x]) return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(skyMatches(still));

    // Last frame's offset, and no shake now: the cells move, the player does not.
    gameState.shakeX = 3;
    gameState.shakeY = 2;
    Frame cellsMoved = Redraw();
    EXPECT_EQ(gameState.shakeX, 0);
    EXPECT_TRUE(topWallMatches(cellsMoved, 3, 2));
    EXPECT_FALSE(topWallMatches(cellsMoved, 0, 0));
    for (int i = 0; i < W * H; ++i) {
        if (actor[i]) {
            ASSERT_EQ(cellsMoved[i], still[i]) << i % W << "," << i / W;
        }
    }
    EXPECT_TRUE(skyMatches(cellsMoved));

    // No offset from last frame, a shake now: the player moves by this frame's offset.
    gameState.shakeAmplitude = 30;
    Frame actorsMoved;
    for (int tries = 0; tries < 20; ++tries) {
        gameState.shakeX = 0;
        gameState.shakeY = 0;
        actorsMoved = Redraw();
        if (gameState.shakeX != 0 && gameState.shakeY != 0) break;
    }
    int sx = gameState.shakeX, sy = gameState.shakeY;
    ASSERT_TRUE(sx != 0 && sy != 0) << sx << "," << sy;
    EXPECT_TRUE(topWallMatches(actorsMoved, 0, 0));
    int moved = 0;
    for (int i = 0; i < W * H; ++i) {
        if (!actor[i]) continue;
        int x = i % W - sx, y = i / W - sy;
        moved += actorsMoved[y * W + x] == still[i];
    }
    EXPECT_EQ(moved, CountSet(actor));
    EXPECT_TRUE(skyMatches(actorsMoved));
}

}  // namespace
