// zader-sim: the game on the headless backend, driven by a script of commands that
// run while the program waits, printing JSON lines on standard output.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/headless.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/textfile_errors.h"
#include "machine/textfile_overlay.h"
#include "platform/runtime.h"
#include "session/dump.h"
#include "session/games.h"
#include "session/record.h"
#include "session/replay.h"
#include "session/runner.h"
#include "session/script.h"
#include "session/script_files.h"
#include "session/verify.h"
#include "shell/zader.h"
#include "zader_version.h"

namespace {

constexpr const char* kUsage =
    "usage: zader-sim [--seed N] [--time-of-day T] [--dump-at-exit]\n"
    "                 [--check-crc32 FILE=XXXXXXXX ...] [--record FILE]\n"
    "                 [--max-frames N] [SCRIPT]\n"
    "       zader-sim --verify RECORD [--max-frames N]\n"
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
    "  --made-by NAME           the program that made a record (zader-1.0.0)\n"
    "  --record FILE            write the session to FILE as the window records it\n"
    "  --verify RECORD          replay a record and check every game it claims and its\n"
    "                           final dump: one JSON line, exit 0 if all hold, else 64\n"
    "  --max-frames N           refuse a script or record that asks for more than N\n"
    "                           frames (frames, polls and ms together; default 46981541,\n"
    "                           seven days)\n"
    "A script whose first line is \"#! zader-sim OPTIONS\" (as zader --record writes)\n"
    "brings its own options; those of the command line come after them. A record\n"
    "(its first line says --made-by) holds only frames, polls, down, up and quit, and\n"
    "replays on the settings it carries, never on the zaderdata here.\n";

int Refuse(const std::string& reason, bool withUsage) {
    const std::string shown = PrintableBytes(reason);
    std::fprintf(stderr, "zader-sim: %s\n%s", shown.c_str(), withUsage ? kUsage : "");
    return 64;
}

// zader-sim --verify RECORD: the record replayed on the headless machine and every claim
// it makes held against what the replay gave.
int Verify(const std::string& path, uint64_t maxFrames) {
    LoadedRecord record;
    std::string error;
    if (!LoadRecord(path, record, error, maxFrames) || !CarriesItsRules(path, record, error) ||
        !PrepareReplay(record, error)) {
        return Refuse(error, false);
    }
    VerifyRunner runner(std::move(record.script));
    ResetMachine();
    ResetHeadless(&runner, StartingTimeOfDay(record.options));
    const RunEnd end = RunProgram();
    const int status = end.byScript ? end.code : -1;
    std::string line;
    const bool verified = Verdict(record, runner.Games(), DumpJson({}), status,
                                  ErrorOfReplay(end, HeadlessRunError()), line);
    PrintLine(line);
    return verified ? 0 : 64;
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStandardStreams();  // the same bytes out on every system
    std::vector<std::string> words;
    std::string recordPath;
    std::string verifyPath;
    bool verify = false;
    uint64_t maxFrames = kDefaultMaxFrames;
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
        if (arg == "--verify" || arg == "--record" || arg == "--max-frames") {
            if (i + 1 >= argc) {
                return Refuse(arg + ": the value is missing", true);
            }
            const std::string value = argv[++i];
            long long number = 0;
            if (arg == "--max-frames") {
                if (!ParseWhole(value, 0, 1000000000000ll, number)) {
                    return Refuse("--max-frames takes a whole number from 0 to 1000000000000",
                                  true);
                }
                maxFrames = static_cast<uint64_t>(number);
            } else if (arg == "--verify") {
                verify = true;
                verifyPath = value;
            } else {
                recordPath = value;
            }
            continue;
        }
        words.push_back(arg);
    }
    if (verify) {
        if (!words.empty() || !recordPath.empty()) {
            return Refuse("--verify takes one record and nothing else but --max-frames", true);
        }
        return Verify(verifyPath, maxFrames);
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
    Script script;
    bool parsed = false;
    const std::string name = rest.empty() ? "standard input" : rest[0];
    if (!rest.empty()) {
        std::string contents;
        if (!ReadScriptFile(rest[0], contents, error)) {
            return Refuse(error, false);
        }
        parsed = ParseScriptText(std::move(contents), ScriptKind::Script, script, options, error,
                                 maxFrames);
    } else {
        parsed = ParseScript(std::cin, ScriptKind::Script, script, options, error, maxFrames);
    }
    if (!parsed) {
        return Refuse(error, false);
    }
    // A record of ours (its "#!" line says --made-by) holds only the recorder's
    // commands, and replays on the settings it brought.
    if (script.Kind() == ScriptKind::Record) {
        RecordNotes notes;
        if (!ReadRecordNotes(script.Text(), notes, error)) {
            return Refuse(name + ": " + error, false);
        }
        if (notes.settingsGiven) {
            OverlayTextFile("zaderdata", notes.settings);
        }
    }
    rest.clear();
    ParseRunOptions(words, options, rest, error);
    if (!CheckDataFiles(options, error)) {
        return Refuse(error, false);
    }

    ScriptRunner runner(std::move(script), options.dumpAtExit, "zader-sim");
    ResetMachine();
    const uint32_t timeOfDay = StartingTimeOfDay(options);
    MachineDriver* driver = &runner;
    if (!recordPath.empty()) {
        if (!StartRecording(recordPath, false, error)) {
            return Refuse(error, false);
        }
        driver = RecordAround(&runner, timeOfDay);
    }
    ResetHeadless(driver, timeOfDay);
    const RunEnd end = RunProgram();
    EndRecording(!end.byScript);
    if (!end.byScript) {
        runner.ProgramEnded(end.code);
    }
    return end.code;
}
