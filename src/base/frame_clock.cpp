// The palette registers and the frame clock. The interval timer's channel 0 is sped
// up to divisor 15360 (77.68 Hz, 12.873 ms) so that every BIOS tick is one frame.

#include "base/frame_clock.h"

#include "base/game_state.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "platform/wait.h"

namespace {

// One frame is 15360 clocks of the timer's input: 12.873 ms, 77.68 frames a second.
constexpr uint16_t kFrameDivisor = 0x3C00;
static_assert(1e3 * kFrameDivisor / kTimerInputHz > 12.8725 &&
              1e3 * kFrameDivisor / kTimerInputHz < 12.8735);

// Divisor 0 counts as 65536: the BIOS's 18.2 ticks a second.
static_assert(kTimerInputHz / 65536.0 > 18.20645 && kTimerInputHz / 65536.0 < 18.20655);

}  // namespace

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    PortOut(0x3C8, index);
    PortOut(0x3C9, red);
    PortOut(0x3C9, green);
    PortOut(0x3C9, blue);
}

void SetupPalette() {
    SetDacColor(0, 0, 0, 0);      // black background; drawing in 0 erases
    SetDacColor(15, 63, 63, 63);  // white
    SetDacColor(1, 10, 10, 63);   // blue
    SetDacColor(2, 63, 0, 63);    // magenta
    SetDacColor(3, 0, 63, 10);    // green
    SetDacColor(4, 63, 63, 0);    // yellow
    SetDacColor(5, 0, 63, 50);    // aqua
    SetDacColor(6, 63, 10, 10);   // red
    SetDacColor(7, 63, 0, 32);    // rose
    SetDacColor(8, 63, 32, 0);    // orange
}

void SetFastClock() {
    PortOut(0x21, PortIn(0x21) & 0xFE);  // let the timer interrupt (IRQ 0) through
    // 0x43 is a counter-latch command for channel 1: channel 0 stays in the BIOS's
    // mode (square wave, low byte then high byte), so the two bytes load the divisor.
    PortOut(0x43, 0x43);
    PortOut(0x40, kFrameDivisor & 0xFF);
    PortOut(0x40, kFrameDivisor >> 8);
}

void RestoreClock() {
    PortOut(0x43, 0x43);
    PortOut(0x40, 0x00);
    PortOut(0x40, 0x00);
}

void WaitForTick() {
    // No catch-up: a frame that overran finds the byte changed and goes on at once.
    while (ReadTickByte() == game.lastTick) {
        WaitHook(WaitReason::Frame);
    }
    game.lastTick = ReadTickByte();
    FrameEnd();
}
