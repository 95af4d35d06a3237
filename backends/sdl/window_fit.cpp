// The picture's place in the window, from the size the window really has.

#include "backends/sdl/window_fit.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>

namespace {

bool integerScale = false;
bool sizeKnown = false;
int windowWidth = 0;
int windowHeight = 0;
const void* lastSurface = nullptr;  // the memory of the last call
int lastSurfaceWidth = 0;
int lastSurfaceHeight = 0;

// The window's size as the display server has it, else as SDL has it.
void AskWindowSize(SDL_Window* window) {
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
            windowWidth = attributes.width;
            windowHeight = attributes.height;
        }
    }
#endif
}

}  // namespace

void SetIntegerScale(bool on) {
    integerScale = on;
}

void ForgetWindowSize() {
    sizeKnown = false;
}

void WindowSize(SDL_Window* window, int& width, int& height) {
    if (!sizeKnown) {  // one round trip to the display server, after the window's events
        AskWindowSize(window);
        sizeKnown = true;
    }
    width = windowWidth;
    height = windowHeight;
}

WindowPicture PlacePicture(SDL_Window* window, const void* memory, int width, int height) {
    int shownWidth = 0;
    int shownHeight = 0;
    WindowSize(window, shownWidth, shownHeight);
    WindowPicture place{};
    place.width = std::min(width, shownWidth);
    place.height = std::min(height, shownHeight);
    place.picture = integerScale ? FitPictureWhole(place.width, place.height)
                                 : FitPicture(place.width, place.height);
    place.newSurface =
        memory != lastSurface || width != lastSurfaceWidth || height != lastSurfaceHeight;
    lastSurface = memory;
    lastSurfaceWidth = width;
    lastSurfaceHeight = height;
    return place;
}

WindowPicture PlacePicture(SDL_Window* window, const SDL_Surface* surface) {
    return PlacePicture(window, surface, surface->w, surface->h);
}
