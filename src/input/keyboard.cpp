// The keyboard monitor and its interrupt handler, key table, IsDown and WaitForKey.

#include "input/keyboard.h"

#include <cstring>

#include "platform/keyboard_port.h"
#include "platform/ports.h"
#include "platform/wait.h"

KeyboardMonitor keyboard;
uint8_t keyDown[256];

namespace {

uint8_t extendedPrefix = 0;  // 128 after an 0xE0 byte, until the next byte
InterruptHandler oldKeyboardVector = nullptr;

}  // namespace

void KeyboardInterrupt() {
    const uint8_t b = PortIn(0x60);
    if (b == 0xE0) {
        extendedPrefix = 128;
    } else {
        // Every other byte is a key code, the 0xE1 of Pause and controller status
        // bytes included; key repeat only rewrites a 1.
        const uint8_t code = static_cast<uint8_t>((b & 0x7F) + extendedPrefix);
        keyDown[code] = (b & 0x80) ? 0 : 1;
        extendedPrefix = 0;
    }
    PortOut(0x20, 0x20);
}

void KeyboardMonitor::Init() {
    oldKeyboardVector = GetKeyboardVector();
    SetKeyboardVector(KeyboardInterrupt);
    std::memset(keyDown, 0, sizeof keyDown);
}

void KeyboardMonitor::Done() {
    SetKeyboardVector(oldKeyboardVector);
}

bool KeyboardMonitor::IsDown(uint8_t scanCode) const {
    return keyDown[scanCode] != 0;
}

uint8_t WaitForKey() {
    uint8_t code = 0;
    for (;;) {
        if (keyDown[code] != 0) {
            while (keyDown[code] != 0) {
                WaitHook(WaitReason::Key);
            }
            return code;
        }
        // The scan runs 0..127, 144..159, 176..239 and round again.
        ++code;
        if (code == 160) {
            code = 176;
        }
        if (code == 128) {
            code = 144;
        }
        if (code == 240) {
            code = 0;
        }
        if (code == 0) {
            WaitHook(WaitReason::Key);  // a whole scan found nothing: let time pass
        }
    }
}
