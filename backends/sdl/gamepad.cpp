// The gamepads: each pad's buttons and directions, and which codes they hold, by the
// mapping the page shares (machine/pad_map.h).

#include "backends/sdl/gamepad.h"

#include <SDL2/SDL.h>

#include <vector>

#include "machine/driver.h"
#include "machine/held_keys.h"
#include "machine/machine.h"
#include "machine/pad_map.h"
#include "platform/phase.h"

namespace {

// Turns SDL's controller events into key presses through one shared list of open pads.
// HandlePadEvent adds or removes a pad, or finds the sender by its instance id and passes its
// button or axis on to Hold. Each pad keeps one holder per input, so two inputs with the same code
// are tracked apart. OpenGamepads comes before the events and CloseGamepads after them.
struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    KeyHolder held[kPadInputs];  // the code each input pressed
};

std::vector<Pad> pads;
// True only while the controller subsystem is started, so that CloseGamepads does not quit one
// that failed to start.
bool opened = false;

// An input goes down or up. It releases the code it pressed, whatever the controls
// or the screen are by then.
void Hold(Pad& pad, PadInput input, bool down) {
    HoldKey(pad.held[input], PadCodeOf(input, machine.controls, CurrentPhase() == Phase::Help),
            down);
}

// Goes through every input, pressed or not, since the pad has no other list of what is down.
void ReleaseAll(Pad& pad) {
    for (int input = 0; input < kPadInputs; ++input) {
        Hold(pad, static_cast<PadInput>(input), false);
    }
}

// The pointer goes into the vector, so it is good only until a pad is added or removed.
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
    // The device index can change as pads come and go; the instance id stays with the pad while it
    // is connected, and later events carry it.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (FindPad(id) != nullptr) {
        SDL_GameControllerClose(controller);  // opened once already: the reference goes
        return;
    }
    pads.push_back(Pad{controller, id, {}});
}

void RemovePad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads.size(); ++i) {
        if (pads[i].id == id) {
            // The holders go with the erased entry, so the codes must be released first or they
            // would stay down.
            ReleaseAll(pads[i]);
            SDL_GameControllerClose(pads[i].controller);
            pads.erase(pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

// SDL's buttons, each the input of the shared table it is.
bool ButtonInput(uint8_t button, PadInput& input) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input = kPadDpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input = kPadDpadRight; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: input = kPadDpadUp; return true;
        case SDL_CONTROLLER_BUTTON_A: input = kPadButtonA; return true;
        case SDL_CONTROLLER_BUTTON_B: input = kPadButtonB; return true;
        case SDL_CONTROLLER_BUTTON_X: input = kPadButtonX; return true;
        case SDL_CONTROLLER_BUTTON_START: input = kPadButtonStart; return true;
        case SDL_CONTROLLER_BUTTON_BACK: input = kPadButtonBack; return true;
        // Buttons without a case, D-pad down among them, press nothing and leave input as it was.
        default: return false;
    }
}

// The stick's axes: each keeps the other's last position, so that both say what it holds.
void Axis(Pad& pad, uint8_t axis, int value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // One horizontal value settles both directions, so a stick thrown across the centre in
            // one event updates the side it left too.
            Hold(pad, kPadStickLeft, PadStickHolds(kPadStickLeft, value, 0));
            Hold(pad, kPadStickRight, PadStickHolds(kPadStickRight, value, 0));
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            Hold(pad, kPadStickUp, PadStickHolds(kPadStickUp, 0, value));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            Hold(pad, kPadTriggerRight, value > kPadTriggerThreshold);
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
        // Controllers are closed while their subsystem still runs, before the quit below.
        SDL_GameControllerClose(pad.controller);
    }
    pads.clear();
    ForgetHolders();
    if (opened) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        opened = false;
    }
}

bool HandlePadEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: AddPad(event.cdevice.which); return true;
        // SDL gives a device index in the added event but an instance id in the removed one, hence
        // the different lookups.
        case SDL_CONTROLLERDEVICEREMOVED: RemovePad(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = FindPad(event.cbutton.which);
            PadInput input = kPadInputs;
            // While the driver presses the keys, as in a replay, the pad is ignored, yet the event
            // still counts as handled.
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

void ReleasePadKeys() {
    for (Pad& pad : pads) {
        ReleaseAll(pad);
    }
}

// TakeInFrameEvents never skips the event pump while this is true.
bool AnyPadOpen() {
    return !pads.empty();
}
