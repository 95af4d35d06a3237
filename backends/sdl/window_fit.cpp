// The picture's place in the window, from the size the window really has.

#include "backends/sdl/window_fit.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>

namespace {

bool integerScale = false;
bool sizeKnown = false;
int windowWidth = 0;
int windowHeight = 0;
const SDL_Surface* lastSurface = nullptr;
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

WindowPicture PlacePicture(SDL_Window* window, const SDL_Surface* surface) {
    if (!sizeKnown) {  // one round trip to the display server, after the window's events
        AskWindowSize(window);
        sizeKnown = true;
    }
    WindowPicture place{};
    place.width = std::min(surface->w, windowWidth);
    place.height = std::min(surface->h, windowHeight);
    place.picture = integerScale ? FitPictureWhole(place.width, place.height)
                                 : FitPicture(place.width, place.height);
    place.newSurface =
        surface != lastSurface || surface->w != lastSurfaceWidth || surface->h != lastSurfaceHeight;
    lastSurface = surface;
    lastSurfaceWidth = surface->w;
    lastSurfaceHeight = surface->h;
    return place;
}
