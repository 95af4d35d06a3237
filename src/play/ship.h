// Ship flight: spawning, hyperspace, thrust, drag, turning, wrap, drawing.
#pragma once

#include <cstdint>

void UpdateShip();
