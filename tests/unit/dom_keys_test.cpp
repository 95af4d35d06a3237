// The browser's key names (KeyboardEvent.code) against the native key map: the same
// place on the keyboard gives the same key-table code and the same bytes.

#include "platform/web/dom_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/sdl/keymap.h"
#include "platform/web/pc_key_bytes.h"

namespace {

struct DomCase {
    const char* name;
    SDL_Scancode key;  // the same key of the native build
};

// Every region of the keyboard: letters, digits, punctuation, the function keys, the
// keypad, the E0-prefixed keys and the two keys whose sequences are longer.
const DomCase kDomCases[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyR", SDL_SCANCODE_R},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyS", SDL_SCANCODE_S},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyN", SDL_SCANCODE_N},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F10", SDL_SCANCODE_F10},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"AltRight", SDL_SCANCODE_RALT},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"MetaRight", SDL_SCANCODE_RGUI},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"Pause", SDL_SCANCODE_PAUSE},
};

class DomKeys : public ::testing::TestWithParam<DomCase> {};

TEST_P(DomKeys, SendTheBytesOfTheSameNativeKey) {
    const DomCase& c = GetParam();
    const int code = DomKeyCode(c.name);
    ASSERT_GE(code, 0);
    if (code < 256) {
        EXPECT_EQ(code, Set1CodeOf(c.key));
    }
    for (const bool down : {true, false}) {
        uint8_t dom[6];
        uint8_t native[6];
        const int n = PcKeyBytes(code, down, dom);
        ASSERT_EQ(n, KeyBytes(c.key, down, native)) << (down ? "press" : "release");
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(dom[i], native[i]) << (down ? "press" : "release") << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DomKeys, ::testing::ValuesIn(kDomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every key of the native map can be pressed in the browser, and no name of the
// table gives a code the native map does not have.
TEST(DomKeyTable, HasExactlyTheKeysOfTheNativeMap) {
    std::set<int> native;
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const int code = Set1CodeOf(static_cast<SDL_Scancode>(key));
        if (code >= 0) {
            native.insert(code);
        }
    }
    int count = 0;
    const DomKey* table = DomKeyTable(count);
    std::set<int> dom;
    std::map<int, int> names;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(DomKeyCode(table[i].name), table[i].code) << table[i].name;
        const int entry = HeldEntryOf(table[i].code);
        if (entry >= 0) {
            dom.insert(entry);
            ++names[entry];
        }
    }
    EXPECT_EQ(dom, native);
    for (const auto& [code, n] : names) {
        // Only the two Windows keys have a second, older name.
        EXPECT_EQ(n, code == 128 + 0x5B || code == 128 + 0x5C ? 2 : 1) << "code " << code;
    }
}

TEST(DomKeyTable, UnknownNamesAndPauseHoldNothing) {
    EXPECT_EQ(DomKeyCode("Fn"), -1);
    EXPECT_EQ(DomKeyCode(""), -1);
    EXPECT_EQ(DomKeyCode("keya"), -1);  // the names are case-sensitive
    EXPECT_EQ(HeldEntryOf(DomKeyCode("Pause")), -1);
    EXPECT_EQ(HeldEntryOf(DomKeyCode("PrintScreen")), 128 + 0x37);
}

}  // namespace
