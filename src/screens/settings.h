// The settings file zaderdata: controls, ships per game, colour mode.
#pragma once

#include <cstdint>

void LoadSettings();
void SaveSettings();
