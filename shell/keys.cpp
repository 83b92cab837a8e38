// Key states: the twelve keys sampled once a frame, the first joypad merged in by "or", and
// the pressed and released edges against the previous sample.
#include "shell/keys.h"

#include "kit/kit.h"

KeyState keyStates[KEY_COUNT];

const int keyTable[KEY_COUNT] = {
    0xCB,  // KEY_LEFT
    0xCD,  // KEY_RIGHT
    0xC8,  // KEY_UP
    0xD0,  // KEY_DOWN
    0x2C,  // KEY_Z
    0x2D,  // KEY_X
    0x2E,  // KEY_C
    0x1E,  // KEY_A
    0x1F,  // KEY_S
    0x20,  // KEY_D
    0x58,  // KEY_F12
    0x42,  // KEY_F8
};

namespace {

struct PadMapping {
    int bit;
    int key;
};

// F12 and F8 have no joypad equivalent.
constexpr PadMapping padMappings[] = {
    {0x8, KEY_UP}, {0x1, KEY_DOWN}, {0x2, KEY_LEFT}, {0x4, KEY_RIGHT}, {0x10, KEY_Z},
    {0x20, KEY_X}, {0x40, KEY_C},   {0x80, KEY_A},   {0x100, KEY_S},   {0x200, KEY_D},
};

}  // namespace

void SampleInput() {
    for (KeyState& k : keyStates) k.down = 0;
    for (int i = 0; i < KEY_COUNT; i++) {
        if (IsKeyDown(keyTable[i])) keyStates[i].down = 1;
    }

    int pad = GetPadBits(1);
    for (const PadMapping& m : padMappings) {
        if (pad & m.bit) keyStates[m.key].down = 1;
    }

    for (KeyState& k : keyStates) {
        k.pressed = 0;
        k.released = 0;
        if (k.down) {
            if (!k.wasDown) k.pressed = 1;
            k.wasDown = 1;
        } else {
            if (k.wasDown) k.released = 1;
            k.wasDown = 0;
        }
    }
}
