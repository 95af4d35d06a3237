// The browser's key table against the native key map: the same place on the
// keyboard gives the same code, and each build can press every key the other can.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "backends/sdl/keymap.h"
#include "backends/web/dom_keys.h"

namespace {

// Two checks compare the lookups from a browser key name and from an SDL scancode. The first runs
// once per row of a hand-written list of pairs and needs equal codes. The second gathers the codes
// that each side can produce into sets and compares those, so it also covers keys the list leaves
// out.
struct SamePlace {
    const char* name;
    SDL_Scancode key;
};

// GoogleTest finds this by argument-dependent lookup and prints the key name for a failing row
// instead of the struct's raw bytes.
void PrintTo(const SamePlace& c, std::ostream* out) {
    *out << c.name;
}

const SamePlace kSamePlaces[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Backslash", SDL_SCANCODE_NONUSHASH},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"F12", SDL_SCANCODE_F12},
    {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"Convert", SDL_SCANCODE_INTERNATIONAL4},
    {"NonConvert", SDL_SCANCODE_INTERNATIONAL5},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"AltRight", SDL_SCANCODE_RALT},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"MetaRight", SDL_SCANCODE_RGUI},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"Pause", SDL_SCANCODE_PAUSE},
};

class DomAndSdlKeys : public ::testing::TestWithParam<SamePlace> {};

TEST_P(DomAndSdlKeys, SamePlaceGivesTheSameCode) {
    EXPECT_EQ(DomKeyCode(GetParam().name), PcKeyCodeOf(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(, DomAndSdlKeys, ::testing::ValuesIn(kSamePlaces), [](const auto& info) {
    // Test names must be unique, and Backslash stands in two rows, so the scancode is appended:
    // Backslash_49 and Backslash_50.
    return std::string(info.param.name) + "_" + std::to_string(static_cast<int>(info.param.key));
});

TEST(DomAndSdlKeyTables, CanPressTheSameKeys) {
    std::set<int> native;
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const int code = PcKeyCodeOf(static_cast<SDL_Scancode>(key));
        // A negative result means the scancode has no PC code, so it stays out of the set.
        if (code >= 0) {
            native.insert(code);
        }
    }
    int count = 0;
    const DomKey* table = DomKeyTable(count);
    std::set<int> dom;
    for (int i = 0; i < count; ++i) {
        // Codes go in unfiltered, so a negative one here would make the sets differ.
        dom.insert(table[i].code);
    }
    // Sets drop duplicates: two keys that share a code count once, and only the reachable codes
    // matter.
    EXPECT_EQ(dom, native);
}

}  // namespace
