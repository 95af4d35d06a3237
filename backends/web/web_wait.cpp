// The browser backend's clock and waits. The emulated timer runs from the page's
// clock (performance.now(), standing still while the page is hidden); a wait takes in
// the key events, touches and gamepads, shows the screen and gives the page back to
// the browser until the next tick (zader_page_sleep, emscripten_sleep's way on a task
// of high priority: the program's nested loops stay as they are, the compiler turns
// the sleep into a return to the browser and a resumption). The browser holds the
// page's timers back while it handles touches, so a wait can wake a tick or two late,
// and a slow phone can take longer than a tick over a frame: the game's clock is then
// held back and caught up (machine/held_clock.h).
//
// Sections: clock | frame record | waiting | the rest of the backend

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "backends/web/frame_record.h"
#include "backends/web/web.h"
#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/held_clock.h"
#include "machine/machine.h"
#include "platform/timer.h"

namespace {

bool waitedThisFrame = false;

// While the page is hidden its timers run at most once a second anyway; the clock
// stands still, so there is nothing to be punctual for.
constexpr unsigned kHiddenPollMs = 100;

}  // namespace

// ---------------------------------------------------------------- clock

// While a replay fast-forwards, the clock jumps to each wake-up instead of sleeping to
// it: the clocks jumped so far are added to the page's.
uint64_t jumpedClocks = 0;
// The page is given back to the browser every so many waits of a fast-forward.
constexpr unsigned kFastYieldWaits = 512;
unsigned fastWaits = 0;

// The page's clock stands still for the game while a replay fast-forwards: the game's
// clock is then only the jumps from wake-up to wake-up, never the browser's time, and
// the page is not asked for its clock at every wait and tick (a call out of the
// program, a sixth of a fast-forward's time). Its milliseconds spent so are left out
// of the game's clock from then on, so that the game goes on from where it stood.
namespace {

bool pageClockStill = false;
double stillMs = 0.0;    // the page's clock, less what is left out, where it stands
double leftOutMs = 0.0;  // the page's milliseconds spent in fast-forwards

void HoldPageClock(bool still) {
    if (still == pageClockStill) {
        return;
    }
    if (still) {
        stillMs = zader_page_clock_ms() - leftOutMs;
    } else {
        leftOutMs = zader_page_clock_ms() - stillMs;
    }
    pageClockStill = still;
}

}  // namespace

uint64_t PageClock() {
    const double ms = pageClockStill ? stillMs : zader_page_clock_ms() - leftOutMs;
    return ms <= 0.0 ? 0 : static_cast<uint64_t>(ms * (kTimerInputHz / 1000.0));
}

// What the game's clock is: the page's, plus what a fast-forward jumped, less what is
// held after the page fell behind the ticks.
uint64_t BackendClock() {
    return PageClock() + jumpedClocks - machine.heldClock.held;
}

// The browser wakes the page late now and then.
bool BackendHoldsLateTicks() {
    return true;
}

double WebHeldSeconds() {
    return static_cast<double>(machine.heldClock.held) / kTimerInputHz;
}

// ---------------------------------------------------------------- frame record

FrameRecord frameRecord;

// ---------------------------------------------------------------- waiting

void BackendWait(WaitReason reason) {
    Driver().OnWait(reason);  // a replay's keys come in here, as the record took them
    waitedThisFrame = true;
    HoldPageClock(Driver().FastForward());
    machine.drawingLeftOut = Driver().DrawingUnseen();
    if (Driver().FastForward()) {
        if (++fastWaits % kFastYieldWaits == 0) {
            WebTakeKeys();
            zader_page_yield();
        }
        const uint64_t target = std::min(machine.nextTickClock, Driver().WakeLimit());
        const uint64_t now = BackendClock();
        jumpedClocks += target > now ? target - now : 0;
        Driver().OnTimePassed();
        return;
    }
    WebTakeKeys();
    if (machine.screenChanged) {
        WebPresent();
    }
    if (zader_page_hidden() != 0) {
        zader_page_sleep(kHiddenPollMs);
        Driver().OnTimePassed();
        return;
    }
    // Sleep until the next tick, rounded up: waking early only costs another sleep. A
    // clock held back jumps ahead instead, until it has caught up.
    const uint64_t target = std::min(machine.nextTickClock, Driver().WakeLimit());
    const uint64_t clocks = SleepAfterHeld(machine.heldClock, BackendClock(), target);
    if (clocks > 0) {
        const double ms = static_cast<double>(clocks) * 1000.0 / kTimerInputHz;
        zader_page_sleep(static_cast<unsigned>(std::ceil(ms)));
    }
    Driver().OnTimePassed();
}

void BackendFrameEnd() {
    HoldPageClock(Driver().FastForward());
    // What the game draws far from the game a replay shows would cost most of its
    // fast-forward's time: lines into a picture no one sees.
    machine.drawingLeftOut = Driver().DrawingUnseen();
    // When the frame wait returned on the page's clock: a frame of a catch-up is as
    // late as the clock was held back.
    RecordFrame(frameRecord, machine.frameTickClock, BackendClock() + machine.heldClock.held,
                machine.biosTicks);
    if (Driver().FastForward()) {
        Driver().OnFrameEnd();
        waitedThisFrame = false;
        return;
    }
    WebTakeKeys();  // what was pressed during the sleep counts for this frame
    Driver().OnFrameEnd();
    zader_page_frame_end();
    if (!waitedThisFrame) {
        // A frame that overran its tick never waited: show it anyway, and let the
        // page run, or it would not hear a key until the game caught up.
        if (machine.screenChanged) {
            WebPresent();
        }
        zader_page_sleep(0);
    }
    waitedThisFrame = false;
}

// ---------------------------------------------------------------- the rest of the backend

uint32_t BackendTimeOfDay() {
    return Driver().TimeOfDay(static_cast<uint32_t>(zader_page_time_of_day()));
}

// The page already shows standard error, where the report has gone.
void BackendRunError(const std::string&) {}

void BackendShutdown() {
    BackendCloseScreen();
    zader_page_tone(0, static_cast<double>(BackendClock()) / kTimerInputHz, WebHeldSeconds());
}
