// The held-key bookkeeping shared by the backends (see held_keys.h): what the keyboard
// holds, and how many other holders hold each code.

#include "machine/held_keys.h"

#include <cstring>

#include "machine/key_bytes.h"
#include "machine/machine.h"

namespace {

uint8_t keyboardHeld[256];  // keys whose press from the keyboard reached the handler
int holders[256];           // how many other holders hold each code

}  // namespace

bool KeyboardKey(int code, bool down, bool repeat) {
    const int entry = KeyTableIndexOf(code);
    if (down && repeat && (entry < 0 || keyboardHeld[entry] == 0)) {
        return false;  // repeats of a press the game never saw (held through the title)
    }
    if (entry >= 0) {
        keyboardHeld[entry] = down ? 1 : 0;
        if (!down && holders[entry] > 0) {
            return true;  // a pad or a button holds it still
        }
    }
    uint8_t bytes[6];
    const int n = PcKeyBytes(code, down, bytes);
    for (int i = 0; i < n; ++i) {
        DeliverByte(bytes[i]);
    }
    return true;
}

// A key still held when the backend loses the keyboard is released, so that it
// cannot stay down in the key table for good.
void ReleaseKeyboardKeys() {
    for (int code = 0; code < 256; ++code) {
        if (keyboardHeld[code] != 0) {
            keyboardHeld[code] = 0;
            if (holders[code] == 0) {
                DeliverKey(static_cast<uint8_t>(code), false);
            }
        }
    }
}

void HoldKey(KeyHolder& holder, uint8_t code, bool down) {
    if (down == (holder.code >= 0)) {
        return;
    }
    const uint8_t held = down ? code : static_cast<uint8_t>(holder.code);
    holder.code = down ? held : -1;
    const bool before = holders[held] > 0 || keyboardHeld[held] != 0;
    if (down || holders[held] > 0) {  // none counted since the holders were forgotten
        holders[held] += down ? 1 : -1;
    }
    const bool after = holders[held] > 0 || keyboardHeld[held] != 0;
    if (before != after) {
        DeliverKey(held, after);
    }
}

void ResetHeldKeys() {
    std::memset(keyboardHeld, 0, sizeof keyboardHeld);
}

void ForgetHolders() {
    std::memset(holders, 0, sizeof holders);
}
