// The window's picture in X server shared memory of the backend's own, shown without
// waiting for the server. SDL's own window surface waits for the server's answer after
// every update (a second wake of the game's thread each frame); here the update only
// asks to be told when it is done, and that answer has long come in (read with the
// window's events) when the next frame writes the memory again. Used on an X display
// with the shared-memory extension and 32-bit pixels of red, green and blue bits (the
// true or direct colour visual SDL chose for the window); elsewhere the window uses
// SDL's surface.
#pragma once

#include <SDL2/SDL_video.h>

#include <cstdint>

#include "machine/picture.h"

// Takes the window over, if its display allows; false leaves it to SDL's surface.
bool OpenX11Present(SDL_Window* window);

// Gives the window back (before SDL destroys it).
void CloseX11Present();

// Whether the window is shown through the backend's own memory.
bool UsingX11Present();

// The memory the picture is sent from: a slot of slotWidth x slotHeight for each of
// `slots` tiles, slot i at column i / slotsPerColumn and row i % slotsPerColumn of
// slots (a tile's rows lie close together, not a window's width apart), once the
// server has done with the last update. Made anew when the slots' size changes; false
// when no such memory can be had (the window then goes back to SDL's surface).
bool X11PresentSlots(int slotWidth, int slotHeight, int slots, PixelBuffer& buffer,
                     int& slotsPerColumn);

// The pixel value of 8-bit red, green and blue in that memory.
uint32_t X11PixelOf(uint8_t red, uint8_t green, uint8_t blue);

// Sends the w x h pixels at (fromX, fromY) of the memory to (x, y) of the window; `last`
// for the last of a frame, whose completion the next X11PresentSlots waits for (the
// server takes them in order). With `wait`, returns only once the server has shown it
// (for the key-latency log, whose figures count to the picture on the screen).
void X11PresentShow(int fromX, int fromY, int x, int y, int w, int h, bool last, bool wait);

// Fills the box x, y, w, h of the window with black (the bars around the picture).
void X11PresentFillBlack(int x, int y, int w, int h);

// Whether the server has sent nothing since the last look but the completions of our
// updates (taken out of the queue here): then SDL would find no event in it. False
// when the window is not shown through this memory, or when any other event waits.
bool X11PresentOnlyCompletions();

// The connection (Xlib's Display) and the window the picture goes to (nullptr and 0
// when the window is not shown through this memory), for the tests that talk to the
// same server; this header stays free of Xlib's macros.
void* X11PresentDisplay();
unsigned long X11PresentWindow();

// The exit status of a game whose X display went away under it (a logout, a server that
// ended): it says so on standard error and ends at once.
constexpr int kLostDisplayExit = 1;

// From now on a lost X display ends the program as above (nothing without X).
void EndWhenDisplayGoes();
