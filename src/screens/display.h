// The top row: high score, score and reserve ships, one position per frame.
#pragma once

#include <cstdint>

void UpdateDisplay();
