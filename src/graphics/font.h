// The stroke font of 26 letters and the seven-segment digits.
#pragma once

#include <cstdint>
#include <string_view>

// Draws the glyph of ch ("a".."z"; anything else draws nothing) at origin (x, y).
void DrawGlyph(char ch, int16_t x, int16_t y);

// Draws s, one character every 14 pixels, in the current colour.
void DrawText(std::string_view s, int16_t x, int16_t y);

// Blanks the digit cell at (x, y) and draws d in it; leaves the colour at 15.
void DrawDigit(int16_t d, int16_t x, int16_t y);
