// What each backend (backends/sdl, backends/headless, backends/web) provides to the
// emulated machine. Exactly one backend is linked into each program.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wait.h"

// Monotonic time since the program started, in timer input clocks.
uint64_t BackendClock();

// Whether ticks counted late are held back (machine/held_clock.h): the backend's clock
// then runs machine.heldClock behind its host's, and its waits spend what is held.
bool BackendHoldsLateTicks();

// Opens the screen (only the screen); false with a reason in `message` when that is
// impossible.
bool BackendOpenScreen(std::string& message);
void BackendCloseScreen();

// Opens the sound device; without one the game plays silently. Called once, by
// OpenSpeaker at start-up; a second call changes nothing.
void BackendOpenSpeaker();

// The body of WaitHook: take in events, show the screen, sleep until the next tick.
void BackendWait(WaitReason reason);

// The body of FrameEnd.
void BackendFrameEnd();

// The speaker sounds `hz` (0: silence) from the frame that began on the tick at clock
// `stamp` (timer input clocks, as BackendClock), plus the backend's fixed delay.
void BackendSpeaker(uint16_t hz, uint64_t stamp);

// Seed source for the random generator.
uint32_t BackendTimeOfDay();

// A run-time error ends the program: `report` has been written to standard error
// (without its line end); the backend may show it where the player can see it.
void BackendRunError(const std::string& report);

// Releases everything the backend holds (window, audio) on any way out.
void BackendShutdown();
