// The bytes a PC keyboard sends for a key, by key-table code. (To be replaced by the
// encoder shared by every backend once it is in platform/.)
#pragma once

#include <cstdint>

constexpr int kPauseKey = 256;
constexpr int kPrintScreenKey = 257;

// The bytes of a press or release of the key with key-table index `code` (set-1 make
// code, +128 for E0-prefixed keys) or of kPauseKey or kPrintScreenKey; returns how
// many were written to `bytes` (at most 6), 0 for none.
int PcKeyBytes(int code, bool down, uint8_t bytes[6]);
