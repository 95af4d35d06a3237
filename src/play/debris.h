// Debris: the ring of 64 single-pixel particles thrown by explosions.
#pragma once

#include <cstdint>

void SpawnDebris(int16_t x, int16_t y);
void UpdateDebris();
