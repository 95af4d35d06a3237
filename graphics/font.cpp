// Not built yet: placeholder bodies so the program links.

#include "graphics/font.h"

void DrawGlyph(char, int16_t, int16_t) {}

void DrawText(std::string_view, int16_t, int16_t) {}

void DrawDigit(int16_t, int16_t, int16_t) {}

