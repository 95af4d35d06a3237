// Read-only windows into the running program for the page's tests and benchmark,
// called from the page's script as plain exported functions (they never wait, so
// they may be called while the game sleeps in a wait). Nothing here changes state.

#include <unistd.h>

#include <cstdint>

#include "backends/web/frame_record.h"
#include "backends/web/web.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/backend.h"
#include "machine/machine.h"

extern "C" {

// The phase: 0 title, 1 play, 2 game over, 3 help.
ZADER_PAGE_EXPORT int zader_test_phase() {
    return static_cast<int>(machine.phase);
}

// The screen, 640 x 480 colour indices row by row, and the DAC, 256 x 3 levels.
ZADER_PAGE_EXPORT const uint8_t* zader_test_pixels() {
    return &machine.pixels[0][0];
}

ZADER_PAGE_EXPORT const uint8_t* zader_test_dac() {
    return &machine.dac[0][0];
}

// The emulated clock now, in timer input clocks, and the timer's divisor.
ZADER_PAGE_EXPORT double zader_test_clock() {
    return static_cast<double>(BackendClock());
}

ZADER_PAGE_EXPORT int zader_test_divisor() {
    return machine.pitDivisor;
}

// The key table's entry for `code`: 1 while the game sees the key held.
ZADER_PAGE_EXPORT int zader_test_key_down(int code) {
    return code >= 0 && code < 256 ? keyDown[code] : 0;
}

// How many bytes the keyboard has sent the game so far.
ZADER_PAGE_EXPORT double zader_test_keyboard_bytes() {
    return static_cast<double>(machine.keyboardBytes);
}

// How many of the player's and the saucer's bullets fly, and the square of the
// ship's speed (pixels a frame).
ZADER_PAGE_EXPORT int zader_test_bullets_live() {
    int live = 0;
    for (int i = 1; i <= kBulletSlots; ++i) {
        live += game.bulletLive[i] ? 1 : 0;
    }
    return live;
}

ZADER_PAGE_EXPORT double zader_test_ship_speed() {
    return game.shipVX * game.shipVX + game.shipVY * game.shipVY;
}

// The tone the speaker is sounding now (0: silent).
ZADER_PAGE_EXPORT int zader_test_speaker_hz() {
    return machine.speakerHz;
}

// The frame record: how many frames so far, and frame i's tick, end and tick count
// (for the latest 8192 frames).
ZADER_PAGE_EXPORT double zader_test_frames() {
    return static_cast<double>(frameRecord.count);
}

ZADER_PAGE_EXPORT double zader_test_frame_tick(double frame) {
    return frameRecord.tickClock[static_cast<uint64_t>(frame) % kFrameRecordSize];
}

ZADER_PAGE_EXPORT double zader_test_frame_end(double frame) {
    return frameRecord.endClock[static_cast<uint64_t>(frame) % kFrameRecordSize];
}

ZADER_PAGE_EXPORT double zader_test_frame_bios_ticks(double frame) {
    return frameRecord.biosTicks[static_cast<uint64_t>(frame) % kFrameRecordSize];
}

// The top of the program's heap, in bytes: what the allocator has taken of the memory
// so far, which it never gives back (the recorder's bound is read on it).
ZADER_PAGE_EXPORT double zader_test_heap_top() {
    return static_cast<double>(reinterpret_cast<uintptr_t>(sbrk(0)));
}
}
