// The browser backend's keyboard: the page queues its key events (by the key's place,
// KeyboardEvent.code) and they are taken in only inside the waits, turned into the
// set-1 bytes a PC keyboard sends and delivered to the installed keyboard handler.
// Repeats of a held key send its make code again, as a PC keyboard does; a key held
// when the page loses the keyboard is released. Alt+Enter and the page's own keys
// never arrive here.

#include <cstring>

#include "backends/web/dom_keys.h"
#include "backends/web/web.h"
#include "machine/driver.h"
#include "machine/key_bytes.h"
#include "machine/machine.h"

namespace {

uint8_t heldKeys[256];  // keys whose press has reached the keyboard handler

void SendKey(int code, bool down) {
    uint8_t bytes[6];
    const int n = PcKeyBytes(code, down, bytes);
    for (int i = 0; i < n; ++i) {
        DeliverByte(bytes[i]);
    }
    const int entry = KeyTableIndexOf(code);
    if (entry >= 0) {
        heldKeys[entry] = down ? 1 : 0;
    }
}

void ReleaseHeldKeys() {
    for (int code = 0; code < 256; ++code) {
        if (heldKeys[code] != 0) {
            heldKeys[code] = 0;
            DeliverKey(static_cast<uint8_t>(code), false);
        }
    }
}

}  // namespace

void WebResetKeys() {
    std::memset(heldKeys, 0, sizeof heldKeys);
}

void WebTakeKeys() {
    char name[32];
    int repeat = 0;
    for (;;) {
        const int kind = zader_page_take_key(name, sizeof name, &repeat);
        if (kind == 0) {
            return;
        }
        if (kind == 3) {
            ReleaseHeldKeys();
            continue;
        }
        const int code = DomKeyCode(name);
        if (code < 0) {
            continue;
        }
        const bool down = kind == 1;
        if (down && repeat != 0) {
            const int entry = KeyTableIndexOf(code);
            if (entry < 0 || heldKeys[entry] == 0) {
                continue;  // repeats of a press the game never saw (held through the title)
            }
        }
        if (Driver().PressesKeys()) {
            Driver().OnPlayerKey(code, down);  // a replay: the record presses the keys
            continue;
        }
        SendKey(code, down);
    }
}
