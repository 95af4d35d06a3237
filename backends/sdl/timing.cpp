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

}  // namespace

int64_t ClockToNanoseconds(uint64_t clock) {
    return static_cast<int64_t>(static_cast<unsigned __int128>(clock) * 1000000000u /
                                kTimerInputHz);
}

uint64_t BackendClock() {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - kStartTime)
            .count();
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kTimerInputHz / 1000000000u);
}

void BackendWait(WaitReason reason) {
    Driver().OnWait(reason);  // a replay's keys come in here, as a record took them
    waitedThisFrame = true;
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
    // Sleep until the next tick. Key events that arrive meanwhile are taken in when
    // the frame wait returns (BackendFrameEnd), before the frame reads the keys.
    const int64_t target =
        ClockToNanoseconds(std::min(machine.nextTickClock, Driver().WakeLimit()));
    SleepUntil(kStartTime + std::chrono::nanoseconds(target));
    Driver().OnTimePassed();
}

void BackendFrameEnd() {
    NoteFrameEnd();
    PumpEvents();  // what was pressed during the sleep counts for this frame
    Driver().OnFrameEnd();
    // A frame that overran its tick never waited: show it anyway.
    if (!waitedThisFrame && machine.screenChanged) {
        PresentScreen();
    }
    waitedThisFrame = false;
    NoteFrameStarts();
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
