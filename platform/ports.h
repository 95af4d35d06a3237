// The PC's I/O ports that the game programs directly: the VGA DAC (0x3C8 index,
// 0x3C9 data), the interval timer (0x43 command, 0x40 channel 0), the interrupt
// controller (0x20 end of interrupt, 0x21 mask) and the keyboard controller (0x60).
#pragma once

#include <cstdint>

// Writes `value` to `port`; ports the machine does not have ignore the write.
void PortOut(uint16_t port, uint8_t value);

// Reads `port`; ports the machine does not have read 0xFF.
uint8_t PortIn(uint16_t port);
