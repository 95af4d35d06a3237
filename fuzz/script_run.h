// One bounded run of a script from the program's start on the headless machine, as the
// script fuzz target makes it and the kept corpus's regression test repeats it: read,
// then run for at most 3,000 frames or 11 minutes of the clock (room for the title, a
// wave or two and one stuck wait of 10 minutes).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "session/runner.h"
#include "session/script.h"
#include "shell/zader.h"

namespace fuzz {

constexpr uint64_t kMaxScriptFrames = 3000;
constexpr uint64_t kMaxScriptClock = 660ull * kTimerInputHz;

enum class ScriptEnding {
    Refused,     // the reader refused it (the reason names the line)
    OtherFiles,  // its --check-crc32 names files that are not here as they should be
    Ended,       // the run ended as a run ends: quit, script, stuck, exit, a refused line
    CutOff,      // still running at the bounds
};

// The script runner with the bounds around it.
class BoundedRunner : public ScriptRunner {
public:
    struct CutOff {};
    using ScriptRunner::ScriptRunner;
    void OnTimePassed() override {
        if (HeadlessClock() > kMaxScriptClock) {
            throw CutOff{};
        }
        ScriptRunner::OnTimePassed();
    }
    void OnFrameEnd() override {
        if (HeadlessFrames() > kMaxScriptFrames) {
            throw CutOff{};
        }
        ScriptRunner::OnFrameEnd();
    }
};

// Reads `text` as zader-sim reads a script and runs it in the current directory, which
// holds the data files; `refusal` gets the reader's reason. The machine and the game
// state are left cleared.
inline ScriptEnding RunScript(const std::string& text, std::string& refusal) {
    Script script;
    RunOptions options;
    std::istringstream in(text);
    if (!ParseScript(in, ScriptKind::Script, script, options, refusal)) {
        return ScriptEnding::Refused;
    }
    std::string error;
    if (!CheckDataFiles(options, error)) {
        return ScriptEnding::OtherFiles;
    }
    BoundedRunner runner(std::move(script), options.dumpAtExit, "zader-sim");
    ResetMachine();
    ClearGameState();
    ResetHeadless(&runner, StartingTimeOfDay(options));
    ScriptEnding ending = ScriptEnding::Ended;
    try {
        ZaderMain();
    } catch (const ProgramExit&) {
    } catch (const ScriptEnd&) {
    } catch (const BoundedRunner::CutOff&) {
        ending = ScriptEnding::CutOff;
    }
    ResetMachine();
    ResetHeadless(nullptr, 0);
    ClearGameState();
    return ending;
}

}  // namespace fuzz
