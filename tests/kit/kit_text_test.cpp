// The kit's text: the game's face draws Japanese text in the asked colour at its top-left
// corner, widths agree with the drawing and respect the byte length, and a text drawn again is
// not rendered again.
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
    // The bounding box of every pixel that is not black.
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
                    EXPECT_EQ(p, only) << x << "," << y;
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

TEST_F(KitTextTest, DrawsCrispTextInItsColourFromTheTopLeft) {
    EXPECT_EQ(PutText(100, 50, TITLE, MakeColorValue(255, 255, 0), 0), 0);
    const Box box = LitBox(0xFFFF00);  // one-bit glyphs: no shades in between
    ASSERT_GT(box.lit, 20);
    EXPECT_GE(box.left, 100);
    EXPECT_GE(box.top, 50);
    EXPECT_LE(box.right, 100 + Width(TITLE));
    EXPECT_LE(box.bottom, 50 + 14);  // a line of size 10
    EXPECT_LE(box.left, 102);
}

TEST_F(KitTextTest, BlackTextDrawsBlackOverALightBackground) {
    PutBox(0, 0, 320, 240, WHITE, 1);
    PutText(10, 10, "くり", 0, 0);  // the message log's outlines are black text
    int black = 0;
    for (int y = 10; y < 24; ++y) {
        for (int x = 10; x < 10 + Width("くり"); ++x) black += KitSeamReadPixel(x, y) == 0;
    }
    EXPECT_GT(black, 10);
    EXPECT_EQ(KitSeamReadPixel(9, 10), WHITE);
}

TEST_F(KitTextTest, WidthGrowsWithTheTextAndMatchesRepeats) {
    const int one = Width("く");
    EXPECT_GT(one, 4);
    EXPECT_LE(one, 12);
    EXPECT_GT(Width("くり"), one);
    EXPECT_GT(Width("くりゲットだ！"), Width("くり"));
    EXPECT_GT(Width("AB"), Width("A"));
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
    const char* text = "* Start! *";
    PutText(10, 10, text, WHITE, 0);
    const Box box = LitBox();
    const int width = Width(text);
    EXPECT_LE(box.right, 10 + width);
    EXPECT_GE(box.right, 10 + width - 3);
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
    const int mincho = Width(TITLE);
    SetTextFace("No Such Face At All", -1);
    EXPECT_EQ(Width(TITLE), mincho);
    SetTextFace("IPAMincho", -1);
    EXPECT_EQ(Width(TITLE), mincho);
}

}  // namespace
