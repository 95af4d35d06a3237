// The SDL key map: which PC key each SDL key is, every code used once, and the
// bytes SDL's keys send through it.

#include "backends/sdl/keymap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "machine/key_bytes.h"

namespace {

// Checks the SDL key map from three sides: a table of chosen keys against their expected codes, a
// sweep over the whole scancode range for clashes, and the bytes that result when a mapped code
// goes on to the keyboard's encoder. The tests share no state, so they can run in any order. A key
// without a PC counterpart maps to -1.
struct KeyCase {
    SDL_Scancode key;
    int code;
};

// An extended key's code is its base code plus 128: right Ctrl is 29 + 128 = 157, and Up is keypad
// 8's 72 + 128 = 200.
const KeyCase kKeyCases[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_PAUSE, kPauseKey},
    {SDL_SCANCODE_PRINTSCREEN, kPrintScreenKey},
    {SDL_SCANCODE_F13, -1},
    {SDL_SCANCODE_MUTE, -1},
};

TEST(KeyMap, MapsKeysToSet1Codes) {
    for (const KeyCase& c : kKeyCases) {
        EXPECT_EQ(PcKeyCodeOf(c.key), c.code) << "SDL scancode " << static_cast<int>(c.key);
    }
}

TEST(KeyMap, EveryMappedCodeIsUniqueExceptTheHashKey) {
    std::set<int> seen;
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const int code = PcKeyCodeOf(static_cast<SDL_Scancode>(key));
        // The non-US hash key stays out of the set, so it may share its code with another key.
        if (code < 0 || key == SDL_SCANCODE_NONUSHASH) {
            continue;
        }
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " twice";
        EXPECT_GT(code, 0);
        EXPECT_TRUE(code < 256 || code == kPauseKey || code == kPrintScreenKey) << code;
        // A code equal to this index would make two keys share one table entry.
        EXPECT_NE(code, KeyTableIndexOf(kPrintScreenKey)) << "Print Screen's index taken";
    }
    // Without a minimum, a map that lost most of its keys would still pass the loop.
    EXPECT_GE(seen.size(), 105u);
}

// The bytes an SDL key sends, through the key map and the keyboard's encoder.
int KeyBytes(SDL_Scancode key, bool down, uint8_t bytes[6]) {
    return PcKeyBytes(PcKeyCodeOf(key), down, bytes);
}

TEST(KeyMap, ExtendedKeysSendThePrefixAndReleasesSetBitSeven) {
    uint8_t bytes[6];
    // The count is asserted first because the buffer starts uninitialised.
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_RCTRL, true, bytes), 2);
    EXPECT_EQ(bytes[0], 0xE0);
    EXPECT_EQ(bytes[1], 0x1D);
    // Release sets bit 7 of the last byte: 0x1D + 0x80 = 0x9D.
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_RCTRL, false, bytes), 2);
    EXPECT_EQ(bytes[1], 0x9D);
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_A, false, bytes), 1);
    EXPECT_EQ(bytes[0], 0x9E);
    // Pause sends all six bytes on the press, leaving none for the release.
    EXPECT_EQ(KeyBytes(SDL_SCANCODE_PAUSE, false, bytes), 0);
    EXPECT_EQ(KeyBytes(SDL_SCANCODE_PAUSE, true, bytes), 6);
}

}  // namespace
