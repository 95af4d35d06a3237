// The emulated PC behind the platform headers: framebuffer, DAC, interval timer,
// BIOS tick counter, keyboard vector and speaker. Backends and tests reach it here;
// the game itself only sees the headers named after the hardware.
#pragma once

#include <cstdint>

#include "machine/held_clock.h"
#include "platform/controls.h"
#include "platform/phase.h"
#include "platform/vga.h"
#include "platform/wait.h"

constexpr int kTileSize = 16;

struct Machine {
    // Screen: one colour index per pixel, row by row from the top left.
    uint8_t pixels[kScreenHeight][kScreenWidth];
    uint8_t colour;
    int16_t cursorX, cursorY;
    bool graphicsOpen;
    bool screenChanged;  // set by every drawing call, cleared by a backend's present
    // While set, lines and pixels are not drawn: a backend sets it while what the game
    // draws goes unseen (MachineDriver::DrawingUnseen). Clearing the screen still clears.
    bool drawingLeftOut;
    // Which 16 x 16 tiles changed since the last present: bit x/16 of row y/16.
    uint64_t dirtyTiles[kScreenHeight / 16];

    // VGA DAC: 256 entries of 6-bit red, green, blue.
    uint8_t dac[256][3];
    uint8_t dacIndex;
    uint8_t dacComponent;

    // Interval timer channel 0 and the BIOS tick counter it drives.
    uint16_t pitDivisor;  // as last loaded; 0 stands for 65536
    bool pitLowByteNext;  // channel 0 takes its low byte next
    uint8_t pitLatchedLow;
    uint64_t nextTickClock;   // clock count of the next tick, in timer input clocks
    uint64_t lastTickClock;   // and of the latest tick
    uint64_t frameTickClock;  // of the tick on which the current frame began
    HeldClock heldClock;      // how far a backend that holds late ticks is held back
    uint32_t biosTicks;
    uint8_t picMask;

    // Keyboard controller.
    uint8_t keyboardData;
    void (*keyboardVector)();
    uint64_t keyboardBytes;  // how many bytes the controller has passed on

    uint16_t speakerHz;  // the tone sounding now; 0 while silent
    Phase phase;

    // Where the program stands, for records and replays: returns of the frame wait,
    // and polls of the waits, where the polls of one timed wait count once (how many
    // it takes depends on how the clock runs, and no key is read while it waits).
    uint64_t framesEnded;
    uint64_t waitPolls;
    bool lastPollTimed;
    uint64_t pollsAtFrameEnd;  // waitPolls at the last return of the frame wait

    ControlCodes controls;  // as the game last handed them
    // Sees every byte the keyboard controller passes on (a record of the session).
    void (*keyboardTap)(uint8_t byte);
};

extern Machine machine;

// Puts the machine in its power-on state: black screen, default palette, the timer
// at divisor 0, the BIOS keyboard handler, the speaker silent.
void ResetMachine();

// Timer input clocks (1,193,182 per second) in one tick at the given divisor.
uint64_t TickPeriod(uint16_t divisor);

// Brings the tick counter up to the backend's clock.
void SyncTicks();

// One byte from the keyboard controller to the installed keyboard handler.
void DeliverByte(uint8_t byte);

// A key event from the keyboard: its bytes go to the installed handler one at a
// time (an extended key, code 128 and above, is sent as 0xE0 and code - 128).
void DeliverKey(uint8_t code, bool down);

// Marks the whole screen changed (a palette change, a cleared screen, a new window).
void MarkScreenDirty();

// The palette entry of a colour index as 8-bit red, green and blue.
uint32_t PaletteRgb(uint8_t index);
