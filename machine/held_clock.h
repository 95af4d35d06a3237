// The clock of a host that can fall behind the game's ticks for a moment. A browser
// holds its page's timers back while it handles touches and for a while after, so that
// a wait now and then wakes a tick or two after its tick, and a slow phone now and then
// takes longer than a tick over a frame; the tick byte would take the ticks passed as
// one, and the game would lose frames the original never lost on its PC. So the clock
// the game sees is held back, when the ticks are counted, to the tick that was due, and
// the next waits sleep less by what is held until it is caught up: the game makes every
// frame, a few of them back to back. What is held is bounded, so a real stall (a
// machine too slow for the game, a debugger) still loses its ticks as before.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/timer.h"

// At most a tenth of a second, in timer input clocks: seven ticks of the game's fast
// clock, a hitch a player barely sees. The page's tones lead their frames by 30 ms: a
// catch-up from a longer hold-up sounds the tones it passed at once.
constexpr uint64_t kMaxHeldClocks = kTimerInputHz / 10;

struct HeldClock {
    uint64_t held;  // timer input clocks the game's clock is behind the host's
};

// How long a wait should sleep, the game's clock at `now`, to wake at `target`: what is
// held is spent first, the game's clock jumping ahead by it.
inline uint64_t SleepAfterHeld(HeldClock& clock, uint64_t now, uint64_t target) {
    const uint64_t due = target > now ? target - now : 0;
    const uint64_t spent = std::min(clock.held, due);
    clock.held -= spent;
    return due - spent;
}

// The ticks counted, the game's clock at `now`: when a tick after the one due at
// `nextTick` has passed too, the clock is held back to the one due, as far as the bound
// lets it.
inline void HoldLateTicks(HeldClock& clock, uint64_t now, uint64_t nextTick, uint64_t period) {
    if (now < nextTick + period) {
        return;  // at most one tick due: in time
    }
    clock.held = std::min(clock.held + (now - nextTick), kMaxHeldClocks);
}
