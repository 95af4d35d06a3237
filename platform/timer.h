// The BIOS tick counter, advanced by the interval timer's channel 0 at
// 1,193,182 / divisor Hz (divisor 0 counts as 65536), and the time of day.
#pragma once

#include <cstdint>

constexpr uint32_t kTimerInputHz = 1193182;

// The low byte of the BIOS tick counter (0040:006C). Read by the frame wait and
// the timed waits.
uint8_t ReadTickByte();

// Overwrites the low byte of the BIOS tick counter; the title and the "saving"
// wait start their count from 0 this way.
void WriteTickByte(uint8_t value);

// The time of day used to seed the random generator once at start-up.
uint32_t TimeOfDay();
