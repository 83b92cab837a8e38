// The kit's text: the game's face draws Japanese and Latin text anti-aliased in the asked
// colour at its top-left corner, every letter apart (a lower-case "m" is three strokes, not a
// block), over whatever lies below; widths agree with the drawing and respect the byte length,
// and a text drawn again is not rendered again.
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr const char* TITLE = "ぽむりこね";

class KitTextTest : public KitTest {
   protected:
    void SetUp() override {
        KitTest::SetUp();
        SetTextFace("ＭＳ 明朝", -1);
        SetTextSize(10);
        SetTextWeight(0);
    }
    int Width(const char* text) {
        return MeasureTextWidth(text, static_cast<int>(std::strlen(text)), 0);
    }
    // Whether p is the colour at some coverage over black; the colours checked have channels of
    // 0 or 255 only.
    static bool IsShadeOf(uint32_t p, uint32_t colour) {
        int full = -1;
        for (int shift = 0; shift < 24; shift += 8) {
            const int got = static_cast<int>(p >> shift & 0xFF);
            if ((colour >> shift & 0xFF) == 0) {
                if (got != 0) return false;
            } else if (full < 0) {
                full = got;
            } else if (got != full) {
                return false;
            }
        }
        return true;
    }
    // The red channel of the 320x240 frame.
    std::vector<int> Reds() {
        std::vector<uint32_t> frame(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(frame.data(), 320, 240));
        std::vector<int> reds(frame.size());
        for (size_t i = 0; i < frame.size(); ++i) reds[i] = static_cast<int>(frame[i] >> 16 & 0xFF);
        return reds;
    }
    // The bounding box of every pixel that is not black; with `only`, each must be a shade of it.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        int lit = 0;
    };
    Box LitBox(uint32_t only = 0) {
        std::vector<uint32_t> frame(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(frame.data(), 320, 240));
        Box box;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint32_t p = frame[y * 320 + x];
                if (p == 0) continue;
                if (only != 0) {
                    EXPECT_TRUE(IsShadeOf(p, only))
                        << std::hex << p << std::dec << " at " << x << "," << y;
                }
                ++box.lit;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
        return box;
    }
};

TEST_F(KitTextTest, DrawsTextInItsColourFromTheTopLeft) {
    EXPECT_EQ(PutText(100, 50, TITLE, MakeColorValue(255, 255, 0), 0), 0);
    const Box box = LitBox(0xFFFF00);  // the colour, at each pixel's coverage
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 100 + Width(TITLE));
    EXPECT_EQ(box.bottom, 60);
    EXPECT_EQ(box.lit, 256);
    // The strokes themselves are the colour exactly.
    int full = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) full += KitSeamReadPixel(x, y) == 0xFFFF00;
    }
    EXPECT_EQ(full, 89);
}

