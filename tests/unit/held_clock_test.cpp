// The clock held back when the host fell behind: ticks counted in time change nothing,
// late ones hold the game's clock to the tick that was due and the next waits catch it
// up, the game making a frame for every tick; what is held stays bounded, and a host
// too slow for the game loses its ticks as before.

#include "machine/held_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

constexpr uint64_t kPeriod = 15360;  // the game's fast tick

TEST(HeldClock, AWaitInTimeHoldsNothingAndSleepsTheWholeWay) {
    HeldClock clock{0};
    EXPECT_EQ(SleepAfterHeld(clock, 1000, kPeriod), kPeriod - 1000);
    HoldLateTicks(clock, kPeriod + kPeriod - 1, kPeriod, kPeriod);  // one tick due
    EXPECT_EQ(clock.held, 0u);
    EXPECT_EQ(SleepAfterHeld(clock, 3 * kPeriod, 2 * kPeriod), 0u);  // already due
}

TEST(HeldClock, ALateWakeIsHeldToItsTickAndSpentByTheNextSleeps) {
    HeldClock clock{0};
    // Woken two and a half ticks after the tick it waited for: held to that tick.
    HoldLateTicks(clock, kPeriod + 5 * kPeriod / 2, kPeriod, kPeriod);
    EXPECT_EQ(clock.held, 5 * kPeriod / 2);
    // The next two ticks come without sleeping, the third after half a tick.
    EXPECT_EQ(SleepAfterHeld(clock, kPeriod, 2 * kPeriod), 0u);
    EXPECT_EQ(SleepAfterHeld(clock, 2 * kPeriod, 3 * kPeriod), 0u);
    EXPECT_EQ(SleepAfterHeld(clock, 3 * kPeriod, 4 * kPeriod), kPeriod / 2);
    EXPECT_EQ(clock.held, 0u);
}

TEST(HeldClock, WhatIsHeldStaysWithinItsBound) {
    HeldClock clock{0};
    HoldLateTicks(clock, kPeriod + 100 * kPeriod, kPeriod, kPeriod);  // a long stall
    EXPECT_EQ(clock.held, kMaxHeldClocks);
    HoldLateTicks(clock, 2 * kPeriod + 2 * kPeriod, 2 * kPeriod, kPeriod);
    EXPECT_EQ(clock.held, kMaxHeldClocks);
}

// A host run for `seconds` of its own clock. The game's frame wait counts the ticks
// (held back first, unless `holding` is off) and waits while none is due; each wait
// sleeps what SleepAfterHeld leaves and wakes `late(n)` clocks after that (the n-th
// wake); the n-th frame's work takes `work(n)` clocks. The game's clock is the host's
// less what is held. A frame takes the ticks due as the tick byte does: several at
// once count as one.
struct HostRun {
    uint64_t frames = 0;
    uint64_t ticks = 0;  // ticks of the host's clock in the run
    uint64_t mostHeld = 0;
};

using Pattern = std::function<uint64_t(uint64_t)>;

HostRun RunHost(double seconds, const Pattern& work, const Pattern& late, bool holding = true) {
    HeldClock clock{0};
    uint64_t host = 0;
    uint64_t nextTick = kPeriod;
    uint64_t wakes = 0;
    HostRun run;
    const auto end = static_cast<uint64_t>(seconds * kTimerInputHz);
    while (host < end) {
        if (holding) {
            HoldLateTicks(clock, host - clock.held, nextTick, kPeriod);
            run.mostHeld = std::max(run.mostHeld, clock.held);
        }
        const uint64_t now = host - clock.held;
        if (now < nextTick) {
            const uint64_t sleep = SleepAfterHeld(clock, now, nextTick);
            if (sleep > 0) {
                host += sleep + late(wakes++);
            }
            continue;
        }
        nextTick += ((now - nextTick) / kPeriod + 1) * kPeriod;
        host += work(run.frames++);
    }
    run.ticks = host / kPeriod;
    return run;
}

uint64_t Quick(uint64_t) {
    return 300;
}

uint64_t InTime(uint64_t) {
    return 200;
}

TEST(HeldClock, AHostThatWakesLateNowAndThenMakesEveryFrame) {
    // Every 40th wake comes one and a half ticks late, every 97th two and a quarter.
    const auto late = [](uint64_t n) {
        return n % 97 == 0 ? 9 * kPeriod / 4 : n % 40 == 0 ? 3 * kPeriod / 2 : 200;
    };
    const HostRun run = RunHost(30.0, Quick, late);
    EXPECT_GE(run.frames + 4, run.ticks);  // at most what is held is still owed
    EXPECT_LE(run.frames, run.ticks);
    EXPECT_LE(run.mostHeld, kMaxHeldClocks);
    EXPECT_GT(run.mostHeld, 2 * kPeriod);
    // Taken as one, the ticks slept through would be frames lost.
    const HostRun unheld = RunHost(30.0, Quick, late, false);
    EXPECT_LT(unheld.frames + 60, unheld.ticks);
}

TEST(HeldClock, AFrameSlowerThanATickNowAndThenLosesNoFrame) {
    // Every 30th frame takes two ticks of work.
    const auto work = [](uint64_t n) { return n % 30 == 29 ? 2 * kPeriod : kPeriod / 10; };
    const HostRun run = RunHost(30.0, work, InTime);
    EXPECT_GE(run.frames + 4, run.ticks);
    EXPECT_LE(run.frames, run.ticks);
    const HostRun unheld = RunHost(30.0, work, InTime, false);
    EXPECT_LT(unheld.frames + 60, unheld.ticks);
}

TEST(HeldClock, AHostTooSlowForTheGameLosesTicksAndIsNeverFarBehind) {
    // Each frame's work takes a tick and a half, and every wake is half a tick late.
    const HostRun run = RunHost(
        10.0, [](uint64_t) { return 3 * kPeriod / 2; }, [](uint64_t) { return kPeriod / 2; });
    EXPECT_LT(run.frames, run.ticks * 3 / 4);
    EXPECT_LE(run.mostHeld, kMaxHeldClocks);
}

}  // namespace
