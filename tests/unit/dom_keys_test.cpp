// The browser's key names (KeyboardEvent.code) to the codes of the key table, the
// table the browser backend feeds PcKeyBytes with.

#include "backends/web/dom_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace {

struct DomCase {
    const char* name;
    int code;
};

void PrintTo(const DomCase& c, std::ostream* out) {
    *out << c.name;
}

// Every region of the keyboard: letters, digits, punctuation, the function keys, the
// keypad, the E0-prefixed keys (code + 128) and the two longer sequences.
const DomCase kDomCases[] = {
    {"Escape", 1},
    {"Digit1", 2},
    {"Digit0", 11},
    {"Minus", 12},
    {"Equal", 13},
    {"Backspace", 14},
    {"Tab", 15},
    {"KeyQ", 16},
    {"KeyR", 19},
    {"BracketRight", 27},
    {"Enter", 28},
    {"ControlLeft", 29},
    {"KeyS", 31},
    {"Quote", 40},
    {"Backquote", 41},
    {"ShiftLeft", 42},
    {"Backslash", 43},
    {"KeyC", 46},
    {"KeyB", 48},
    {"KeyN", 49},
    {"Slash", 53},
    {"ShiftRight", 54},
    {"NumpadMultiply", 55},
    {"AltLeft", 56},
    {"Space", 57},
    {"CapsLock", 58},
    {"F1", 59},
    {"F10", 68},
    {"NumLock", 69},
    {"ScrollLock", 70},
    {"Numpad7", 71},
    {"Numpad8", 72},
    {"NumpadSubtract", 74},
    {"Numpad4", 75},
    {"Numpad6", 77},
    {"NumpadAdd", 78},
    {"Numpad2", 80},
    {"Numpad0", 82},
    {"NumpadDecimal", 83},
    {"IntlBackslash", 86},
    {"F11", 87},
    {"F12", 88},
    {"IntlRo", 0x73},
    {"IntlYen", 0x7D},
    {"NumpadEnter", 156},
    {"ControlRight", 157},
    {"NumpadDivide", 181},
    {"AltRight", 184},
    {"Home", 199},
    {"ArrowUp", 200},
    {"PageUp", 201},
    {"ArrowLeft", 203},
    {"ArrowRight", 205},
    {"End", 207},
    {"ArrowDown", 208},
    {"PageDown", 209},
    {"Insert", 210},
    {"Delete", 211},
    {"MetaLeft", 219},
    {"OSLeft", 219},
    {"MetaRight", 220},
    {"ContextMenu", 221},
    {"PrintScreen", kPrintScreenKey},
    {"Pause", kPauseKey},
};

class DomKeys : public ::testing::TestWithParam<DomCase> {};

TEST_P(DomKeys, NameGivesItsKeyTableCode) {
    EXPECT_EQ(DomKeyCode(GetParam().name), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(, DomKeys, ::testing::ValuesIn(kDomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A standard keyboard's keys, each code once: only the two Windows keys also have the
// older names some browsers give them.
TEST(DomKeyTable, EveryKeyOnceWithItsOwnCode) {
    int count = 0;
    const DomKey* table = DomKeyTable(count);
    std::set<std::string> names;
    std::map<int, int> namesOfCode;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(names.insert(std::string(table[i].name)).second) << table[i].name;
        EXPECT_EQ(DomKeyCode(table[i].name), table[i].code) << table[i].name;
        // Every key but Pause holds an entry of the key table down.
        EXPECT_EQ(KeyTableIndexOf(table[i].code) > 0, table[i].code != kPauseKey) << table[i].name;
        ++namesOfCode[table[i].code];
    }
    for (const auto& [code, n] : namesOfCode) {
        EXPECT_EQ(n, code == 219 || code == 220 ? 2 : 1) << "code " << code;
    }
    EXPECT_GE(namesOfCode.size(), 104u);
}

TEST(DomKeyTable, UnknownNamesHaveNoCode) {
    EXPECT_EQ(DomKeyCode("Fn"), -1);
    EXPECT_EQ(DomKeyCode(""), -1);
    EXPECT_EQ(DomKeyCode("keya"), -1);  // the names are case-sensitive
    EXPECT_EQ(DomKeyCode("Lang1"), -1);
}

}  // namespace
