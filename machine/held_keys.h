// Who holds each key down: the keyboard, by its presses, repeats and releases, and
// the other ways of pressing keys (a gamepad's buttons, the page's touch buttons),
// each of which holds one code at a time. A code is down while anyone holds it.
// Every backend takes its key events in through here, so the rules are the same in
// the window and in the page.
#pragma once

#include <cstdint>

// A key of the keyboard goes down (a first press or the keyboard's repeat) or up;
// `code` as PcKeyBytes takes it. A press or repeat sends the key's make code again,
// as a PC keyboard does; a repeat of a press the game never saw (the key held
// through the title) is dropped, and so is the release of a key another holder
// still holds. Returns false for a dropped repeat.
bool KeyboardKey(int code, bool down, bool repeat);

// Releases every key the keyboard holds (the backend lost the keyboard).
void ReleaseKeyboardKeys();

// One button of a pad or of the page: the code its press sent, -1 while it is up.
struct KeyHolder {
    int code = -1;
};

// The holder goes down pressing `code`, or up releasing whatever code it pressed,
// whatever the controls are by then. The code's make or break reaches the game only
// when it changes whether anyone holds the code.
void HoldKey(KeyHolder& holder, uint8_t code, bool down);

// Forgets the keyboard's held keys, without sending anything: a new screen starts
// with none.
void ResetHeldKeys();

// Forgets what the other holders hold (their pads closed); one still down afterwards
// releases nothing.
void ForgetHolders();
