// The seven controls as the game has them now. The PC's keyboard needs no such
// thing; the platform's other ways of pressing keys (a gamepad's buttons) press the
// scan codes handed here, so that a redefined control moves with them.
#pragma once

#include <cstdint>

struct ControlCodes {
    uint8_t rotateLeft;
    uint8_t rotateRight;
    uint8_t fire;
    uint8_t thrust;
    uint8_t hyperspace;
    uint8_t nextShip;
    uint8_t newGame;
};

// Called by the game once the settings are loaded and after every redefinition.
void HandControlCodes(const ControlCodes& codes);
