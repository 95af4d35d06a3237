// Where the picture goes in the window: the 4:3 fit, or with zader --integer-scale the
// largest whole multiple; in either case in the part of the window's surface that
// the window really shows. Without a window manager SDL's own idea of the window's
// size can be wrong: after full screen is asked for and not granted, SDL takes the
// window and its surface for the size of the display while the window stays as it
// was. So the size is asked of the X server (where there is one).
#pragma once

#include <SDL2/SDL_video.h>

#include "machine/picture.h"

// zader --integer-scale sets it before the window opens.
void SetIntegerScale(bool on);

// The window's size is to be asked again (after its events, a change of full screen).
void ForgetWindowSize();

struct WindowPicture {
    int width, height;   // the part of the surface the window shows
    PictureBox picture;  // where the picture goes in it
    bool newSurface;     // not the surface of the last call: SDL made a new one, black
};

// Where the picture goes in `surface`, the surface of `window`.
WindowPicture PlacePicture(SDL_Window* window, const SDL_Surface* surface);

// The same for memory of width x height at `memory` that shows the window from its top
// left corner.
WindowPicture PlacePicture(SDL_Window* window, const void* memory, int width, int height);

// The window's size as the display server has it.
void WindowSize(SDL_Window* window, int& width, int& height);
