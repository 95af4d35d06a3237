// The headless backend: a virtual clock that advances only while the program waits,
// a keyboard driven by calls, and a speaker that records what it is asked to play.
// The installed driver (machine/driver.h: the zader-sim script runner, or a test) is
// called at every wait.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MachineDriver;

struct ToneChange {
    uint64_t clock;  // when, in timer input clocks
    uint16_t hz;     // 0 for silence
    uint64_t stamp;  // the tick on which the request's frame began
};

// Clears the clock, the frame count and the recorded tones, and installs the driver
// (nullptr: waits simply run to the next tick).
void ResetHeadless(MachineDriver* driver, uint32_t timeOfDay);

uint64_t HeadlessClock();
uint64_t HeadlessFrames();  // returns of the frame wait so far
const std::vector<ToneChange>& HeadlessTones();

// The last run-time error report ("Runtime error 106: ...") since ResetHeadless; empty
// without one.
const std::string& HeadlessRunError();

// Presses or releases a key as the keyboard would.
void HeadlessKey(uint8_t code, bool down);
