// The PC keyboard behind a web page: which key-table code each DOM key sends. The
// page hands over KeyboardEvent.code, the name of the key's place on the keyboard,
// which does not change with the layout, as a set-1 scan code does not.
#pragma once

#include <string_view>

// Pseudo-codes of the two keys that send longer sequences than a make code.
constexpr int kDomPauseKey = 256;
constexpr int kDomPrintScreenKey = 257;

// The key-table index (set-1 make code, +128 for E0-prefixed keys) of the key named
// `code`, kDomPauseKey or kDomPrintScreenKey for those two, or -1 for a key a
// standard PC keyboard does not have.
int DomKeyCode(std::string_view code);

// The key-table entry that a code of DomKeyCode holds down: the code itself, 183 for
// Print Screen (its E0 37), and -1 for Pause, which is released as it is pressed.
int HeldEntryOf(int code);

// One name of the table and its code, for the tests.
struct DomKey {
    std::string_view name;
    int code;
};

// The whole table, in set-1 order.
const DomKey* DomKeyTable(int& count);
