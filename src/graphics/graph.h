// Entering the graphics mode, with the report and exit when it cannot be had.
#pragma once

#include <cstdint>

// Enters the 640 x 480 16-colour mode; on failure prints "Graphics error: ..." and
// "Program aborted...", waits for a line on standard input and ends with exit code 1.
void InitGraphics();
