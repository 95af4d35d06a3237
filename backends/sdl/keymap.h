// The PC keyboard behind SDL: which key of a standard PC keyboard each SDL key is.
#pragma once

#include <SDL2/SDL_scancode.h>

// The code of an SDL key for PcKeyBytes (platform/key_bytes.h): its key-table index
// (set-1 make code, +128 for E0-prefixed keys), kPauseKey or kPrintScreenKey; -1 for
// a key a standard PC keyboard does not have.
int PcKeyCodeOf(SDL_Scancode key);
