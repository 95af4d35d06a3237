// zader --replay FILE plays a record in the window: the keys come from the file; of the
// keyboard only Escape held for a second (or closing the window) ends it. Its JSON lines
// go to standard output, as zader-sim's do. With a game to show, everything before that
// game's start runs at full speed. A record may come from anyone: it must be a regular
// file, and may hold only what the recorder writes (the "#!" line, comments, frames,
// polls, down, up and quit); anything else is refused before the program starts.
//
// The replay installs itself as the machine's driver (machine/driver.h), so the backend
// needs to know nothing of it.
#pragma once

#include <cstdint>
#include <string>

#include "session/script.h"

struct LoadedRecord;

// Readies the machine for the record's replay: the data files it names checked (false
// with a message naming the first that differs), and the settings it brought held in
// memory in place of the player's.
bool PrepareReplay(const LoadedRecord& record, std::string& error);

// Replays the record at `path`, showing its game `game` (from 1; 0 for the whole
// session): what comes before that game's start runs at full speed. False with a
// message naming the file or its line; a record that asks for more than `maxFrames`
// frames (kDefaultMaxFrames: seven days) is refused on the line that passes them,
// before anything runs.
bool StartReplay(const std::string& path, int game, std::string& error,
                 uint64_t maxFrames = kDefaultMaxFrames);

// The same for a record's text already in memory (dropped onto the page), named `name`.
bool StartReplayOf(const std::string& name, std::string text, int game, std::string& error,
                   uint64_t maxFrames = kDefaultMaxFrames);

// The whole session.
inline bool StartReplay(const std::string& path, std::string& error) {
    return StartReplay(path, 0, error);
}

// The program has ended with `code`, or the replay was stopped (`replayStopped`): a replay
// still running prints its end line; the machine is left without a driver.
void EndReplay(int code, bool replayStopped);