TEST_F(KitTextTest, EveryLetterKeepsItsStrokesApart) {
    // White over black, so each value is how much of the pixel the letter covers. At this size
    // a Mincho face draws "m" as a solid block and the sound mark of ぽ as one dot.
    struct Case {
        const char* text;
        int width;
        std::vector<std::vector<int>> rows;  // from the text's top-left corner
    };
    const Case cases[] = {
        {"m",
         5,
         {{0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0},
          {71, 65, 37, 87, 43},
          {255, 255, 255, 255, 255},
          {255, 45, 255, 1, 255},
          {255, 0, 255, 0, 255},
          {255, 0, 255, 0, 255},
          {255, 0, 255, 0, 255},
          {0, 0, 0, 0, 0}}},
        // The top-right corner of ぽ: the sound mark is a ring around a lighter middle.
        {"ぽ", 10, {{21, 179, 51}, {255, 113, 255}, {255, 227, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearDrawTarget();
        PutText(10, 10, c.text, WHITE, 0);
        EXPECT_EQ(Width(c.text), c.width);
        const std::vector<int> reds = Reds();
        const int left = 10 + c.width - static_cast<int>(c.rows[0].size());
        for (size_t row = 0; row < c.rows.size(); ++row) {
            for (size_t col = 0; col < c.rows[row].size(); ++col) {
                const int x = left + static_cast<int>(col);
                const int y = 10 + static_cast<int>(row);
                EXPECT_EQ(reds[y * 320 + x], c.rows[row][col]) << x << "," << y;
            }
        }
    }
}

TEST_F(KitTextTest, TextBlendsByItsCoverageOverWhatLiesBelow) {
    PutText(20, 20, TITLE, WHITE, 0);
    const std::vector<int> cover = Reds();
    ClearDrawTarget();
    PutBox(0, 0, 320, 240, 0x000080, 1);
    PutText(20, 20, TITLE, WHITE, 0);
    int full = 0;
    int partial = 0;
    for (int y = 18; y < 34; ++y) {
        for (int x = 18; x < 74; ++x) {
            const uint32_t p = KitSeamReadPixel(x, y);
            const int a = cover[y * 320 + x];
            const int red = static_cast<int>(p >> 16);
            const int blue = static_cast<int>(p & 0xFF);
            const int wantBlue = 128 + (255 - 128) * a / 255;
            EXPECT_NEAR(red, a, 1) << x << "," << y;
            EXPECT_NEAR(blue, wantBlue, 1) << x << "," << y;
            full += a == 255 && p == WHITE;
            partial += a > 0 && a < 255;
        }
    }
    EXPECT_EQ(full, 89);
    EXPECT_EQ(partial, 167);
}

TEST_F(KitTextTest, BlackTextDrawsBlackOverALightBackground) {
    PutBox(0, 0, 320, 240, WHITE, 1);
    PutText(10, 10, "くり", 0, 0);  // the message log's outlines are black text
    int black = 0;
    int grey = 0;
    for (int y = 10; y < 24; ++y) {
        for (int x = 10; x < 10 + Width("くり"); ++x) {
            const uint32_t p = KitSeamReadPixel(x, y);
            EXPECT_TRUE(p == WHITE || IsShadeOf(~p & 0xFFFFFF, WHITE)) << x << "," << y;
            black += p == 0;
            grey += p != 0 && p != WHITE;
        }
    }
    EXPECT_EQ(black, 23);
    EXPECT_EQ(grey, 49);
    EXPECT_EQ(KitSeamReadPixel(9, 10), WHITE);
}

TEST_F(KitTextTest, WidthsAreTheFacesAdvances) {
    // Latin letters and digits advance 5 pixels, kana, kanji and full-width signs 10.
    const std::pair<const char*, int> cases[] = {
        {"く", 10},
        {"A", 5},
        {"m", 5},
        {TITLE, 50},
        {"くりゲットだ！", 70},
        {"妖刀『ランレンジャ』が目を覚ました！", 180},
        {"迷宮ほうきの伯爵奇譚", 100},
        {"KURI : 10/10", 60},
        {"fps:40.0 (a:25ms)", 85},
        {"* Start! *", 50},
        {"Push X or A to retry, F8 to return to title.", 220},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(Width(text), width) << text;
    EXPECT_EQ(Width(""), 0);
    EXPECT_EQ(MeasureTextWidth(TITLE, 0, 0), 0);
    EXPECT_EQ(MeasureTextWidth(TITLE, -5, 0), 0);
    EXPECT_EQ(MeasureTextWidth(nullptr, 3, 0), 0);
}

TEST_F(KitTextTest, WidthMeasuresExactlyTheGivenBytes) {
    // Two whole characters of three bytes each.
    EXPECT_EQ(MeasureTextWidth(TITLE, 6, 0), Width("ぽむ"));
    // A length ending inside a character measures the whole ones before it.
    EXPECT_EQ(MeasureTextWidth(TITLE, 7, 0), Width("ぽむ"));
    EXPECT_EQ(MeasureTextWidth(TITLE, 8, 0), Width("ぽむ"));
    EXPECT_EQ(MeasureTextWidth(TITLE, 2, 0), 0);
    // A length past the terminator stops at it.
    EXPECT_EQ(MeasureTextWidth("AB", 50, 0), Width("AB"));
    // Bytes without a terminator: nothing past the length is read (the sanitizer build checks).
    const char source[] = "fps:40.0 (a:25ms)";
    const size_t n = std::strlen(source);
    std::unique_ptr<char[]> unterminated(new char[n]);
    std::memcpy(unterminated.get(), source, n);
    EXPECT_EQ(MeasureTextWidth(unterminated.get(), static_cast<int>(n), 0), Width(source));
}

TEST_F(KitTextTest, RepeatedWidthsKeepEachTextApart) {
    // Pairs of the same byte length but different widths, the long ones past what the width
    // table keeps and alike in all their first bytes; each measured again and again in turn.
    const std::string longA(150, 'A');
    const std::string longB = std::string(147, 'A') + "ぽ";
    const std::pair<std::string, std::string> pairs[] = {
        {"ぽむ", "ABCDEF"},
        {"くりゲ", "fps:40.0"},
        {longA, longB},
    };
    for (const auto& [a, b] : pairs) {
        const int first = Width(a.c_str());
        const int second = Width(b.c_str());
        EXPECT_NE(first, second) << a;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Width(a.c_str()), first) << a;
            EXPECT_EQ(Width(b.c_str()), second) << b;
        }
    }
    // A prefix of a measured text is its own text.
    EXPECT_EQ(MeasureTextWidth(longB.c_str(), 3, 0), Width("AAA"));
    // Another size measures anew, and many texts passing through leave the table right.
    const int small = Width(TITLE);
    SetTextSize(20);
    EXPECT_GT(Width(TITLE), small);
    SetTextSize(10);
    char text[32];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        Width(text);
    }
    EXPECT_EQ(Width(TITLE), small);
    EXPECT_EQ(Width("599"), Width("ABC"));
}

TEST_F(KitTextTest, DrawnWidthAgreesWithTheMeasure) {
    // The first and the last letter reach the measured width's ends: centred texts sit true.
    const char* text = "* Start! *";
    PutText(10, 10, text, WHITE, 0);
    const Box box = LitBox(WHITE);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 10 + Width(text));
    EXPECT_EQ(box.top, 11);
    EXPECT_EQ(box.bottom, 20);
}

