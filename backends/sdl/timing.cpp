// Waiting and the clock of the SDL backend: the machine's clock from the steady
// clock, the wait hook (take in events, show the screen, sleep to the next timer
// tick), the frame end, and the time of day that seeds the random generator. The
// window and the events themselves are video.cpp's and input.cpp's.

#include <algorithm>
#include <chrono>
#include <ctime>

#include "backends/sdl/sdl_parts.h"
#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "platform/timer.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point kStartTime = SteadyClock::now();
bool waitedThisFrame = false;
// While the driver fast-forwards, the clock jumps to each wake-up instead of sleeping to
// it: the nanoseconds jumped so far are added to the steady clock's.
int64_t jumpedNs = 0;
bool fastForwarding = false;
// Events are taken in every so many waits while fast-forwarding (closing the window, the
// Escape that ends a replay): often enough to answer, seldom enough to cost nothing.
constexpr unsigned kFastPumpWaits = 256;
unsigned fastWaits = 0;

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - kStartTime)
               .count() +
           jumpedNs;
}

// The machine's clock moves on only in the waits, as the headless machine's does: a frame
// that overran its tick still finds the tick byte as it left it and waits once, so that
// the polls and frame ends a record counts are those its replay sees, however late the
// window ran. Read afresh as each wait begins and once it has slept.
uint64_t heldClock = 0;

void ReadClock() {
    heldClock = RealClock();
}

// The speaker is held while the clock jumps (its schedule follows the steady clock), and
// starts afresh where the jumps end.
void NoteFastForward() {
    const bool fast = Driver().FastForward();
    if (fast != fastForwarding) {
        fastForwarding = fast;
        HoldAudio(fast);
        if (!fast) {
            PumpEvents();
        }
    }
}

}  // namespace

int64_t ClockToNanoseconds(uint64_t clock) {
    return static_cast<int64_t>(static_cast<unsigned __int128>(clock) * 1000000000u /
                                kTimerInputHz);
}

uint64_t RealClock() {
    const int64_t ns = SteadyNanoseconds();
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kTimerInputHz / 1000000000u);
}

uint64_t BackendClock() {
    return heldClock;
}

// The window's waits sleep on an absolute clock and are woken in time; a tick passed
// while the game was away is lost, as on the original when the game overran it.
bool BackendHoldsLateTicks() {
    return false;
}

void BackendWait(WaitReason reason) {
    ReadClock();
    Driver().OnWait(reason);  // a replay's keys come in here, as a record took them
    waitedThisFrame = true;
    NoteFastForward();
    if (fastForwarding) {
        if (++fastWaits % kFastPumpWaits == 0) {
            PumpEvents();
        }
        // The next tick (or the driver's wake-up) is now: one nanosecond past its
        // moment, so that the clock read back reaches it.
        const int64_t target =
            ClockToNanoseconds(std::min(machine.nextTickClock, Driver().WakeLimit())) + 1;
        jumpedNs += std::max<int64_t>(0, target - SteadyNanoseconds());
        ReadClock();
        NoteStatus();
        Driver().OnTimePassed();
        return;
    }
    // The frame wait takes its events in as it returns (BackendFrameEnd), before the
    // frame reads the keys: once a frame is enough. The other waits (for a key, a
    // timed pause) have no frame end and take them in here.
    if (reason != WaitReason::Frame) {
        PumpEvents();
    }
    if (machine.screenChanged) {
        PresentScreen();
    }
    NotePressesShown();  // a press that changed nothing on the screen
    NoteStatus();
    // Sleep until the next tick. Key events that arrive meanwhile are taken in when
    // the frame wait returns (BackendFrameEnd), before the frame reads the keys.
    const int64_t target =
        ClockToNanoseconds(std::min(machine.nextTickClock, Driver().WakeLimit()));
    // The steady clock's moment of it: the clock read ahead by what was jumped over.
    SleepUntil(kStartTime + std::chrono::nanoseconds(target - jumpedNs));
    ReadClock();
    Driver().OnTimePassed();
}

void BackendFrameEnd() {
    NoteFrameEnd();
    if (fastForwarding) {
        Driver().OnFrameEnd();
        waitedThisFrame = false;
        NoteFastForward();
        NoteStatus();
        return;
    }
    TakeInFrameEvents();  // what was pressed during the sleep counts for this frame
    Driver().OnFrameEnd();
    // A frame that overran its tick never waited: show it anyway.
    if (!waitedThisFrame && machine.screenChanged) {
        PresentScreen();
    }
    waitedThisFrame = false;
    NoteFrameStarts();
    NoteStatus();
}

uint32_t BackendTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const std::tm local = LocalTime(seconds);
    const auto centis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() / 10 %
        100;
    return Driver().TimeOfDay(static_cast<uint32_t>(
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + centis));
}
