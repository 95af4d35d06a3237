// The entry of the browser build: the game on the browser backend (its files through
// web_textfile.cpp). When the program ends, the page shows what it wrote.

#include <cstdio>

#include "backends/web/web.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "shell/zader.h"

int main() {
    ResetMachine();
    int code = 0;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        // A run-time error or a failed start: put everything back.
        ResetMachine();
        BackendShutdown();
        code = exit.code;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    zader_page_ended(code);
    return code;
}
