// The fixed outlines of the boulders, the saucer and the reserve-ship icon.
#pragma once

#include <cstdint>

// Draws the boulder outline of `size` (1 large, 2 medium, 3 small) around the pixel
// (x, y) in the current colour; any other size draws nothing.
void DrawBoulder(int16_t size, int16_t x, int16_t y);

// Draws the saucer outline of `size` (1 large, 2 small) around (x, y); any other size
// draws nothing.
void DrawSaucer(int16_t size, int16_t x, int16_t y);

// Draws a reserve-ship icon with its left edge at x on the top row; y is not used.
void DrawShipIcon(int16_t x, int16_t y);
