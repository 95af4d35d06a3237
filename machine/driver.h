// What drives the machine besides the player: a script runner (zader-sim, a replay in
// the window), a recorder, or a test. Every backend calls the installed driver at each
// of its waits, so a script runs the same way on the headless machine and in the window.
#pragma once

#include <cstdint>

#include "platform/wait.h"

class MachineDriver {
public:
    MachineDriver() = default;
    MachineDriver(const MachineDriver&) = delete;
    MachineDriver& operator=(const MachineDriver&) = delete;
    virtual ~MachineDriver() = default;

    // A wait poll starts, before it lets time pass.
    virtual void OnWait(WaitReason reason) { (void)reason; }
    // Time has just passed inside a poll (to the next tick, or to WakeLimit()).
    virtual void OnTimePassed() {}
    // The frame wait is about to return.
    virtual void OnFrameEnd() {}
    // The latest clock a poll may sleep to before calling OnTimePassed.
    virtual uint64_t WakeLimit() const { return UINT64_MAX; }

    // True while the program is to run at full speed: the backend's waits then neither
    // sleep nor show the screen (a replay on its way to the game it is to show).
    virtual bool FastForward() const { return false; }
    // True while nothing the program draws now can be seen: a fast-forward far enough
    // from what it is to show that the screen is cleared before anything is shown. A
    // backend may then leave the drawing out (machine.drawingLeftOut).
    virtual bool DrawingUnseen() const { return false; }

    // True while the driver presses the keys (a replay): the player's keyboard and
    // gamepads then reach only OnPlayerKey.
    virtual bool PressesKeys() const { return false; }
    // A key of the player's (a PC key code, as key_bytes.h numbers them) while the
    // driver presses the keys.
    virtual void OnPlayerKey(int code, bool down) {
        (void)code;
        (void)down;
    }
    // The time of day the random generator is seeded from, given the clock's.
    virtual uint32_t TimeOfDay(uint32_t clockValue) { return clockValue; }
    // The player closes the window; the program ends right after.
    virtual void OnClose() {}
};

// The installed driver: one that changes nothing while none is set.
MachineDriver& Driver();
// Installs `driver` (nullptr: none) until the next call.
void SetDriver(MachineDriver* driver);
