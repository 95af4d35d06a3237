// Not built yet: placeholder bodies so the program links.

#include "graphics/outlines.h"

void DrawBoulder(int16_t, int16_t, int16_t) {}

void DrawSaucer(int16_t, int16_t, int16_t) {}

void DrawShipIcon(int16_t, int16_t) {}

