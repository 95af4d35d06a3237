// The entry of zader: the game on the SDL backend.

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "shell/zader.h"

int main() {
    ResetMachine();
    try {
        return ZaderMain();
    } catch (const ProgramExit& exit) {
        // Closing the window, a run-time error or a failed start: the game has put the
        // machine back on its way out; the backend lets go of what it still holds.
        BackendShutdown();
        return exit.code;
    }
}
