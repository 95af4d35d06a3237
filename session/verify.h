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

// What a proof carries beyond the lines of a record: the settings its session started
// with ("# zaderdata-hex" lines), the CRC-32 of the Colision.tbl it was played on, and
// the program that made it (--made-by). False with the reason, naming `name`.
bool CarriesItsRules(const std::string& name, const LoadedRecord& record, std::string& error);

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

// ,"madeBy":"...","replayedBy":"...": the program that made the record and this one.
std::string Versions(const LoadedRecord& record);

// An error that stopped the replayed program: a run-time error (its number and report)
// or the graphics error (1). Number 0: none.
struct ReplayError {
    int number = 0;
    std::string text;
};

// The error that ended a replay which ended as `end` says, `report` the last run-time
// error report (empty without one).
ReplayError ErrorOfReplay(const RunEnd& end, const std::string& report);

// The verdict on a replay that gave `games` and ended in `finalDump` (after `status`,
// the runner's end status, or -1 when the program ended by itself, with `error` when it
// stopped on one): the JSON line, and true when every claim held.
bool Verdict(const LoadedRecord& record, const std::vector<GameResult>& games,
             const std::string& finalDump, int status, const ReplayError& error, std::string& line);
