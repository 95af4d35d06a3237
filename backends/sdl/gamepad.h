// Gamepads, through SDL's game controllers: the d-pad or the left stick left and
// right rotate, A fires, up (d-pad or stick) or the right trigger thrusts, B jumps
// to hyperspace, X forces the next ship in, Start starts a new game, Back opens the
// help screen; on the help screen B and Back close it. Each button presses the scan
// code of the control it stands for, as the game last handed the codes over, into
// the same key table as the keyboard: a code is down while the keyboard or any pad
// holds it. Pads can come and go while the game runs; one that goes releases what
// it held.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

// How far a stick must lean (of 32767) before it counts, and the right trigger.
constexpr int kStickDeadZone = 8000;
constexpr int kTriggerThreshold = 8000;

// Starts SDL's game controllers; the pads plugged in then arrive as events.
void OpenGamepads();
void CloseGamepads();

// Takes a pad's event (plugged, unplugged, a button, an axis); false for any other.
bool HandlePadEvent(const SDL_Event& event);

// True while some pad holds the code down.
bool PadsHold(uint8_t code);

// Releases whatever the pads hold (the window lost the keyboard).
void ReleasePadKeys();

// True while the keyboard holds the code down (the backend's own record of it).
bool KeyboardHolds(uint8_t code);
