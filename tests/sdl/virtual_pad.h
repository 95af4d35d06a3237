// A virtual pad for the tests of the real SDL backend: SDL's virtual joystick with a
// game controller's buttons and axes, so that no device is needed.
#pragma once

#include <gtest/gtest.h>

#include "backends/sdl/sdl_parts.h"  // SDL, as the backend sees it

// Plugs the pad in and opens it (the caller closes it); the backend hears of it at
// its next look at SDL's events.
inline SDL_Joystick* PlugVirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "zader test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    EXPECT_NE(pad, nullptr) << SDL_GetError();
    return pad;
}
