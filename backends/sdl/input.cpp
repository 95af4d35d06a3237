// Input of the SDL backend: SDL's events taken in at the waits and turned into what
// a PC keyboard would have sent to the keyboard handler (the key map says which
// key an SDL key is, machine/held_keys.cpp what reaches the game); keys held when
// the window loses the keyboard are released; closing the window ends the program.
// Alt+Enter and the window's own events go to video.cpp, F12 to screenshot.cpp,
// the gamepads' events to gamepad.cpp; in a replay (record.cpp) the keyboard only
// counts how long Escape is held. No mouse.

#include "backends/sdl/gamepad.h"
#include "backends/sdl/keymap.h"
#include "backends/sdl/screenshot.h"
#include "backends/sdl/sdl_parts.h"
#include "backends/sdl/window_fit.h"
#include "backends/sdl/x11_present.h"
#include "machine/driver.h"
#include "machine/held_keys.h"
#include "machine/machine.h"
#include "platform/runtime.h"

namespace {

// A frame's end mostly finds nothing new. SDL's pump reads the X socket several times
// and looks for new gamepads each time; when the server has sent nothing but our own
// updates' completions, SDL's queue is empty and no pad is open, the pump is left for
// a later frame, at most this many frames in a row (new pads and SDL's periodic work,
// such as keeping the screen saver away, then wait about a tenth of a second).
constexpr int kQuietFrames = 8;
int quietFrames = 0;

// A key still held when the window loses the keyboard is released, so that it
// cannot stay down in the key table for good.
void ReleaseHeldKeys() {
    ReleasePadKeys();
    ReleaseKeyboardKeys();
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:  // closing the window ends the program from any loop
            Driver().OnClose();
            throw ProgramExit{0};
        case SDL_KEYDOWN: {
            const SDL_Scancode key = event.key.keysym.scancode;
            if (event.key.repeat == 0) {
                NoteKeyEvent();
            }
            if (key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
                if (event.key.repeat == 0) {
                    ToggleFullscreen();
                }
                return;  // Alt+Enter belongs to the window, not to the game
            }
            if (key == SDL_SCANCODE_F12 && F12IsTheWindows()) {
                if (event.key.repeat == 0) {
                    TakeScreenshot();
                }
                return;
            }
            if (Driver().PressesKeys()) {  // the keys come from the record
                if (event.key.repeat == 0) {
                    Driver().OnPlayerKey(PcKeyCodeOf(key), true);
                }
                return;
            }
            if (!KeyboardKey(PcKeyCodeOf(key), true, event.key.repeat != 0)) {
                return;
            }
            if (event.key.repeat == 0) {
                NotePressTakenIn();
            }
            break;
        }
        case SDL_KEYUP: {
            const SDL_Scancode key = event.key.keysym.scancode;
            NoteKeyEvent();
            if (Driver().PressesKeys()) {
                Driver().OnPlayerKey(PcKeyCodeOf(key), false);
            } else if (key != SDL_SCANCODE_F12 || !F12IsTheWindows()) {
                KeyboardKey(PcKeyCodeOf(key), false, false);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            ForgetWindowSize();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseHeldKeys();
                if (Driver().PressesKeys()) {
                    Driver().OnPlayerKey(PcKeyCodeOf(SDL_SCANCODE_ESCAPE), false);
                }
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                RepaintWindow();
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                machine.screenChanged = true;
            }
            break;
        default: HandlePadEvent(event); break;
    }
}

}  // namespace

void ResetInput() {
    ResetHeldKeys();
}

void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        HandleEvent(event);
    }
}

bool TakeInFrameEvents() {
    if (quietFrames < kQuietFrames && !AnyPadOpen() &&
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE && X11PresentOnlyCompletions()) {
        ++quietFrames;
        return false;
    }
    quietFrames = 0;
    PumpEvents();
    return true;
}
