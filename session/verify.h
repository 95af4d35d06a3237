// Records read from strangers and their proof: a record is read whole and refused with
// the line and the reason before anything runs; a replay of it is held against every
// game it claims and against its final dump (zader-sim --verify).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/games.h"
#include "session/runner.h"
#include "session/script.h"

struct LoadedRecord {
    Script script;
    RunOptions options;
    RecordNotes notes;
};

// The name and version of this program as records state it: zader-1.0.0.
std::string ProgramVersion();

// Reads the record at `path`: its commands (only those a record holds), its options and
// its notes. False with "PATH: line N: TEXT: reason" or "cannot read PATH"; a record
// that asks for more than `maxFrames` frames is refused on the line that passes them.
bool LoadRecord(const std::string& path, LoadedRecord& record, std::string& error,
                uint64_t maxFrames = kDefaultMaxFrames);
// The same for a record's text already in memory, named `name` in messages.
bool ParseRecord(const std::string& name, std::string text, LoadedRecord& record,
                 std::string& error, uint64_t maxFrames = kDefaultMaxFrames);

// The script runner of a verification: prints nothing, and notes each game as it ends.
class VerifyRunner : public ScriptRunner {
public:
    explicit VerifyRunner(Script script);
    void OnWait(WaitReason reason) override;
    void OnFrameEnd() override;
    const std::vector<GameResult>& Games() const { return watch_.Games(); }

private:
    GameWatch watch_;
};

// The verdict on a replay that gave `games` and ended in `finalDump` (after `status`,
// the runner's end status, or -1 when the program ended by itself): the JSON line, and
// true when every claim held.
bool Verdict(const LoadedRecord& record, const std::vector<GameResult>& games,
             const std::string& finalDump, int status, std::string& line);
