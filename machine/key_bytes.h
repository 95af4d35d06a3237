// The bytes a PC keyboard sends, in scan code set 1, for each key of a standard
// 104/105-key keyboard. A backend maps its own key names to these codes and hands
// the bytes to the keyboard controller one at a time.
#pragma once

#include <cstdint>

// Two keys send sequences longer than a prefix and a code; they have codes of
// their own above the key table's 0..255.
constexpr int kPauseKey = 256;        // E1 1D 45 E1 9D C5 on the press, nothing on the release
constexpr int kPrintScreenKey = 257;  // E0 2A E0 37 on the press, E0 B7 E0 AA on the release

// The bytes of a press (`down`) or release of `code`: a key-table index 0..255
// (set-1 make code, +128 for a key sent with the E0 prefix), kPauseKey or
// kPrintScreenKey. Returns how many were written to `bytes` (at most 6); 0 for a
// code outside those, and for the release of Pause.
int PcKeyBytes(int code, bool down, uint8_t bytes[6]);

// The key-table index a key's press sets and its release clears: `code` itself,
// 183 (E0 37) for Print Screen, -1 for Pause (its one sequence presses and releases
// at once) and for a code outside the table.
int KeyTableIndexOf(int code);
