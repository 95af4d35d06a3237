// The PC keyboard behind a web page: which key-table code each DOM key sends. The
// page hands over KeyboardEvent.code, the name of the key's place on the keyboard,
// which does not change with the layout, as a set-1 scan code does not.
#pragma once

#include <string_view>

#include "machine/key_bytes.h"

// The code of the key named `code` for PcKeyBytes: its key-table index (set-1 make
// code, +128 for E0-prefixed keys), kPauseKey or kPrintScreenKey; -1 for a key a
// standard PC keyboard does not have.
int DomKeyCode(std::string_view code);

// One name of the table and its code, for the tests.
struct DomKey {
    std::string_view name;
    int code;
};

// The whole table, in set-1 order.
const DomKey* DomKeyTable(int& count);
