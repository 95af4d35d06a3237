// Outline hit tables: loading Colision.tbl and the point tests against them.
#pragma once

#include <cstdint>

// Reads Colision.tbl from the current directory; a failure is a run-time error.
void LoadHitTables();

// The lowest boulder slot whose shape contains the pixel (x, y), or 0.
int16_t BoulderHitTest(int16_t x, int16_t y);

// True when the saucer is in play and its shape contains the pixel (x, y).
bool SaucerHitTest(int16_t x, int16_t y);
