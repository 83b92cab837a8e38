// The kit's input room: keys asked for by their DirectInput scan codes (mapped to SDL's), and
// the first joypad as a bit set, through SDL's game-controller mapping when SDL knows the pad
// and as a raw joystick otherwise. Under the seam both read only what the seam sets.
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// Answers the game's key and joypad questions from SDL's state or, with the seam on, from the
// seam's scripted keys and pad bits. KitInputStart starts SDL's pad subsystems and opens the first
// pad, KitInputHandleEvent keeps one pad open as pads come and go, and KitInputEnd closes it. The
// pad is held either as a mapped game controller or as a raw joystick, never both, and padId names
// its instance so that removing another pad changes nothing. GetPadBits folds the stick, the d-pad
// or hat and the buttons into one int of direction and button bits.
constexpr int PAD_DEAD_ZONE = 16384;  // half of an axis' throw
// A raw joystick reports at most 24 buttons: button 1 sets 0x10 and button 24 sets 0x10 << 23; any
// buttons past those are not read.
constexpr int PAD_BUTTONS = 24;       // 0x10 << 23 is the last bit that fits an int

// ToSdlScancode searches these pairs one by one; a code with no pair, such as 0x54, reads as never
// down.
struct ScanCodePair {
    int direct;
    SDL_Scancode sdl;
};

// DirectInput keyboard scan codes and the SDL scancodes of the same keys.
constexpr ScanCodePair SCAN_CODES[] = {
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},
    {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},
    {0x11, SDL_SCANCODE_W},
    {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T},
    {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},
    {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},
    {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},
    {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},
    {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7},
    {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},
    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},
    {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},
    {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},
};

// Game-controller buttons in the order they become pad buttons 1, 2, 3 ...
constexpr SDL_GameControllerButton CONTROLLER_BUTTONS[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
};

// A stick and a d-pad pushed the same way set the same bit once; on a controller, stick left with
// d-pad right sets both 0x2 and 0x4.
constexpr int PAD_DOWN = 0x1;
constexpr int PAD_LEFT = 0x2;
constexpr int PAD_RIGHT = 0x4;
constexpr int PAD_UP = 0x8;

// Shared by start, event handling and reads: at most one of controller and joystick is set, and
// padId is -1 while neither is.
SDL_GameController* controller = nullptr;
SDL_Joystick* joystick = nullptr;  // a pad SDL has no mapping for
SDL_JoystickID padId = -1;
// True only while KitInputStart's SDL_InitSubSystem succeeded; it gates event handling and the
// subsystem quit in KitInputEnd.
bool padSystem = false;

// An unlisted code gives SDL_SCANCODE_UNKNOWN, which IsKeyDown reads as not down.
SDL_Scancode ToSdlScancode(int scanCode) {
    for (const ScanCodePair& pair : SCAN_CODES) {
        if (pair.direct == scanCode) return pair.sdl;
    }
    return SDL_SCANCODE_UNKNOWN;
}

void OpenFirstPad() {
    // The loop ends at the first device that opens; a device that fails to open is passed over and
    // the next index is tried.
    for (int i = 0; i < SDL_NumJoysticks() && controller == nullptr && joystick == nullptr; ++i) {
        if (SDL_IsGameController(i)) {
            controller = SDL_GameControllerOpen(i);
            if (controller != nullptr) {
                padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            }
        } else {
            joystick = SDL_JoystickOpen(i);
            if (joystick != nullptr) padId = SDL_JoystickInstanceID(joystick);
        }
    }
}

void ClosePad() {
    if (controller != nullptr) SDL_GameControllerClose(controller);
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
    padId = -1;
}

// Comparisons are strict, so ±16384 itself sets nothing. Example: x = -20000, y = 10000 gives
// PAD_LEFT alone, 0x2, since y lies inside the dead zone; a negative y is up.
int AxisBits(int x, int y) {
    int bits = 0;
    if (x < -PAD_DEAD_ZONE) bits |= PAD_LEFT;
    if (x > PAD_DEAD_ZONE) bits |= PAD_RIGHT;
    if (y < -PAD_DEAD_ZONE) bits |= PAD_UP;
    if (y > PAD_DEAD_ZONE) bits |= PAD_DOWN;
    return bits;
}

