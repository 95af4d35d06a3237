// Entering the graphics mode of the drawing surface.

#include "graphics/graph.h"

#include <cstdio>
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
    // The Enter key (read with the C library: the streams would bring all the library's
    // locales into the page).
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
    throw ProgramExit{1};
}
