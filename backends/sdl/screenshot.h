// F12: the 640 x 480 picture as a PNG, in the screenshots folder of the player's data
// directory ($XDG_DATA_HOME/zader, by default ~/.local/share/zader, as ./play uses;
// %APPDATA%\Zader on Windows), named by date and time; where it went is said on
// standard output.
#pragma once

#include <string>

// F12 belongs to the window, unless one of the seven controls is defined to it.
bool F12IsTheWindows();

// Writes the screenshot; returns its path, or "" when it could not be written.
std::string TakeScreenshot();
