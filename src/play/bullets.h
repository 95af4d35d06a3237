// Bullets: firing, flight, hits, points and extra ships.
#pragma once

#include <cstdint>

void UpdateBullets();

// Adds `points` to score digit `digit` (6 the tens, 5 the hundreds) and carries it up;
// every carry that reaches the ten-thousands digit or beyond earns one reserve ship.
void AddPoints(int digit, int points);
