// The help screen, where the ships per game and the controls are changed.
#pragma once

#include <cstdint>
#include <string_view>

void HelpScreen();
void RedefineKeys();
uint8_t AskForKey(std::string_view prompt);
