// zader-sim: the game on the headless backend, driven by a script of commands that
// run while the program waits, printing JSON lines on standard output.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "session/runner.h"
#include "session/script.h"
#include "shell/zader.h"
#include "zader_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zader-sim [--seed N] [--time-of-day T] [--dump-at-exit]\n"
    "                 [--check-crc32 FILE=XXXXXXXX ...] [SCRIPT]\n"
    "Runs Zader on a headless machine: virtual clock, scripted keys, recorded speaker.\n"
    "Commands come from SCRIPT, or from standard input without it; output is JSON lines.\n"
    "  frames N | ms N | idle          let the program run\n"
    "  polls N                         let it run through N wait polls (a timed wait\n"
    "                                  counts once) and go on at the start of the last\n"
    "  down CODE | up CODE             press or release a key (set-1 scan code)\n"
    "  set NAME[I] VALUE               write a field of the game state\n"
    "  dump [NAME ...]                 print fields (all without names)\n"
    "  pixel X Y | png FILE | raw FILE the screen\n"
    "  quit                            end the run\n"
    "Options:\n"
    "  --seed N                 seed the random generator from a time of day made from N\n"
    "  --time-of-day T          seed it from the time of day T (hundredths of a second\n"
    "                           since midnight), whatever --seed says\n"
    "  --dump-at-exit           print a whole dump just before the run's last line\n"
    "  --check-crc32 FILE=XXXXXXXX\n"
    "                           refuse to run unless FILE here has that CRC-32\n"
    "A script whose first line is \"#! zader-sim OPTIONS\" (as zader --record writes)\n"
    "brings its own options; those of the command line come after them.\n";

int Refuse(const std::string& reason, bool withUsage) {
    std::fprintf(stderr, "zader-sim: %s\n%s", reason.c_str(), withUsage ? kUsage : "");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zader-sim %s\n", kZaderVersion);
            return 0;
        }
        words.push_back(arg);
    }
    // The command line is read twice: for the script's name first, then after the
    // script's own "#!" options, so that those of the command line win.
    RunOptions commandLine;
    std::vector<std::string> rest;
    std::string error;
    if (!ParseRunOptions(words, commandLine, rest, error)) {
        return Refuse(error, true);
    }
    if (rest.size() > 1) {
        return Refuse("only one script", true);
    }
    RunOptions options;
    std::vector<Command> commands;
    bool parsed = false;
    if (!rest.empty()) {
        std::ifstream file(rest[0]);
        if (!file) {
            return Refuse("cannot read " + rest[0], false);
        }
        parsed = ParseScript(file, commands, options, error);
    } else {
        parsed = ParseScript(std::cin, commands, options, error);
    }
    if (!parsed) {
        return Refuse(error, false);
    }
    rest.clear();
    ParseRunOptions(words, options, rest, error);
    if (!CheckDataFiles(options, error)) {
        return Refuse(error, false);
    }

    ScriptRunner runner(std::move(commands), options.dumpAtExit, "zader-sim");
    ResetMachine();
    ResetHeadless(&runner, StartingTimeOfDay(options));
    int code = 0;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (const ScriptEnd& end) {
        return end.status;
    }
    runner.ProgramEnded(code);
    return code;
}
