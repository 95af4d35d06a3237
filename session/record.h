// The window records every session in memory, as a zader-sim script: the keyboard's
// bytes as `down` and `up` at the exact frame end or wait poll (`frames`, `polls`)
// where the game took them in, the time of day the random generator was seeded from,
// the CRC-32 of Colision.tbl, the program's version, zaderdata as it was at start-up,
// a note for each game as it ends ("# game ..."), and at the end the window's own dump
// of the whole record ("# final ..."). zader-sim (or zader --replay) plays it back to
// the same state, frame for frame. Each game that ranks among the ten best is kept in
// best/ (session/best.h) as it ends; zader --record FILE writes the whole session to
// FILE at the end as well.
//
// zader --replay FILE plays such a script in the window: the keys come from the
// file; of the keyboard only Escape held for a second (or closing the window) ends
// it. Its JSON lines go to standard output, as zader-sim's do. With a game to show,
// everything before that game's start runs at full speed. A record may come from
// anyone: it must be a regular file, and may hold only what the recorder writes (the
// "#!" line, comments, frames, polls, down, up and quit); anything else is refused
// before the program starts.
//
// Both install themselves as the machine's driver (machine/driver.h), so the backend
// needs to know nothing of them.
#pragma once

#include <cstdint>
#include <string>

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

// A record to `path` only, no game kept (the tests' recording).
inline bool StartRecording(const std::string& path, std::string& error) {
    return StartRecording(path, false, error);
}

// zader-sim's recording, after StartRecording: the session driven by `inner` (its script
// runner), seeded from `timeOfDay`, recorded as the window would. Returns the driver to
// install.
MachineDriver* RecordAround(MachineDriver* inner, uint32_t timeOfDay);

// Replays the record at `path`, showing its game `game` (from 1; 0 for the whole
// session): what comes before that game's start runs at full speed. False with a
// message naming the file or its line.
bool StartReplay(const std::string& path, int game, std::string& error);

// The same for a record's text already in memory (dropped onto the page), named `name`.
bool StartReplayOf(const std::string& name, const std::string& text, int game, std::string& error);

// The whole session.
inline bool StartReplay(const std::string& path, std::string& error) {
    return StartReplay(path, 0, error);
}

// The program has ended with `code` (or the replay with status `code`): the record is
// written, with the final dump; a replay prints its end line.
void EndSession(int code, bool replayStopped);

// zader-sim's end of a recording: `programEnded` when the program ended by itself,
// false when the script ended it where it stood.
void EndRecording(bool programEnded);
