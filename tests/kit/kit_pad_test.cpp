// The kit's joypad on SDL virtual joysticks: a pad SDL has a mapping for reads through the
// game-controller buttons, any other pad raw; directions from the d-pad, hat and stick (with a
// dead zone of half the throw), buttons as 0x10 << k; and 0 without a pad.
#include <SDL.h>

#include "tests/kit/kit_test_support.h"

namespace {

using kit_test::KitTest;

constexpr int DOWN = 0x1;
constexpr int LEFT = 0x2;
constexpr int RIGHT = 0x4;
constexpr int UP = 0x8;

class KitPadTest : public KitTest {
   protected:
    void Configure() override {
        KitTest::Configure();
        KitSeamUseDevicePad(true);
    }
    // A pad is plugged in; the kit notices it at the next message pump.
    SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        const int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        ProcessMessage();
        return SDL_JoystickOpen(index);  // the test's own hold on it, to move its controls
    }
    // Pad bits after the next pump, as the game reads them each frame.
    int Bits() {
        ProcessMessage();
        return GetPadBits(1);
    }
};

TEST_F(KitPadTest, NoPadGivesNothing) {
    EXPECT_EQ(Bits(), 0);
    KitSeamSetPadBits(0xFF);  // scripted bits do not count while devices are read
    EXPECT_EQ(Bits(), 0);
}

TEST_F(KitPadTest, MappedPadReadsControllerButtonsAndDirections) {
    // SDL's virtual controller maps a b0, b b1, x b2, y b3, back b4, guide b5, start b6,
    // leftstick b7, rightstick b8, leftshoulder b9, rightshoulder b10, d-pad b11..b14 (up,
    // down, left, right), left stick a0/a1.
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Bits(), 0);
    struct ButtonCase {
        int button;
        int bits;
    };
    const ButtonCase cases[] = {
        {0, 0x10},  {1, 0x20},  {2, 0x40}, {3, 0x80},  {9, 0x100}, {10, 0x200},
        {4, 0x400}, {6, 0x800}, {11, UP},  {12, DOWN}, {13, LEFT}, {14, RIGHT},
    };
    for (const ButtonCase& c : cases) {
        SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
        EXPECT_EQ(Bits(), c.bits) << "button " << c.button;
        SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
    }
    EXPECT_EQ(Bits(), 0);
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 13, SDL_PRESSED);
    EXPECT_EQ(Bits(), 0x10 | 0x20 | LEFT);
}

struct StickCase {
    int x, y;
    int bits;
};

const StickCase STICK_CASES[] = {
    {0, 0, 0},
    {-20000, 0, LEFT},
    {20000, 0, RIGHT},
    {0, -20000, UP},
    {0, 20000, DOWN},
    {-10000, 10000, 0},
    {-16000, 0, 0},
    {-17000, 0, LEFT},
    {32767, 32767, RIGHT | DOWN},
    {-32768, -32768, LEFT | UP},
};

TEST_F(KitPadTest, MappedPadStickHasAHalfThrowDeadZone) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_NE(pad, nullptr);
    for (const StickCase& c : STICK_CASES) {
        SDL_JoystickSetVirtualAxis(pad, 0, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(pad, 1, static_cast<Sint16>(c.y));
        EXPECT_EQ(Bits(), c.bits) << c.x << "," << c.y;
    }
}

TEST_F(KitPadTest, UnmappedPadReadsRawButtonsHatAndAxes) {
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Bits(), 0);
    for (int k = 0; k < 12; ++k) {
        SDL_JoystickSetVirtualButton(pad, k, SDL_PRESSED);
        EXPECT_EQ(Bits(), 0x10 << k) << "button " << k;
        SDL_JoystickSetVirtualButton(pad, k, SDL_RELEASED);
    }
    const struct {
        Uint8 hat;
        int bits;
    } hats[] = {{SDL_HAT_UP, UP},       {SDL_HAT_DOWN, DOWN},        {SDL_HAT_LEFT, LEFT},
                {SDL_HAT_RIGHT, RIGHT}, {SDL_HAT_LEFTUP, LEFT | UP}, {SDL_HAT_CENTERED, 0}};
    for (const auto& c : hats) {
        SDL_JoystickSetVirtualHat(pad, 0, c.hat);
        EXPECT_EQ(Bits(), c.bits) << static_cast<int>(c.hat);
    }
    for (const StickCase& c : STICK_CASES) {
        SDL_JoystickSetVirtualAxis(pad, 0, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(pad, 1, static_cast<Sint16>(c.y));
        EXPECT_EQ(Bits(), c.bits) << c.x << "," << c.y;
    }
}

TEST_F(KitPadTest, OnlyTheFirstPadCountsAndAnotherTakesOverWhenItGoes) {
    SDL_Joystick* first = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    SDL_Joystick* second = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SDL_JoystickSetVirtualButton(second, 1, SDL_PRESSED);
    EXPECT_EQ(Bits(), 0);  // the second pad is not read
    EXPECT_EQ(GetPadBits(2), 0);
    SDL_JoystickSetVirtualButton(first, 0, SDL_PRESSED);
    EXPECT_EQ(Bits(), 0x10);
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    EXPECT_EQ(Bits(), 0x20);  // unplugged: the other pad is the first now
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    EXPECT_EQ(Bits(), 0);
}

}  // namespace
