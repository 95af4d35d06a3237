// The keyboard monitor: a handler on the keyboard interrupt that keeps the up/down
// state of every key by scan code (set 1; +128 for the keys sent with 0xE0), and the
// blocking wait for one key stroke.
#pragma once

#include <cstdint>

// Fixed keys of the game, as set-1 scan codes.
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyMinus = 12;
constexpr uint8_t kKeyEquals = 13;
constexpr uint8_t kKeyR = 19;
constexpr uint8_t kKeyS = 31;
constexpr uint8_t kKeyC = 46;
constexpr uint8_t kKeyB = 48;
constexpr uint8_t kKeyF1 = 59;

class KeyboardMonitor {
public:
    // Installs the handler on the keyboard interrupt, then clears the key table.
    void Init();
    // Puts the previous keyboard handler back.
    void Done();
    // True while the key with this scan code is held.
    bool IsDown(uint8_t scanCode) const;
};

// The program's one keyboard monitor, a global beside the game state record.
extern KeyboardMonitor keyboard;

// 1 while the key is held, 0 when it is up; maintained only while the monitor is
// installed.
extern uint8_t keyDown[256];

// Waits for one key stroke and returns its scan code after the key's release.
// Codes 128..143, 160..175 and 240..255 are never reported.
uint8_t WaitForKey();

// The interrupt handler itself (the keyboard calls it, never the game).
void KeyboardInterrupt();
