// Interrupt vector 9, the keyboard. Each key event reaches the installed handler as
// set-1 bytes on port 0x60: a make code, or the code with bit 7 set for a release,
// preceded by 0xE0 for the extended keys. Until a handler of the game is installed
// the bytes go to the BIOS, which the game never sees.
#pragma once

using InterruptHandler = void (*)();

// The handler installed now (at program start: the BIOS one).
InterruptHandler GetKeyboardVector();

// Installs `handler` for vector 9; events from now on call it, one byte at a time.
void SetKeyboardVector(InterruptHandler handler);
