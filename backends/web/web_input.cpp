// The browser backend's input: the page queues its key events (by the key's place,
// KeyboardEvent.code) and its touch buttons' presses and releases, and they are taken
// in only inside the waits, turned into the set-1 bytes a PC keyboard sends and
// delivered to the installed keyboard handler (machine/held_keys.cpp keeps who holds
// what). The gamepads are read at every wait too, by the window's mapping
// (machine/pad_map.h). Alt+Enter and the page's own keys never arrive here.
//
// Sections: touch buttons | gamepads | taking in

#include <string_view>
#include <vector>

#include "backends/web/dom_keys.h"
#include "backends/web/web.h"
#include "machine/driver.h"
#include "machine/held_keys.h"
#include "machine/machine.h"
#include "machine/pad_map.h"

namespace {

// ---------------------------------------------------------------- touch buttons

// A touch button is named by the control it stands for, or by the scan code of the
// fixed key it presses ("31" is S).
struct ControlName {
    std::string_view name;
    ControlMember member;
};

constexpr ControlName kControlNames[] = {
    {"rotateLeft", &ControlCodes::rotateLeft},
    {"rotateRight", &ControlCodes::rotateRight},
    {"fire", &ControlCodes::fire},
    {"thrust", &ControlCodes::thrust},
    {"hyperspace", &ControlCodes::hyperspace},
    {"nextShip", &ControlCodes::nextShip},
    {"newGame", &ControlCodes::newGame},
};
constexpr int kControlButtons = sizeof kControlNames / sizeof kControlNames[0];

// One holder for each control's button, then one for each fixed key's.
KeyHolder touchHeld[kControlButtons + 256];

// The holder of the button `name` and the code it presses now; false for a name that
// is neither.
bool TouchButton(std::string_view name, KeyHolder*& holder, uint8_t& code) {
    for (int i = 0; i < kControlButtons; ++i) {
        if (kControlNames[i].name == name) {
            holder = &touchHeld[i];
            code = machine.controls.*(kControlNames[i].member);
            return true;
        }
    }
    int value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9' || value > 255) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (name.empty() || value > 255) {
        return false;
    }
    holder = &touchHeld[kControlButtons + value];
    code = static_cast<uint8_t>(value);
    return true;
}

void ReleaseTouchButtons() {
    for (KeyHolder& holder : touchHeld) {
        HoldKey(holder, 0, false);
    }
}

// ---------------------------------------------------------------- gamepads

struct WebPad {
    int index;  // the browser's Gamepad.index
    bool present;
    KeyHolder held[kPadInputs];
};

std::vector<WebPad> pads;

void HoldPad(WebPad& pad, PadInput input, bool down) {
    HoldKey(pad.held[input], PadCodeOf(input, machine.controls, machine.phase == Phase::Help),
            down);
}

// What each pad the page reports holds now; a pad no longer reported lets go.
void PollPads() {
    int state[kMaxPads * kPadStateInts];
    const int count = zader_page_pads(state, kMaxPads);
    for (WebPad& pad : pads) {
        pad.present = false;
    }
    for (int p = 0; p < count; ++p) {
        const int* s = &state[p * kPadStateInts];
        WebPad* pad = nullptr;
        for (WebPad& known : pads) {
            if (known.index == s[0]) {
                pad = &known;
            }
        }
        if (pad == nullptr) {
            pads.push_back(WebPad{s[0], false, {}});
            pad = &pads.back();
        }
        pad->present = true;
        for (const PadBinding& b : kPadBindings) {
            bool down = false;
            if (b.input == kPadTriggerRight) {
                down = s[4] > kPadTriggerThreshold;
            } else if (b.standardButton >= 0) {
                down = (s[1] >> b.standardButton & 1) != 0;
            } else {
                down = PadStickHolds(b.input, s[2], s[3]);
            }
            HoldPad(*pad, b.input, down);
        }
    }
    for (size_t i = pads.size(); i-- > 0;) {
        if (!pads[i].present) {
            for (int input = 0; input < kPadInputs; ++input) {
                HoldPad(pads[i], static_cast<PadInput>(input), false);
            }
            pads.erase(pads.begin() + static_cast<long>(i));
        }
    }
}

void ReleasePads() {
    for (WebPad& pad : pads) {
        for (int input = 0; input < kPadInputs; ++input) {
            HoldPad(pad, static_cast<PadInput>(input), false);
        }
    }
}

Phase shownPhase = Phase::Title;
bool phaseShown = false;

}  // namespace

// ---------------------------------------------------------------- taking in

void WebResetKeys() {
    ResetHeldKeys();
}

namespace {

constexpr int kEscapeCode = 1;
bool stopAsked = false;   // the page's Stop button was pressed in a replay
bool escapeHeld = false;  // the player holds Escape down in a replay

}  // namespace

bool WebReplayStopAsked() {
    return stopAsked || escapeHeld;
}

void WebTakeKeys() {
    if (!phaseShown || machine.phase != shownPhase) {
        shownPhase = machine.phase;
        phaseShown = true;
        zader_page_phase(static_cast<int>(shownPhase));
    }
    if (!Driver().PressesKeys()) {
        PollPads();  // a replay's keys are the record's
    }
    char name[32];
    int repeat = 0;
    for (;;) {
        const int kind = zader_page_take_key(name, sizeof name, &repeat);
        if (kind == kPageNoEvent) {
            return;
        }
        if (kind == kPageLostKeyboard) {
            ReleaseKeyboardKeys();
            ReleaseTouchButtons();
            ReleasePads();
            continue;
        }
        if (kind == kPageStopReplay) {
            if (Driver().PressesKeys()) {
                stopAsked = true;
                Driver().OnClose();  // as closing the window ends a replay there
            }
            continue;
        }
        if (Driver().PressesKeys() && kind != kPageKeyDown && kind != kPageKeyUp) {
            continue;  // a replay: the record presses the keys
        }
        if (kind == kPageTouchDown || kind == kPageTouchUp) {
            KeyHolder* holder = nullptr;
            uint8_t code = 0;
            if (TouchButton(name, holder, code)) {
                HoldKey(*holder, code, kind == kPageTouchDown);
            }
            continue;
        }
        const int code = DomKeyCode(name);
        if (code >= 0 && Driver().PressesKeys()) {
            if (code == kEscapeCode) {
                escapeHeld = kind == kPageKeyDown;
            }
            Driver().OnPlayerKey(code, kind == kPageKeyDown);  // Escape held ends a replay
        } else if (code >= 0) {
            KeyboardKey(code, kind == kPageKeyDown, repeat != 0);
        }
    }
}
