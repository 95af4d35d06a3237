// Not built yet: placeholder bodies so the program links.

#include "play/debris.h"

void SpawnDebris(int16_t, int16_t) {}

void UpdateDebris() {}

