// Entering the graphics mode of the drawing surface.

#include "graphics/graph.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/runtime.h"
#include "platform/vga.h"

void InitGraphics() {
    std::string message;
    if (GraphStart(message) == 0) {
        return;
    }
    std::printf("Graphics error: %s\n", message.c_str());
    std::printf("Program aborted...\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);  // the Enter key
    throw ProgramExit{1};
}
