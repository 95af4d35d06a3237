// Sound effects: the S toggle and one tone per frame for the current effect.
#pragma once

#include <cstdint>

void UpdateSound();
