// The settings file zaderdata: controls, ships per game, colour mode.
#pragma once

#include <cstdint>

// Reads zaderdata; a missing or malformed file stops the program (error 2, 106, ...).
void LoadSettings();
// Writes zaderdata from the fields, replacing the old file whole or not at all.
void SaveSettings();
