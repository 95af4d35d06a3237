// The gamepads: each pad's buttons and directions, and which codes they hold.

#include "backends/sdl/gamepad.h"

#include <SDL2/SDL.h>

#include <vector>

#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/phase.h"

namespace {

constexpr uint8_t kEscape = 1;
constexpr uint8_t kF1 = 59;

// What a pad can hold down.
enum Input {
    kDpadLeft,
    kDpadRight,
    kDpadUp,
    kStickLeft,
    kStickRight,
    kStickUp,
    kTriggerRight,
    kButtonA,
    kButtonB,
    kButtonX,
    kButtonStart,
    kButtonBack,
    kInputs
};

struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    int held[kInputs];  // the code each input pressed, -1 while it is up
};

std::vector<Pad> pads;
int holders[256];  // how many pad inputs hold each code
bool opened = false;

uint8_t CodeOf(Input input) {
    const ControlCodes& c = machine.controls;
    const bool help = CurrentPhase() == Phase::Help;
    switch (input) {
        case kDpadLeft:
        case kStickLeft: return c.rotateLeft;
        case kDpadRight:
        case kStickRight: return c.rotateRight;
        case kDpadUp:
        case kStickUp:
        case kTriggerRight: return c.thrust;
        case kButtonA: return c.fire;
        case kButtonB: return help ? kEscape : c.hyperspace;
        case kButtonX: return c.nextShip;
        case kButtonStart: return c.newGame;
        case kButtonBack: return help ? kEscape : kF1;
        case kInputs: break;
    }
    return 0;
}

// An input goes down or up. It releases the code it pressed, whatever the controls
// or the screen are by then.
void Hold(Pad& pad, Input input, bool down) {
    int& held = pad.held[input];
    if (down == (held >= 0)) {
        return;
    }
    const uint8_t code = down ? CodeOf(input) : static_cast<uint8_t>(held);
    held = down ? code : -1;
    const bool before = holders[code] > 0 || KeyboardHolds(code);
    holders[code] += down ? 1 : -1;
    const bool after = holders[code] > 0 || KeyboardHolds(code);
    if (before != after) {
        DeliverKey(code, after);
    }
}

void ReleaseAll(Pad& pad) {
    for (int input = 0; input < kInputs; ++input) {
        Hold(pad, static_cast<Input>(input), false);
    }
}

Pad* FindPad(SDL_JoystickID id) {
    for (Pad& pad : pads) {
        if (pad.id == id) {
            return &pad;
        }
    }
    return nullptr;
}

void AddPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (FindPad(id) != nullptr) {
        SDL_GameControllerClose(controller);  // opened once already: the reference goes
        return;
    }
    Pad pad{controller, id, {}};
    for (int& held : pad.held) {
        held = -1;
    }
    pads.push_back(pad);
}

void RemovePad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); ++i) {
        if (pads[i].id == id) {
            ReleaseAll(pads[i]);
            SDL_GameControllerClose(pads[i].controller);
            pads.erase(pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

bool ButtonInput(uint8_t button, Input& input) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input = kDpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input = kDpadRight; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: input = kDpadUp; return true;
        case SDL_CONTROLLER_BUTTON_A: input = kButtonA; return true;
        case SDL_CONTROLLER_BUTTON_B: input = kButtonB; return true;
        case SDL_CONTROLLER_BUTTON_X: input = kButtonX; return true;
        case SDL_CONTROLLER_BUTTON_START: input = kButtonStart; return true;
        case SDL_CONTROLLER_BUTTON_BACK: input = kButtonBack; return true;
        default: return false;
    }
}

void Axis(Pad& pad, uint8_t axis, int value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            Hold(pad, kStickLeft, value < -kStickDeadZone);
            Hold(pad, kStickRight, value > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY: Hold(pad, kStickUp, value < -kStickDeadZone); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            Hold(pad, kTriggerRight, value > kTriggerThreshold);
            break;
        default: break;
    }
}

}  // namespace

void OpenGamepads() {
    opened = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void CloseGamepads() {
    for (Pad& pad : pads) {
        SDL_GameControllerClose(pad.controller);
    }
    pads.clear();
    for (int& count : holders) {
        count = 0;
    }
    if (opened) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        opened = false;
    }
}

bool HandlePadEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: AddPad(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: RemovePad(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = FindPad(event.cbutton.which);
            Input input = kInputs;
            if (pad != nullptr && !Driver().PressesKeys() &&
                ButtonInput(event.cbutton.button, input)) {
                Hold(*pad, input, event.type == SDL_CONTROLLERBUTTONDOWN);
            }
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = FindPad(event.caxis.which);
            if (pad != nullptr && !Driver().PressesKeys()) {
                Axis(*pad, event.caxis.axis, event.caxis.value);
            }
            return true;
        }
        default: return false;
    }
}

bool PadsHold(uint8_t code) {
    return holders[code] > 0;
}

void ReleasePadKeys() {
    for (Pad& pad : pads) {
        ReleaseAll(pad);
    }
}