int ControllerBits() {
    int bits = AxisBits(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
                        SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= PAD_DOWN;
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= PAD_LEFT;
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) {
        bits |= PAD_RIGHT;
    }
    if (SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= PAD_UP;
    // k is the index in CONTROLLER_BUTTONS: A sets 0x10, B 0x20, and GUIDE, the eleventh, 0x10 <<
    // 10 = 0x4000.
    int k = 0;
    for (SDL_GameControllerButton button : CONTROLLER_BUTTONS) {
        if (SDL_GameControllerGetButton(controller, button)) bits |= 0x10 << k;
        ++k;
    }
    return bits;
}

int JoystickBits() {
    int bits = 0;
    // Axes 0 and 1 count as the stick only when both exist; hat 0, when present, counts as the
    // d-pad.
    if (SDL_JoystickNumAxes(joystick) >= 2) {
        bits |= AxisBits(SDL_JoystickGetAxis(joystick, 0), SDL_JoystickGetAxis(joystick, 1));
    }
    if (SDL_JoystickNumHats(joystick) >= 1) {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        if (hat & SDL_HAT_DOWN) bits |= PAD_DOWN;
        if (hat & SDL_HAT_LEFT) bits |= PAD_LEFT;
        if (hat & SDL_HAT_RIGHT) bits |= PAD_RIGHT;
        if (hat & SDL_HAT_UP) bits |= PAD_UP;
    }
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int k = 0; k < buttons && k < PAD_BUTTONS; ++k) {
        if (SDL_JoystickGetButton(joystick, k)) bits |= 0x10 << k;
    }
    return bits;
}

}  // namespace

void KitInputStart() {
    // With the seam's scripted pad, no subsystem starts and padSystem stays false, so events are
    // ignored and GetPadBits returns the seam's bits.
    if (kitSeam.enabled && !kitSeam.devicePad) return;  // the seam's pad stands in for devices
    // SDL drops pad input while no window has the focus; a window that never got it (headless,
    // or no window manager) must still be playable, and a window that lost it pauses anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL_InitSubSystem returns 0 on success; on failure no pad opens and, outside the seam,
    // GetPadBits reads 0.
    padSystem = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (padSystem) OpenFirstPad();
}

void KitInputEnd() {
    // Runs even when padSystem is false; with nothing open it only sets padId back to -1.
    ClosePad();
    if (padSystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    padSystem = false;
}

void KitInputHandleEvent(const SDL_Event& event) {
    if (!padSystem) return;
    // A new device is looked at only while no pad is held, so a second pad is ignored; the rescan
    // starts from index 0 and may open a device other than the one just added.
    if (event.type == SDL_JOYDEVICEADDED && controller == nullptr && joystick == nullptr) {
        OpenFirstPad();
    } else if (event.type == SDL_JOYDEVICEREMOVED && event.jdevice.which == padId) {
        ClosePad();
        OpenFirstPad();
    }
}

int IsKeyDown(int scanCode) {
    // 0..255 matches the seam's 256 keys; the seam is asked before kitSystem.started, so scripted
    // keys read even before start.
    if (scanCode < 0 || scanCode > 255) return 0;
    if (kitSeam.enabled) return kitSeam.keys[scanCode] ? 1 : 0;
    if (!kitSystem.started) return 0;
    const SDL_Scancode sdl = ToSdlScancode(scanCode);
    if (sdl == SDL_SCANCODE_UNKNOWN) return 0;
    // SDL's keyboard state changes only when events are pumped, so a key reads as it stood at the
    // last pump.
    return SDL_GetKeyboardState(nullptr)[sdl] != 0 ? 1 : 0;
}

int GetPadBits(int pad) {
    // Only pad 1 exists; any other number reads 0.
    if (pad != 1) return 0;
    if (kitSeam.enabled && !kitSeam.devicePad) return kitSeam.padBits;
    // A mapped controller is read through SDL's mapping; otherwise the raw joystick is read
    // through its axes, hat and buttons.
    if (controller != nullptr) return ControllerBits();
    if (joystick != nullptr) return JoystickBits();
    return 0;
}
