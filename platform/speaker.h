// The PC speaker's tone generator.
#pragma once

#include <cstdint>

// Makes the speaker heard: called once at start-up, before the first tone. On a
// machine without sound the game plays silently.
void OpenSpeaker();

// A tone of `hz` until the next request; 18 Hz or less changes nothing.
void Sound(uint16_t hz);

// Silence until the next tone request.
void NoSound();
