// What the native text files show their tests (the temporary names a save uses, and the
// save with the would-be names given instead of drawn), and the same safe save into a
// folder of the current directory for the kept games.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The temporary file of a save of `name` for the number `draw`: "NAME.XXXXXXXX.tmp",
// eight lower-case letters and digits taken from the draw.
std::string TemporaryName(std::string_view name, uint64_t draw);

// True when `entry` is a name that TemporaryName can give for `name`.
bool IsTemporaryName(std::string_view name, std::string_view entry);

// WriteTextFile, creating its temporary file under the names `nameFor` gives for the
// attempts 0, 1, ... (up to 100) until one is free, in the directory of the file the
// save replaces.
void WriteTextFileTrying(std::string_view name, std::string_view contents,
                         const std::function<std::string(int attempt)>& nameFor);

// Saves `contents` as FOLDER/NAME the way WriteTextFile saves into the current directory,
// making the folder when it is missing. A failure is no run-time error: false with the
// reason in `error`, and the program goes on.
bool SaveFileIn(std::string_view folder, std::string_view name, std::string_view contents,
                std::string& error);

// Removes FOLDER/NAME when it is a regular file (a link of that name stays).
bool RemoveFileIn(std::string_view folder, std::string_view name);
