// Bullets: firing, flight, hits, points and extra ships.
#pragma once

#include <cstdint>

void UpdateBullets();
