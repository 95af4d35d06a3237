// The entry of zader: the game on the SDL backend, with the window's options.

#include "shell/zader.h"

#include <cstdio>
#include <string>
#include <vector>

#include "backends/sdl/window_fit.h"
#include "machine/backend.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "session/best.h"
#include "session/record.h"
#include "session/replay.h"
#include "session/runner.h"
#include "session/script.h"
#include "zader_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zader [--integer-scale] [--record FILE | --replay FILE [--game K] |\n"
    "              --replay-best N]\n"
    "       zader --best\n"
    "Plays Zader in a window, in the player's directory: the current one (as the\n"
    "installed launcher sets it), on Windows %APPDATA%\\Zader unless the current one\n"
    "holds the data files. It reads Colision.tbl and zaderdata there and saves\n"
    "zaderdata there; the ten best games go into best/, a relative FILE is taken\n"
    "from there.\n"
    "  --integer-scale   show the picture at the largest whole multiple that fits\n"
    "  --record FILE     write the session to FILE as a zader-sim script\n"
    "  --replay FILE     play such a script back (Escape held for a second ends it)\n"
    "  --game K          with --replay: run at full speed up to the record's game K,\n"
    "                    then show it\n"
    "  --replay-best N   show the N-th best game kept in best/\n"
    "  --best            print the ten best games kept (no window)\n";

// Reports on stderr, so stdout stays free for the output asked for, and returns 64 for the caller
// to hand on as the exit code. The usage text follows only when the command line itself is wrong,
// not when a game or file cannot be had.
int Refuse(const std::string& reason, bool withUsage) {
    std::fprintf(stderr, "zader: %s\n%s", reason.c_str(), withUsage ? kUsage : "");
    return 64;
}

// zader --best: the table of the kept games, and a word on the files that are not.
int PrintBest() {
    const std::string trouble = BestFolderTrouble();
    if (!trouble.empty()) {
        std::fprintf(stderr, "zader: %s: no game can be kept there\n", trouble.c_str());
        return 1;
    }
    std::vector<std::string> skipped;
    EnterPlayerDirectory();  // the kept games are the player's, wherever it starts
    const std::vector<KeptGame> kept = ListBest(&skipped);
    ShowAnswer(BestTable(kept));
    for (const std::string& reason : skipped) {
        std::fprintf(stderr, "zader: left out %s\n", reason.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string record;
    std::string replay;
    long long game = 0;
    long long best = 0;
    UseParentConsole();  // on Windows, cmd.exe's console for what it prints
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            ShowAnswer(kUsage);
            return 0;
        }
        if (arg == "--version") {
            ShowAnswer(std::string("zader ") + kZaderVersion + "\n");
            return 0;
        }
        if (arg == "--best") {
            return argc == 2 ? PrintBest() : Refuse("--best goes alone", true);
        }
        if (arg == "--integer-scale") {
            SetIntegerScale(true);
        } else if ((arg == "--record" || arg == "--replay") && i + 1 < argc) {
            (arg == "--record" ? record : replay) = argv[++i];
        } else if (arg == "--game" || arg == "--replay-best") {
            if (i + 1 >= argc ||
                !ParseWhole(argv[++i], 1, 1000000, arg == "--game" ? game : best)) {
                return Refuse(arg + " takes a whole number from 1", true);
            }
        } else {
            return Refuse("unknown option " + arg, true);
        }
    }
    if (!record.empty() && (!replay.empty() || best > 0)) {
        return Refuse("--record and a replay do not go together", true);
    }
    if (best > 0 && (!replay.empty() || game > 0)) {
        return Refuse("--replay-best goes without --replay and --game", true);
    }
    if (game > 0 && replay.empty()) {
        return Refuse("--game goes with --replay", true);
    }
    EnterPlayerDirectory();  // on Windows, what the launcher does on Linux
    if (best > 0) {
        const std::string trouble = BestFolderTrouble();
        if (!trouble.empty()) {
            return Refuse(trouble + ": no game is kept there", false);
        }
        const std::vector<KeptGame> kept = ListBest();
        if (static_cast<size_t>(best) > kept.size()) {
            return Refuse(std::to_string(kept.size()) + " game(s) kept in " + kBestFolder +
                              "/: there is no game " + std::to_string(best),
                          false);
        }
        replay = std::string(kBestFolder) + "/" + kept[static_cast<size_t>(best) - 1].file;
        game = kept[static_cast<size_t>(best) - 1].game.number;
    }
    ResetMachine();
    std::string error;
    // A session is always recorded, so that its best games can be kept; a replay never.
    if ((!replay.empty() && !StartReplay(replay, static_cast<int>(game), error)) ||
        (replay.empty() && !StartRecordingInBest(record, error))) {
        return Refuse(error, false);
    }
    const RunEnd end = RunProgram();
    EndSession(end.code, end.byScript);
    BackendShutdown();  // the backend lets go of what it still holds
    return end.code;
}
