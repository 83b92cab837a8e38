// Key states: the twelve keys the game reads, sampled once a frame with the first joypad
// merged in, each with its held, pressed and released flags.
#pragma once

#include <cstdint>

constexpr int KEY_LEFT = 0;
constexpr int KEY_RIGHT = 1;
constexpr int KEY_UP = 2;
constexpr int KEY_DOWN = 3;
constexpr int KEY_Z = 4;
constexpr int KEY_X = 5;
constexpr int KEY_C = 6;
constexpr int KEY_A = 7;
constexpr int KEY_S = 8;
constexpr int KEY_D = 9;
constexpr int KEY_F12 = 10;
constexpr int KEY_F8 = 11;
constexpr int KEY_COUNT = 12;

constexpr int SCAN_ESCAPE = 0x01;

struct KeyState {
    uint8_t down;
    uint8_t pressed;
    uint8_t released;
    uint8_t wasDown;
};

extern KeyState keyStates[KEY_COUNT];
extern const int keyTable[KEY_COUNT];  // keyboard scan code of each key index

void SampleInput();
