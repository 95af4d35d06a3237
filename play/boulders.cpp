// Not built yet: placeholder bodies so the program links.

#include "play/boulders.h"

void StartWave() {}

void UpdateBoulders() {}

void SplitBoulder(int16_t) {}

