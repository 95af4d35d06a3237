// The headless backend: a virtual clock that advances only while the program waits,
// a keyboard driven by calls, and a speaker that records what it is asked to play.
// A driver (the zader-sim script runner, or a test) is called at every wait.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wait.h"

class HeadlessDriver {
public:
    virtual ~HeadlessDriver() = default;
    // The program polls and is about to let time pass.
    virtual void OnWait(WaitReason reason) { (void)reason; }
    // Time has just passed inside a wait (to the next tick or to WakeLimit()).
    virtual void OnTimePassed() {}
    // The frame wait is about to return.
    virtual void OnFrameEnd() {}
    // The latest clock a wait may advance to before calling OnTimePassed.
    virtual uint64_t WakeLimit() { return UINT64_MAX; }
};

struct ToneChange {
    uint64_t clock;  // when, in timer input clocks
    uint16_t hz;     // 0 for silence
    uint64_t stamp;  // the tick on which the request's frame began
};

// Clears the clock, the frame count and the recorded tones, and sets the driver
// (nullptr: waits simply run to the next tick).
void ResetHeadless(HeadlessDriver* driver, uint32_t timeOfDay);

uint64_t HeadlessClock();
uint64_t HeadlessFrames();  // returns of the frame wait so far
const std::vector<ToneChange>& HeadlessTones();

// Presses or releases a key as the keyboard would.
void HeadlessKey(uint8_t code, bool down);
