// Video of the SDL backend: the window, and the framebuffer shown in its surface
// through the DAC palette. The picture's place and the conversion of changed tiles
// are machine/picture.cpp's; this file only holds the calls around them (the surface,
// its lock, the colour table in the surface's format, the update of the changed box).
// On X the surface is the backend's own shared memory (x11_present.cpp), whose
// updates do not wait for the server; elsewhere SDL's. SDL itself is started with the
// window and ended by BackendShutdown. No GL, no vsync: a present is a copy into the
// window's shared memory.

#include <cstring>
#include <string>
#include <vector>

#include "backends/sdl/gamepad.h"
#include "backends/sdl/icon.h"
#include "backends/sdl/sdl_parts.h"
#include "backends/sdl/window_fit.h"
#include "backends/sdl/x11_present.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/picture.h"

namespace {

SDL_Window* window = nullptr;
bool sdlStarted = false;

PictureConverter converter;

}  // namespace

SDL_Window* SdlWindow() {
    return window;
}

namespace {

// The picture through the backend's own X memory (x11_present.cpp), tile by tile:
// each changed tile is converted whole into a slot of its own and copied by the server
// to its place. A frame at rest then writes a few pages of memory, where the changed
// pixels of the window's own rows would be spread over hundreds. False when that memory
// cannot be had, and the window goes back to SDL's surface.
bool PresentThroughX11() {
    int width = 0;
    int height = 0;
    WindowSize(window, width, height);
    // The window is the memory shown here: a new size is a new, black surface.
    const WindowPicture place = PlacePicture(window, &converter, width, height);
    if (place.newSurface) {
        converter.Forget();
    }
    const bool whole = converter.Place(place.width, place.height, place.picture);
    PixelBuffer staging{};
    int slotsPerColumn = 0;
    if (!X11PresentSlots(converter.SlotWidth(), converter.SlotHeight(), kTileCount, staging,
                         slotsPerColumn)) {
        return false;
    }
    if (whole) {
        const PictureBox& p = place.picture;
        X11PresentFillBlack(0, 0, width, p.y);
        X11PresentFillBlack(0, p.y + p.h, width, height - p.y - p.h);
        X11PresentFillBlack(0, p.y, p.x, p.h);
        X11PresentFillBlack(p.x + p.w, p.y, width - p.x - p.w, p.h);
    }
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
        table[i] = X11PixelOf(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb));
    }
    const std::vector<TileSlot>& slots = converter.ConvertToSlots(
        machine.pixels, machine.dirtyTiles, table, staging, slotsPerColumn);
    // The key-latency log counts to the picture on the screen: then the last update
    // waits for the server, as SDL's does.
    for (size_t i = 0; i < slots.size(); ++i) {
        const TileSlot& s = slots[i];
        const bool last = i + 1 == slots.size();
        X11PresentShow(s.fromX, s.fromY, s.to.x, s.to.y, s.to.w, s.to.h, last,
                       last && measuring.latency);
    }
    return true;
}

}  // namespace

void PresentScreen() {
    if (window == nullptr) {
        return;
    }
    if (UsingX11Present() && PresentThroughX11()) {
        machine.screenChanged = false;
        NotePressesShown();
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    const WindowPicture place = PlacePicture(window, surface);
    if (place.newSurface) {
        converter.Forget();
    }
    const bool whole = converter.Place(place.width, place.height, place.picture);
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    uint32_t table[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = PaletteRgb(static_cast<uint8_t>(i));
        table[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                              static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_LockSurface(surface);
    }
    const PictureBox box = converter.Convert(
        machine.pixels, machine.dirtyTiles, table,
        PixelBuffer{surface->pixels, surface->pitch, surface->format->BytesPerPixel});
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // One request for the box around all changes: fewer round trips to the display
    // server than one a tile run.
    const SDL_Rect update =
        whole ? SDL_Rect{0, 0, surface->w, surface->h} : SDL_Rect{box.x, box.y, box.w, box.h};
    if (update.w > 0 && update.h > 0) {
        SDL_UpdateWindowSurfaceRects(window, &update, 1);
    }
    machine.screenChanged = false;
    NotePressesShown();
}

void RepaintWindow() {
    converter.Forget();
    machine.screenChanged = true;
}

void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no pointer over the full-screen picture
    ForgetWindowSize();
    machine.screenChanged = true;
}

bool BackendOpenScreen(std::string& message) {
    // The window's own shared-memory framebuffer, not a GL texture: the picture is
    // copied in changed tiles, which a GL upload of the whole frame would waste.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        message = SDL_GetError();
        return false;
    }
    sdlStarted = true;
    // SDL's dummy and offscreen drivers show nothing: a window on them is only for
    // a program that asked for one by name (SDL_VIDEODRIVER or the hint).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        message = std::string("no display to open a window on (only the ") + driver +
                  " video driver is available)";
        BackendShutdown();
        return false;
    }
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kScreenWidth &&
        usable.h >= 2 * kScreenHeight + 64) {
        scale = 2;
    }
    window = SDL_CreateWindow("Zader", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    EndWhenDisplayGoes();  // after SDL has set up its own handlers
    // On X, the backend's own shared memory; else (or if X will not take it) SDL's
    // surface.
    if (!OpenX11Present(window) && SDL_GetWindowSurface(window) == nullptr) {
        message = SDL_GetError();
        BackendShutdown();
        return false;
    }
    converter.Forget();  // the first present draws the whole window
    ForgetWindowSize();
    SetWindowIcon(window);
    OpenGamepads();
    ResetInput();
    StartMeasurementLogs();
    StartStatus();
    return true;
}

void BackendCloseScreen() {
    BackendShutdown();
}

void BackendShutdown() {
    WriteMeasurementLogs();
    CloseGamepads();
    CloseAudio();
    if (window != nullptr) {
        CloseX11Present();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdlStarted) {
        SDL_Quit();
        sdlStarted = false;
    }
}
