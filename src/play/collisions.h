// The two tests that destroy the ship: its outline against boulders and saucer, and the
// saucer bullet.
#pragma once

#include <cstdint>

void CheckShipCollision();
void CheckSaucerShot();
