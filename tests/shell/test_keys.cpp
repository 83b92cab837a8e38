// Key states: held, pressed and released edges with the keyboard and the joypad joined by "or".
#include <gtest/gtest.h>

#include <cstring>

#include "shell/keys.h"
#include "tests/support/headless_kit.h"

namespace {

// Drives SampleInput through the headless kit seam, setting keyboard scan codes and joypad bits
// and checking the down, pressed, released and wasDown fields of keyStates after each sample. The
// fixture zeroes keyStates after the kit starts, so every test begins with all keys recorded as up
// and the first sample's edges are measured against that.
class Keys : public HeadlessKitTest {
   protected:
    void SetUp() override {
        HeadlessKitTest::SetUp();
        memset(keyStates, 0, sizeof keyStates);
    }
};

// One sampled frame: the keyboard and pad inputs to set, then the down, pressed and released
// values expected for KEY_Z.
struct Frame {
    bool keyboard;
    int pad;
    int down, pressed, released;
};

TEST_F(Keys, KeyboardAndPadEdges) {
    // Z on the keyboard and as pad button 1 (0x10): one press when the first goes down, one
    // release when the last comes up.
    const Frame frames[] = {
        {false, 0, 0, 0, 0},    {true, 0, 1, 1, 0},    {true, 0x10, 1, 0, 0},
        {false, 0x10, 1, 0, 0}, {false, 0, 0, 0, 1},   {false, 0, 0, 0, 0},
        {false, 0x10, 1, 1, 0}, {true, 0x10, 1, 0, 0}, {false, 0, 0, 0, 1},
    };
    int n = 0;
    for (const Frame& f : frames) {
        KitSeamSetKey(0x2C, f.keyboard);
        KitSeamSetPadBits(f.pad);
        SampleInput();
        EXPECT_EQ(keyStates[KEY_Z].down, f.down) << "frame " << n;
        EXPECT_EQ(keyStates[KEY_Z].pressed, f.pressed) << "frame " << n;
        EXPECT_EQ(keyStates[KEY_Z].released, f.released) << "frame " << n;
        // After a sample wasDown matches down, so the next sample's edges are judged against it.
        EXPECT_EQ(keyStates[KEY_Z].wasDown, f.down) << "frame " << n;
        n++;
    }
}

// With keyStates zeroed, a key already held at the first sample is an edge from up: pressed is 1
// once, then 0 while down stays 1.
TEST_F(Keys, KeyHeldAtTheFirstSampleCountsAsPressed) {
    KitSeamSetKey(0xCB, true);
    SampleInput();
    EXPECT_EQ(keyStates[KEY_LEFT].pressed, 1);
    SampleInput();
    EXPECT_EQ(keyStates[KEY_LEFT].pressed, 0);
    EXPECT_EQ(keyStates[KEY_LEFT].down, 1);
}

TEST_F(Keys, EveryKeyReadsItsScanCode) {
    const int scanCodes[KEY_COUNT] = {0xCB, 0xCD, 0xC8, 0xD0, 0x2C, 0x2D,
                                      0x2E, 0x1E, 0x1F, 0x20, 0x58, 0x42};
    // Keys are released before each step so exactly one scan code is down and only its key may
    // read down.
    for (int k = 0; k < KEY_COUNT; k++) {
        KitSeamReleaseAllKeys();
        KitSeamSetKey(scanCodes[k], true);
        SampleInput();
        for (int other = 0; other < KEY_COUNT; other++) {
            EXPECT_EQ(keyStates[other].down, other == k ? 1 : 0) << "scan " << scanCodes[k];
        }
    }
}

TEST_F(Keys, PadBitsMapToTheirKeys) {
    struct {
        int bit;
        int key;
    } const mapping[] = {{0x1, KEY_DOWN}, {0x2, KEY_LEFT}, {0x4, KEY_RIGHT}, {0x8, KEY_UP},
                         {0x10, KEY_Z},   {0x20, KEY_X},   {0x40, KEY_C},    {0x80, KEY_A},
                         {0x100, KEY_S},  {0x200, KEY_D}};
    // Ten pad bits cover ten keys; the remaining KEY_COUNT keys must read up for every bit.
    for (const auto& m : mapping) {
        KitSeamSetPadBits(m.bit);
        SampleInput();
        for (int k = 0; k < KEY_COUNT; k++) {
            EXPECT_EQ(keyStates[k].down, k == m.key ? 1 : 0) << "bit " << m.bit;
        }
    }
}

TEST_F(Keys, FunctionKeysHaveNoPadEquivalentAndEscapeIsNotInTheTable) {
    // Every pad bit up to 0x80000 plus scan code 0x01 is held, yet neither KEY_F12 nor KEY_F8
    // reads down.
    KitSeamSetPadBits(0xFFFFF);
    KitSeamSetKey(0x01, true);
    SampleInput();
    EXPECT_EQ(keyStates[KEY_F12].down, 0);
    EXPECT_EQ(keyStates[KEY_F8].down, 0);
    for (int code : keyTable) EXPECT_NE(code, SCAN_ESCAPE);
}

}  // namespace