TEST_F(KitTextTest, SameTextDrawnAgainIsNotRenderedAgain) {
    const int before = KitSeamTextRenders();
    for (int frame = 0; frame < 10; ++frame) {
        PutText(10, 10, "fps:40.0 (a:25ms)", WHITE, 0);
        PutText(10, 30, TITLE, WHITE, 0);
    }
    EXPECT_EQ(KitSeamTextRenders(), before + 2);
    PutText(10, 50, TITLE, 0xFF0000, 0);  // another colour is another picture
    EXPECT_EQ(KitSeamTextRenders(), before + 3);
    SetTextSize(12);  // another size makes every text anew
    PutText(10, 30, TITLE, WHITE, 0);
    EXPECT_EQ(KitSeamTextRenders(), before + 4);
}

TEST_F(KitTextTest, ManyDifferentTextsKeepDrawingCorrectly) {
    char text[32];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(text, sizeof text, "%d", i);
        EXPECT_EQ(PutText(0, 0, text, WHITE, 0), 0);
    }
    ClearDrawTarget();
    PutText(200, 100, "599", 0x00FF00, 0);
    EXPECT_GT(LitBox(0x00FF00).lit, 5);
    std::string longText(400, 'W');  // longer than the cache keeps
    EXPECT_EQ(PutText(0, 200, longText.c_str(), WHITE, 0), 0);
}

TEST_F(KitTextTest, EmptyTextDrawsNothingAndEdgeSurroundsTheText) {
    EXPECT_EQ(PutText(10, 10, "", WHITE, 0), 0);
    EXPECT_EQ(LitBox().lit, 0);
    PutText(50, 50, "く", WHITE, 0x0000FF);
    const Box box = LitBox();
    ClearDrawTarget();
    PutText(50, 50, "く", WHITE, 0);
    const Box plain = LitBox();
    EXPECT_EQ(box.left, plain.left - 1);
    EXPECT_EQ(box.right, plain.right + 1);
    EXPECT_GT(box.lit, plain.lit);
}

TEST_F(KitTextTest, TextTakesTheBlendState) {
    PutBox(0, 0, 320, 240, 0x000080, 1);
    SetBlendState(BLEND_ALPHA, 128);
    PutText(10, 10, "■", WHITE, 0);
    SetBlendState(BLEND_NONE, 0);
    bool half = false;
    for (int y = 10; y < 24 && !half; ++y) {
        for (int x = 10; x < 22 && !half; ++x) {
            const uint32_t p = KitSeamReadPixel(x, y);
            half = ((p >> 16) & 0xFF) >= 126 && ((p >> 16) & 0xFF) <= 129;
        }
    }
    EXPECT_TRUE(half);
}

TEST_F(KitTextTest, UnknownFacesFallBackToTheGameFont) {
    PutText(10, 10, "m", WHITE, 0);
    const std::vector<int> game = Reds();
    const char* faces[] = {"No Such Face At All", "VL Gothic"};
    for (const char* face : faces) {
        SetTextFace(face, -1);
        ClearDrawTarget();
        PutText(10, 10, "m", WHITE, 0);
        EXPECT_EQ(Reds(), game) << face;
        EXPECT_EQ(Width(TITLE), 50) << face;
    }
}

}  // namespace
