// The PC keyboard behind SDL: which set-1 bytes each SDL key sends.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

// The key-table index (set-1 make code, +128 for E0-prefixed keys) of an SDL key,
// or -1 for a key a standard PC keyboard does not have. Pause and Print Screen,
// which send longer sequences, are handled by KeyBytes.
int Set1CodeOf(SDL_Scancode key);

// The bytes a PC keyboard sends for a press or release of `key`; returns how many
// were written to `bytes` (at most 6), 0 for none.
int KeyBytes(SDL_Scancode key, bool down, uint8_t bytes[6]);
