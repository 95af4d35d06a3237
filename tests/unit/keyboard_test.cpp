// The keyboard monitor: the interrupt handler's table, the E0 prefix, Init and Done,
// the key wait's scan order and skipped codes.

#include <set>

#include "machine/machine.h"
#include "platform/keyboard_port.h"
#include "tests/unit/test_support.h"

namespace {

using KeyboardTest = GameTest;

TEST_F(KeyboardTest, HandlerSetsAndClearsEntriesWithTheExtendedPrefix) {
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

TEST_F(KeyboardTest, PrefixAppliesToOneByteOnly) {
    DeliverByte(0xE0);
    DeliverByte(0x48);  // cursor up: 200
    DeliverByte(0x48);  // keypad 8: 72
    EXPECT_EQ(keyDown[200], 1);
    EXPECT_EQ(keyDown[72], 1);
}

TEST_F(KeyboardTest, PauseSequenceLeavesNoKeyDown) {
    for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) {
        DeliverByte(b);
    }
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(keyDown[code], 0) << code;
    }
}

TEST_F(KeyboardTest, InitClearsTheTableAndDonePutsTheOldHandlerBack) {
    Press(30);
    keyboard.Done();
    Release(30);  // goes to the BIOS: the table keeps its 1
    EXPECT_EQ(keyDown[30], 1);
    const InterruptHandler bios = GetKeyboardVector();
    keyboard.Init();
    EXPECT_EQ(keyDown[30], 0);
    EXPECT_NE(GetKeyboardVector(), bios);
}

TEST_F(KeyboardTest, DoneOnlyOnceAndOnlyAfterInit) {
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

TEST_F(KeyboardTest, KeysBeforeInitAreLost) {
    keyboard.Done();
    ResetMachine();  // the BIOS handler again
    Press(57);
    keyboard.Init();
    EXPECT_FALSE(keyboard.IsDown(57));
}

// A driver that plays key events at chosen polls of the key wait.
class KeyScript : public MachineDriver {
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
    int Polls() const { return polls_; }

private:
    std::vector<Event> events_;
    int polls_ = 0;
};

TEST_F(KeyboardTest, WaitForKeyReturnsTheFirstCodeOfTheScanAfterRelease) {
    // 200 (cursor up) and 30 (A) are down together: 30 comes first in the scan.
    KeyScript script({{0, 200, true}, {0, 30, true}, {3, 30, false}});
    ResetHeadless(&script, 0);
    EXPECT_EQ(WaitForKey(), 30);
    EXPECT_GE(script.Polls(), 4);
    EXPECT_TRUE(keyboard.IsDown(200));
}

TEST_F(KeyboardTest, WaitForKeyReturnsAHeldKeyAsSoonAsItIsReleased) {
    Press(57);
    KeyScript script({{2, 57, false}});
    ResetHeadless(&script, 0);
    EXPECT_EQ(WaitForKey(), 57);
    EXPECT_EQ(script.Polls(), 3);
}

TEST_F(KeyboardTest, WaitForKeyNeverReportsTheSkippedRanges) {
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

TEST_F(KeyboardTest, WaitForKeyScanOrderCoversExactlyTheReportedCodes) {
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

}  // namespace
