// The headless backend: virtual time, scripted keys, recorded tones.

#include "backends/headless/headless.h"

#include <algorithm>

#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/machine.h"

namespace {

uint64_t clockNow = 0;
uint64_t frames = 0;
uint32_t timeOfDay = 0;
std::vector<ToneChange> tones;
std::string runError;
constexpr size_t kMaxTones = 1 << 20;  // a long soak run stops recording here

}  // namespace

void ResetHeadless(MachineDriver* driver, uint32_t newTimeOfDay) {
    SetDriver(driver);
    clockNow = 0;
    frames = 0;
    timeOfDay = newTimeOfDay;
    tones.clear();
    runError.clear();
}

const std::string& HeadlessRunError() {
    return runError;
}

uint64_t HeadlessClock() {
    return clockNow;
}

uint64_t HeadlessFrames() {
    return frames;
}

const std::vector<ToneChange>& HeadlessTones() {
    return tones;
}

void HeadlessKey(uint8_t code, bool down) {
    DeliverKey(code, down);
}

uint64_t BackendClock() {
    return clockNow;
}

// The virtual clock is never late.
bool BackendHoldsLateTicks() {
    return false;
}

bool BackendOpenScreen(std::string&) {
    return true;
}

void BackendCloseScreen() {}

void BackendOpenSpeaker() {}

void BackendWait(WaitReason reason) {
    Driver().OnWait(reason);
    // Nothing but the timer can change while the program waits, so time jumps
    // straight to the next tick (or to the moment the driver asked for).
    SyncTicks();  // a key wait never reads the tick byte: bring the next tick up to now
    clockNow = std::max(clockNow, std::min(machine.nextTickClock, Driver().WakeLimit()));
    Driver().OnTimePassed();
}

void BackendFrameEnd() {
    ++frames;
    Driver().OnFrameEnd();
}

void BackendSpeaker(uint16_t hz, uint64_t stamp) {
    if (tones.size() < kMaxTones) {
        tones.push_back(ToneChange{clockNow, hz, stamp});
    }
}

uint32_t BackendTimeOfDay() {
    // As in the window: a replay gives its record's, a recorder notes it.
    return Driver().TimeOfDay(timeOfDay);
}

void BackendRunError(const std::string& report) {
    runError = report;
}

void BackendShutdown() {}
