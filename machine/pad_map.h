// What a gamepad's buttons and directions do, the same in the window and in the page:
// the d-pad or the left stick left and right rotate, A fires, up (d-pad or stick) or
// the right trigger thrusts, B jumps to hyperspace, X forces the next ship in, Start
// starts a new game, Back opens the help screen; on the help screen B and Back close
// it. Each input presses the scan code of the control it stands for, as the game last
// handed the codes over, so that a redefined control moves with its button.
#pragma once

#include <cstdint>

#include "platform/controls.h"

// What a pad can hold down.
enum PadInput {
    kPadDpadLeft,
    kPadDpadRight,
    kPadDpadUp,
    kPadStickLeft,
    kPadStickRight,
    kPadStickUp,
    kPadTriggerRight,
    kPadButtonA,
    kPadButtonB,
    kPadButtonX,
    kPadButtonStart,
    kPadButtonBack,
    kPadInputs
};

// How far a stick must lean, and the right trigger be pressed, before it counts, of
// 32767 (a browser's 0..1 and -1..1 are scaled to that).
constexpr int kPadStickDeadZone = 8000;
constexpr int kPadTriggerThreshold = 8000;

// A control's member of ControlCodes, or none for a fixed key.
using ControlMember = uint8_t ControlCodes::*;

struct PadBinding {
    PadInput input;
    int standardButton;     // the button's index in a browser's "standard" mapping, -1: none
    ControlMember control;  // what it presses in play, nullptr for `fixedKey`
    uint8_t fixedKey;       // the scan code it presses when it stands for no control
    uint8_t helpKey;        // what it presses on the help screen instead, 0: as in play
};

constexpr uint8_t kPadEscape = 1;
constexpr uint8_t kPadF1 = 59;

// Standard mapping: 0 A, 1 B, 2 X, 8 Back, 9 Start, 7 right trigger, 12 up, 14 left,
// 15 right; the stick is axes 0 (x) and 1 (y).
constexpr PadBinding kPadBindings[kPadInputs] = {
    {kPadDpadLeft, 14, &ControlCodes::rotateLeft, 0, 0},
    {kPadDpadRight, 15, &ControlCodes::rotateRight, 0, 0},
    {kPadDpadUp, 12, &ControlCodes::thrust, 0, 0},
    {kPadStickLeft, -1, &ControlCodes::rotateLeft, 0, 0},
    {kPadStickRight, -1, &ControlCodes::rotateRight, 0, 0},
    {kPadStickUp, -1, &ControlCodes::thrust, 0, 0},
    {kPadTriggerRight, 7, &ControlCodes::thrust, 0, 0},
    {kPadButtonA, 0, &ControlCodes::fire, 0, 0},
    {kPadButtonB, 1, &ControlCodes::hyperspace, 0, kPadEscape},
    {kPadButtonX, 2, &ControlCodes::nextShip, 0, 0},
    {kPadButtonStart, 9, &ControlCodes::newGame, 0, 0},
    {kPadButtonBack, 8, nullptr, kPadF1, kPadEscape},
};

// The code an input presses now, by the controls handed over and the screen.
constexpr uint8_t PadCodeOf(PadInput input, const ControlCodes& controls, bool onHelpScreen) {
    const PadBinding& b = kPadBindings[input];
    if (onHelpScreen && b.helpKey != 0) {
        return b.helpKey;
    }
    return b.control != nullptr ? controls.*(b.control) : b.fixedKey;
}

// Whether the left stick at (x, y), each -32767..32767 with y down, holds `input`.
constexpr bool PadStickHolds(PadInput input, int x, int y) {
    switch (input) {
        case kPadStickLeft: return x < -kPadStickDeadZone;
        case kPadStickRight: return x > kPadStickDeadZone;
        case kPadStickUp: return y < -kPadStickDeadZone;
        default: return false;
    }
}
