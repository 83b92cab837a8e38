// Text drawing and the message log: stacking, ageing, capacity, cutting, centring and outlines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/text.h"
#include "tests/support/headless_kit.h"

namespace {

// Checks the message log's layout and ageing through PushMessage, UpdateMessageLog and the fixed
// messageLog array, and the text routines MeasureTextWidth, DrawTextAt, DrawTextCentred and
// DrawMessageLog against the headless kit's back buffer. The MessageLog fixture clears the log
// before each test and starts no kit; TextDrawing reads the 320 by 240 back buffer after each
// draw.
class MessageLog : public ::testing::Test {
   protected:
    void SetUp() override { ClearMessageLog(); }
};

// Y positions of the active entries in array order, which these tests treat as oldest first.
std::vector<double> ActiveYs() {
    std::vector<double> ys;
    for (const MessageLogEntry& e : messageLog) {
        if (e.active) ys.push_back(e.y);
    }
    return ys;
}

// Three pushes in one frame: the newest sits at 160 and each earlier one is raised by 13, giving
// 134, 147, 160.
TEST_F(MessageLog, PushesInOneFrameStackThirteenApartNewestLowest) {
    PushWhiteMessage("one");
    PushWhiteMessage("two");
    PushMessage(COLOUR_YELLOW, "three");
    EXPECT_EQ(ActiveYs(), (std::vector<double>{134.0, 147.0, 160.0}));
    EXPECT_STREQ(messageLog[2].text, "three");
    EXPECT_EQ(messageLog[2].colour, COLOUR_YELLOW);
}

// After 13 updates the first line has risen on its own from 160 to 147, so the second push at 160
// finds room and moves nothing.
TEST_F(MessageLog, PushThirteenFramesLaterMovesNothing) {
    PushWhiteMessage("first");
    for (int i = 0; i < 13; i++) UpdateMessageLog();
    PushWhiteMessage("second");
    EXPECT_EQ(ActiveYs(), (std::vector<double>{147.0, 160.0}));
}

// With all MESSAGE_LOG_CAPACITY slots taken, a push must leave every byte of the array unchanged,
// compared with memcmp.
TEST_F(MessageLog, FullLogDropsThePush) {
    for (int i = 0; i < MESSAGE_LOG_CAPACITY; i++) PushWhiteMessage("x");
    MessageLogEntry before[MESSAGE_LOG_CAPACITY];
    memcpy(before, messageLog, sizeof before);
    PushWhiteMessage("dropped");
    EXPECT_EQ(memcmp(before, messageLog, sizeof before), 0);
}

// Starting at 160 and rising one per update, 193 updates bring the line to -33; it is still active
// then, and the next update removes it.
TEST_F(MessageLog, LineRisesFor193FramesThenGoes) {
    PushWhiteMessage("rising");
    for (int i = 0; i < 193; i++) UpdateMessageLog();
    ASSERT_EQ(messageLog[0].active, 1);
    EXPECT_EQ(messageLog[0].y, -33.0);
    UpdateMessageLog();
    EXPECT_EQ(messageLog[0].active, 0);
}

TEST_F(MessageLog, TopLimitAndAgeLimit) {
    struct {
        double y;
        int age;
        int activeAfter;
    } const cases[] = {
        {-32.0, 0, 1},     // at the limit: kept and raised
        {-33.0, 0, 0},     // above it: removed
        {1000.0, 249, 1},  // age 250 is still shown
        {1000.0, 250, 0},  // age 251 is too old
    };
    // Each case sets y and age directly before one update: y -32 is kept, -33 removed; age 249
    // becomes 250 and stays, 250 becomes 251 and goes.
    for (const auto& c : cases) {
        ClearMessageLog();
        PushWhiteMessage("x");
        messageLog[0].y = c.y;
        messageLog[0].age = c.age;
        UpdateMessageLog();
        EXPECT_EQ(messageLog[0].active, c.activeAfter) << c.y << " " << c.age;
    }
}

// Each く is three bytes of UTF-8, so a cut at whole characters leaves a length divisible by 3 that
// fits MESSAGE_TEXT_SIZE with its terminator and is a prefix of the input.
TEST_F(MessageLog, OverlongTextIsCutWholeCharactersFirst) {
    std::string text;
    while (text.size() < 400) text += "く";  // three bytes each
    PushWhiteMessage(text.c_str());
    size_t length = strlen(messageLog[0].text);
    EXPECT_LE(length, static_cast<size_t>(MESSAGE_TEXT_SIZE - 1));
    EXPECT_EQ(length % 3, 0u);
    EXPECT_EQ(text.compare(0, length, messageLog[0].text), 0);
}

class TextDrawing : public HeadlessKitTest {
   protected:
    std::vector<uint32_t> Frame() {
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(KitSeamReadBackBuffer(pixels.data(), 320, 240));
        return pixels;
    }
};

// Centred drawing at x 160 must give exactly the pixels of DrawTextAt at 160 minus half the
// measured width, the half rounded down by integer division.
TEST_F(TextDrawing, CentredTextStartsHalfItsWidthLeftOfTheCentre) {
    const char* text = "くりゲットだ！";
    int width = MeasureTextWidth(text, static_cast<int>(strlen(text)), 0);
    ASSERT_GT(width, 0);
    SelectTextColour(COLOUR_WHITE);
    ClearDrawTarget();
    DrawTextCentred(160, 100, text);
    std::vector<uint32_t> centred = Frame();
    ClearDrawTarget();
    DrawTextAt(160 - width / 2, 100, text);
    EXPECT_EQ(Frame(), centred);
}

TEST_F(TextDrawing, EmptyTextDrawsNothing) {
    ClearDrawTarget();
    std::vector<uint32_t> blank = Frame();
    DrawTextCentred(160, 100, "");
    EXPECT_EQ(Frame(), blank);
}

// On a grey background, a yellow line at the top must leave both pure yellow and pure black pixels
// in the first 20 rows, and the current colour is yellow afterwards.
TEST_F(TextDrawing, LogDrawsBlackOutlinesUnderColouredLetters) {
    ClearMessageLog();
    PushMessage(COLOUR_YELLOW, "HIT");
    messageLog[0].y = -0.5;  // truncated toward zero: drawn at y 0
    ClearDrawTarget();
    PutBox(0, 0, 320, 240, MakeColorValue(128, 128, 128), 1);
    DrawMessageLog();
    std::vector<uint32_t> pixels = Frame();
    int yellow = 0, black = 0;
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 320; x++) {
            uint32_t p = pixels[y * 320 + x];
            if (p == 0xFFFF00) yellow++;
            if (p == 0x000000) black++;
        }
    }
    EXPECT_GT(yellow, 0);
    EXPECT_GT(black, 0);
    EXPECT_EQ(currentColour, COLOUR_YELLOW);
}

}  // namespace
