// Gamepads, through SDL's game controllers, mapped as machine/pad_map.h says (the
// page maps its pads by the same table). Each button presses the scan code of the
// control it stands for into the same key table as the keyboard: a code is down
// while the keyboard or any pad holds it (machine/held_keys.h). Pads can come and go while the game
// runs; one that goes releases what it held.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

#include "machine/pad_map.h"

// How far a stick must lean (of 32767) before it counts, and the right trigger.
constexpr int kStickDeadZone = kPadStickDeadZone;
constexpr int kTriggerThreshold = kPadTriggerThreshold;

// Starts SDL's game controllers; the pads plugged in then arrive as events.
void OpenGamepads();
void CloseGamepads();

// Takes a pad's event (plugged, unplugged, a button, an axis); false for any other.
bool HandlePadEvent(const SDL_Event& event);

// Releases whatever the pads hold (the window lost the keyboard).
void ReleasePadKeys();

// Whether any pad is open (its buttons and axes are read only in SDL's event pump).
bool AnyPadOpen();
