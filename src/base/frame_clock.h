// The palette registers and the frame clock: the timer sped up to one tick per frame.
#pragma once

#include <cstdint>

// Writes one DAC entry: the index to port 0x3C8, then red, green, blue to 0x3C9.
void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Programs the game palette (entries 0..8 and 15).
void SetupPalette();

// Unmasks the timer interrupt and loads divisor 15360: 77.68 ticks per second.
void SetFastClock();

// Loads divisor 0 (65536): the BIOS rate of 18.2 ticks per second.
void RestoreClock();

// Waits until the tick byte differs from lastTick, then stores it in lastTick.
void WaitForTick();
