// The keyboard monitor: the interrupt handler's table, the E0 prefix, Init and Done,
// the key wait's scan order and skipped codes, and the SDL key map.

#include <set>

#include "platform/keyboard_port.h"
#include "platform/machine.h"
#include "platform/sdl/keymap.h"
#include "tests/unit/test_support.h"

namespace {

TEST_F(GameTest, HandlerSetsAndClearsEntriesWithTheExtendedPrefix) {
    Press(29);   // left Ctrl
    Press(157);  // right Ctrl: 0xE0 0x1D
    EXPECT_TRUE(keyboard.IsDown(29));
    EXPECT_TRUE(keyboard.IsDown(157));
    Release(29);
    EXPECT_FALSE(keyboard.IsDown(29));
    EXPECT_TRUE(keyboard.IsDown(157));
    Release(157);
    EXPECT_FALSE(keyboard.IsDown(157));
}

TEST_F(GameTest, PrefixAppliesToOneByteOnly) {
    DeliverByte(0xE0);
    DeliverByte(0x48);  // cursor up: 200
    DeliverByte(0x48);  // keypad 8: 72
    EXPECT_EQ(keyDown[200], 1);
    EXPECT_EQ(keyDown[72], 1);
}

TEST_F(GameTest, PauseSequenceLeavesNoKeyDown) {
    for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) {
        DeliverByte(b);
    }
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(keyDown[code], 0) << code;
    }
}

TEST_F(GameTest, InitClearsTheTableAndDonePutsTheOldHandlerBack) {
    Press(30);
    keyboard.Done();
    Release(30);  // goes to the BIOS: the table keeps its 1
    EXPECT_EQ(keyDown[30], 1);
    const InterruptHandler bios = GetKeyboardVector();
    keyboard.Init();
    EXPECT_EQ(keyDown[30], 0);
    EXPECT_NE(GetKeyboardVector(), bios);
}

TEST_F(GameTest, DoneOnlyOnceAndOnlyAfterInit) {
    keyboard.Done();
    const InterruptHandler bios = GetKeyboardVector();
    auto other = [] {};
    SetKeyboardVector(other);
    keyboard.Done();  // not installed: the handler in place now stays
    EXPECT_EQ(GetKeyboardVector(), other);
    SetKeyboardVector(bios);
    keyboard.Init();
    keyboard.Done();
    EXPECT_EQ(GetKeyboardVector(), bios);
}

TEST_F(GameTest, KeysBeforeInitAreLost) {
    keyboard.Done();
    ResetMachine();  // the BIOS handler again
    Press(57);
    keyboard.Init();
    EXPECT_FALSE(keyboard.IsDown(57));
}

// A driver that plays key events at chosen polls of the key wait.
class KeyScript : public HeadlessDriver {
public:
    struct Event {
        int poll;
        uint8_t code;
        bool down;
    };
    explicit KeyScript(std::vector<Event> events) : events_(std::move(events)) {}
    void OnWait(WaitReason reason) override {
        EXPECT_EQ(reason, WaitReason::Key);
        for (const Event& e : events_) {
            if (e.poll == polls_) {
                HeadlessKey(e.code, e.down);
            }
        }
        ++polls_;
    }
    int polls() const { return polls_; }

private:
    std::vector<Event> events_;
    int polls_ = 0;
};

TEST_F(GameTest, WaitForKeyReturnsTheFirstCodeOfTheScanAfterRelease) {
    // 200 (cursor up) and 30 (A) are down together: 30 comes first in the scan.
    KeyScript script({{0, 200, true}, {0, 30, true}, {3, 30, false}});
    ResetHeadless(&script, 0);
    EXPECT_EQ(WaitForKey(), 30);
    EXPECT_GE(script.polls(), 4);
    EXPECT_TRUE(keyboard.IsDown(200));
}

TEST_F(GameTest, WaitForKeyReturnsAHeldKeyAsSoonAsItIsReleased) {
    Press(57);
    KeyScript script({{2, 57, false}});
    ResetHeadless(&script, 0);
    EXPECT_EQ(WaitForKey(), 57);
    EXPECT_EQ(script.polls(), 3);
}

