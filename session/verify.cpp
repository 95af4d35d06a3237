// Reading records and proving them.
//
// Sections: reading | replaying | verdict

#include "session/verify.h"

#include <utility>

#include "session/script_files.h"
#include "zader_version.h"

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

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

bool SameGame(const GameResult& claim, const GameResult& replay) {
    return claim.score == replay.score && claim.level == replay.level && claim.end == replay.end &&
           claim.frames == replay.frames;
}

}  // namespace

bool Verdict(const LoadedRecord& record, const std::vector<GameResult>& games,
             const std::string& finalDump, int status, std::string& line) {
    std::string versions;
    const std::string& madeBy = record.options.madeBy;
    if (!madeBy.empty() && madeBy != ProgramVersion()) {
        versions = ",\"madeBy\":" + Quoted(madeBy) + ",\"replayedBy\":" + Quoted(ProgramVersion());
    }
    const auto fail = [&](const std::string& claim, const std::string& replay) {
        line = "{\"verified\":false,\"claim\":" + Quoted(claim) + ",\"replay\":" + replay +
               versions + "}";
        return false;
    };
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
            return fail("# final", Quoted(difference));
        }
    }
    line = "{\"verified\":true,\"games\":[";
    for (size_t i = 0; i < games.size(); ++i) {
        line += (i > 0 ? "," : "") + GameJson(games[i]);
    }
    line += "]" + versions + "}";
    return true;
}
