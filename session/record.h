// The window records every session as a zader-sim script, written as it goes: the keyboard's
// bytes as `down` and `up` at the exact frame end or wait poll (`frames`, `polls`)
// where the game took them in, the time of day the random generator was seeded from,
// the CRC-32 of Colision.tbl, the program's version, zaderdata as it was at start-up,
// a note for each game as it ends ("# game ..."), and at the end the window's own dump
// of the whole record ("# final ..."). zader-sim (or zader --replay) plays it back to
// the same state, frame for frame. The window's session goes to a journal in best/
// (session/best.h), flushed at each game's end; each game that ranks among the ten best
// is kept from it as it ends, the journal up to there and the dump of that moment.
// zader --record FILE writes the whole session to FILE at the end as well. zader
// --replay plays such a record back (session/replay.h). The page, without a disk, writes
// its journal into the browser's storage through a stream of its own.
//
// The recorder installs itself as the machine's driver (machine/driver.h), so the backend
// needs to know nothing of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class MachineDriver;
struct GameResult;

// What keeps a game that has just ended, given the record up to its end: best/ on a disk
// (session/best.h's KeepIfBest), the browser's storage in the page. False with the
// reason when it could not be kept.
using GameKeeper = bool (*)(const std::string& text, const GameResult& game, std::string& error);
void SetGameKeeper(GameKeeper keep);

// Before the program starts: the session is recorded from now on, written to `path` at
// the end unless it is empty, each game offered to the keeper (SetGameKeeper) as it ends
// when `keepBest`. False with a message naming the file.
bool StartRecording(const std::string& path, bool keepBest, std::string& error);

// What the recorder calls of best/ for the window's session (session/best.h's
// StartRecordingInBest gives them), so that a program that keeps its games elsewhere (the
// page) links none of best/'s file handling: the ranking of a score, the keep of a
// record's text, and the journal's removal at the session's end. A journal that is no
// file to map (the page's, in the browser's storage) is kept by `keepJournal` instead:
// the journal as it stands, flushed, then `final`, the line of the dump at the game's end.
struct BestCalls {
    bool (*ranks)(const std::string& score);
    bool (*keepText)(std::string_view text, const GameResult& game, std::string& error);
    void (*removeJournal)(const std::string& name);
    bool (*keepJournal)(std::string_view final, const GameResult& game, std::string& error);
};

// After StartRecording: the session goes to `journal`, named `name`, that the recorder owns
// from now on (a file of best/, or the page's stream into the browser's storage; when it
// is null, StartRecording's temporary file for `path`, or memory), and its games that rank
// are kept through `calls`.
void RecordIntoBest(std::FILE* journal, const std::string& name, const BestCalls& calls);

// A record to `path` only, no game kept (the tests' recording).
inline bool StartRecording(const std::string& path, std::string& error) {
    return StartRecording(path, false, error);
}

// The most frames plus polls a session's record holds: kDefaultMaxFrames (session/
// script.h), the bound every reader enforces, or a smaller one for a test. A session
// that reaches it is recorded no further, and says so on standard error.
void SetRecordBound(uint64_t most);

// zader-sim's recording, after StartRecording: the session driven by `inner` (its script
// runner), seeded from `timeOfDay`, recorded as the window would. Returns the driver to
// install.
MachineDriver* RecordAround(MachineDriver* inner, uint32_t timeOfDay);

// The program has ended with `code` (or the replay with status `code`): the record is
// written, with the final dump; a replay prints its end line.
void EndSession(int code, bool replayStopped);

// zader-sim's end of a recording: `programEnded` when the program ended by itself,
// false when the script ended it where it stood.
void EndRecording(bool programEnded);
