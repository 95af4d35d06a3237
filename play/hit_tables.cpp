// Not built yet: placeholder bodies so the program links.

#include "play/hit_tables.h"

void LoadHitTables() {}

int16_t BoulderHitTest(int16_t, int16_t) { return 0; }

bool SaucerHitTest(int16_t, int16_t) { return false; }

