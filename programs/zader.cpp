// The entry of zader: the game on the SDL backend, with the window's options.

#include "shell/zader.h"

#include <cstdio>
#include <string>

#include "backends/sdl/window_fit.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "session/record.h"
#include "session/runner.h"
#include "zader_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zader [--integer-scale] [--record FILE | --replay FILE]\n"
    "Plays Zader in a window. It reads Colision.tbl and zaderdata from the current\n"
    "directory and writes zaderdata there.\n"
    "  --integer-scale  show the picture at the largest whole multiple that fits\n"
    "  --record FILE    write the session to FILE as a zader-sim script\n"
    "  --replay FILE    play such a script back (Escape held for a second ends it)\n";

int Refuse(const std::string& reason, bool withUsage) {
    std::fprintf(stderr, "zader: %s\n%s", reason.c_str(), withUsage ? kUsage : "");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::string record;
    std::string replay;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zader %s\n", kZaderVersion);
            return 0;
        }
        if (arg == "--integer-scale") {
            SetIntegerScale(true);
        } else if ((arg == "--record" || arg == "--replay") && i + 1 < argc) {
            (arg == "--record" ? record : replay) = argv[++i];
        } else {
            return Refuse("unknown option " + arg, true);
        }
    }
    if (!record.empty() && !replay.empty()) {
        return Refuse("--record and --replay do not go together", true);
    }
    ResetMachine();
    std::string error;
    if ((!replay.empty() && !StartReplay(replay, error)) ||
        (!record.empty() && !StartRecording(record, error))) {
        return Refuse(error, false);
    }
    int code = 0;
    bool replayStopped = false;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        // Closing the window, a run-time error or a failed start: the game has put the
        // machine back on its way out.
        code = exit.code;
    } catch (const ScriptEnd& end) {
        code = end.status;
        replayStopped = true;
    }
    EndSession(code, replayStopped);
    BackendShutdown();  // the backend lets go of what it still holds
    return code;
}
