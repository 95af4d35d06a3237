// A run-time error in a message box as well: started from the desktop, the player
// has no terminal to read standard error in. The box is shown only when standard
// error is not a terminal and a display can be opened, and never with
// ZADER_MESSAGE_BOX=0 (the tests' setting). It has the report's text; the program
// ends with the error's code once it is closed.

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/backend.h"

void BackendRunError(const std::string& report) {
    const char* setting = std::getenv("ZADER_MESSAGE_BOX");
    if ((setting != nullptr && std::strcmp(setting, "0") == 0) || isatty(STDERR_FILENO) != 0) {
        return;
    }
    // In front of the game's window when it has one (a failed save), on its own at
    // start-up. Without a display this simply fails.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Zader", report.c_str(), SDL_GetKeyboardFocus());
}
