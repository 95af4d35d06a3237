// Reading records and proving them.
//
// Sections: reading | replaying | verdict

#include "session/verify.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "machine/textfile_errors.h"
#include "session/dump.h"
#include "session/script_files.h"
#include "zader_version.h"

// Turns a record's text into commands, options and notes, and judges what its replay gave.
// LoadRecord or ParseRecord fills a LoadedRecord, PrepareReplay then sets the text file overlay
// and checks the data files, and VerifyRunner watches for finished games while the commands run.
// Verdict holds those games and the final dump against the record's notes and writes one JSON
// line.
std::string ProgramVersion() {
    return std::string("zader-") + kZaderVersion;
}

// ---------------------------------------------------------------- reading

bool ParseRecord(const std::string& name, std::string text, LoadedRecord& record,
                 std::string& error, uint64_t maxFrames) {
    // A record may come from anyone: it may hold only what the recorder writes.
    if (!ParseScriptText(std::move(text), ScriptKind::Record, record.script, record.options, error,
                         maxFrames)) {
        error = name + ": " + error;
        return false;
    }
    if (!ReadRecordNotes(record.script.Text(), record.notes, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

bool LoadRecord(const std::string& path, LoadedRecord& record, std::string& error,
                uint64_t maxFrames) {
    std::string text;
    if (!ReadScriptFile(path, text, error)) {
        return false;
    }
    return ParseRecord(path, std::move(text), record, error, maxFrames);
}

// ---------------------------------------------------------------- replaying

VerifyRunner::VerifyRunner(Script script) : ScriptRunner(std::move(script), false, "zader-sim") {
    SetQuiet();
}

// The game's end is seen before the script goes on, as the recorder saw it.
void VerifyRunner::OnWait(WaitReason reason) {
    watch_.Observe();
    ScriptRunner::OnWait(reason);
}

void VerifyRunner::OnFrameEnd() {
    watch_.Observe();
    ScriptRunner::OnFrameEnd();
}

// ---------------------------------------------------------------- verdict

bool CarriesItsRules(const std::string& name, const LoadedRecord& record, std::string& error) {
    const std::vector<DataCheck>& checks = record.options.checks;
    const bool tablesChecked = std::any_of(
        checks.begin(), checks.end(), [](const DataCheck& c) { return c.file == "Colision.tbl"; });
    if (!record.notes.settingsGiven) {
        error = name +
                ": no '# zaderdata-hex' lines: a proof carries the settings its session "
                "started with";
    } else if (!tablesChecked) {
        error = name +
                ": its first line has no --check-crc32 Colision.tbl=XXXXXXXX: a proof carries "
                "the CRC-32 of the tables it was played on";
    } else if (record.options.madeBy.empty()) {
        error = name + ": its first line has no --made-by: a proof says what made it";
    } else {
        return true;
    }
    error = PrintableBytes(error);
    return false;
}

ReplayError ErrorOfReplay(const RunEnd& end, const std::string& report) {
    if (end.byScript || end.code == 0) {
        return ReplayError{};
    }
    // Every stop of the program but the graphics error goes through a run-time error.
    return ReplayError{end.code, report.empty() ? "Graphics error" : report};
}

namespace {

bool SameGame(const GameResult& claim, const GameResult& replay) {
    return claim.score == replay.score && claim.level == replay.level && claim.end == replay.end &&
           claim.frames == replay.frames;
}

// "timeOfDay", "crc32" and the two versions: what the games were played on and with.
std::string Provenance(const LoadedRecord& record) {
    std::string text =
        ",\"timeOfDay\":" + std::to_string(StartingTimeOfDay(record.options)) + ",\"crc32\":{";
    std::vector<std::string> named;
    for (const DataCheck& check : record.options.checks) {
        if (std::find(named.begin(), named.end(), check.file) != named.end()) {
            continue;  // a file checked twice is named once (both held, or no verdict)
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", check.crc);
        text += (named.empty() ? "" : ",") + JsonString(check.file) + ":\"" + hex + "\"";
        named.push_back(check.file);
    }
    return text + "}" + Versions(record);
}

}  // namespace

std::string Versions(const LoadedRecord& record) {
    return ",\"madeBy\":" + JsonString(record.options.madeBy) +
           ",\"replayedBy\":" + JsonString(ProgramVersion());
}

bool Verdict(const LoadedRecord& record, const std::vector<GameResult>& games,
             const std::string& finalDump, int status, const ReplayError& error,
             std::string& line) {
    const std::string versions = Versions(record);
    const auto fail = [&](const std::string& claim, const std::string& replay) {
        line = "{\"verified\":false,\"claim\":" + JsonString(claim) + ",\"replay\":" + replay +
               versions + "}";
        return false;
    };
    if (error.number != 0) {
        line = "{\"verified\":false,\"error\":{\"number\":" + std::to_string(error.number) +
               ",\"text\":" + JsonString(error.text) + "}" + versions + "}";
        return false;
    }
    const std::vector<GameResult>& claims = record.notes.games;
    for (size_t i = 0; i < claims.size(); ++i) {
        GameResult claim = claims[i];
        claim.at.clear();
        if (i >= games.size()) {
            return fail(GameLine(claims[i]), "null");
        }
        if (!SameGame(claim, games[i])) {
            return fail(GameLine(claims[i]), GameJson(games[i]));
        }
    }
    if (status == 65) {
        return fail("the record runs to its end", "\"stuck\"");
    }
    if (!record.notes.finalDump.empty()) {
        const std::string difference = DumpDifference(record.notes.finalDump, finalDump);
        if (!difference.empty()) {
            return fail("# final", JsonString(difference));
        }
    }
    line = "{\"verified\":true,\"games\":[";
    for (size_t i = 0; i < games.size(); ++i) {
        line += (i > 0 ? "," : "") + GameJson(games[i], true);
    }
    line += "]" + Provenance(record) + "}";
    return true;
}
