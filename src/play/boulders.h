// The boulder field: waves, drifting and wrap, the pause between waves, splits.
#pragma once

#include <cstdint>

void StartWave();
void UpdateBoulders();
void SplitBoulder(int16_t slot);
