// The PC speaker's tone generator.
#pragma once

#include <cstdint>

// A tone of `hz` until the next request; 18 Hz or less changes nothing.
void Sound(uint16_t hz);

// Silence until the next tone request.
void NoSound();