TEST_F(GameTest, WaitForKeyNeverReportsTheSkippedRanges) {
    // Every skipped code is held; then 239, the last scanned code, is pressed.
    std::vector<KeyScript::Event> events;
    for (int code = 128; code < 256; ++code) {
        if ((code >= 128 && code < 144) || (code >= 160 && code < 176) || code >= 240) {
            events.push_back({0, static_cast<uint8_t>(code), true});
        }
    }
    events.push_back({5, 239, true});
    events.push_back({6, 239, false});
    KeyScript script(events);
    ResetHeadless(&script, 0);
    EXPECT_EQ(WaitForKey(), 239);
}

TEST_F(GameTest, WaitForKeyScanOrderCoversExactlyTheReportedCodes) {
    // The releases of 96 and 224 are the byte 0xE0, which the handler takes for the
    // prefix: no real key sends them.
    auto realKey = [](int code) { return code != 96 && code != 224; };
    std::set<int> reported;
    for (int code = 0; code < 256; ++code) {
        if (!realKey(code)) {
            continue;
        }
        ResetMachine();
        ResetHeadless(nullptr, 0);
        keyboard.Init();
        KeyScript script({{0, static_cast<uint8_t>(code), true},
                          {1, static_cast<uint8_t>(code), false},
                          {40, 5, true},
                          {41, 5, false}});
        ResetHeadless(&script, 0);
        reported.insert(WaitForKey());
    }
    std::set<int> expected;
    for (int code = 0; code < 240; ++code) {
        if (!(code >= 128 && code < 144) && !(code >= 160 && code < 176) && realKey(code)) {
            expected.insert(code);
        }
    }
    EXPECT_EQ(reported, expected);
}

struct KeyCase {
    SDL_Scancode key;
    int code;
};

const KeyCase kKeyCases[] = {
    {SDL_SCANCODE_ESCAPE, 1},       {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},      {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_S, 31},           {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_B, 48},           {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_SPACE, 57},       {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_KP_ENTER, 156},   {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_RCTRL, 157},      {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_RALT, 184},       {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_LEFT, 203},       {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_DOWN, 208},       {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_4, 75},        {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_2, 80},        {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},     {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_END, 207},        {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_PAGEDOWN, 209},   {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},         {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_LGUI, 219},       {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_Z, 44},           {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_0, 11},           {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_CAPSLOCK, 58},    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
};

TEST(KeyMap, MapsKeysToSet1Codes) {
    for (const KeyCase& c : kKeyCases) {
        EXPECT_EQ(Set1CodeOf(c.key), c.code) << "SDL scancode " << static_cast<int>(c.key);
    }
}

TEST(KeyMap, EveryMappedCodeIsUniqueExceptTheHashKey) {
    std::set<int> seen;
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        const int code = Set1CodeOf(static_cast<SDL_Scancode>(key));
        if (code < 0 || key == SDL_SCANCODE_NONUSHASH) {
            continue;
        }
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " twice";
        EXPECT_GT(code, 0);
        EXPECT_LT(code, 256);
    }
    EXPECT_GE(seen.size(), 104u);
}

TEST(KeyMap, ExtendedKeysSendThePrefixAndReleasesSetBitSeven) {
    uint8_t bytes[6];
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_RCTRL, true, bytes), 2);
    EXPECT_EQ(bytes[0], 0xE0);
    EXPECT_EQ(bytes[1], 0x1D);
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_RCTRL, false, bytes), 2);
    EXPECT_EQ(bytes[1], 0x9D);
    ASSERT_EQ(KeyBytes(SDL_SCANCODE_A, false, bytes), 1);
    EXPECT_EQ(bytes[0], 0x9E);
    EXPECT_EQ(KeyBytes(SDL_SCANCODE_PAUSE, false, bytes), 0);
    EXPECT_EQ(KeyBytes(SDL_SCANCODE_PAUSE, true, bytes), 6);
}

}  // namespace
