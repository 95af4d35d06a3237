// The title screen shown once at start-up.
#pragma once

#include <cstdint>

void ShowTitle();
