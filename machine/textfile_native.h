// What the native text files show their tests (the temporary names a save uses, and the
// save with the would-be names given instead of drawn), the same safe save into a
// folder of the current directory for the kept games, and what the POSIX and the
// Windows files share (textfile_names.cpp): the draw of a name, the bounded read and
// which files the sweep before a save takes for leftovers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A text file of the game is a few kilobytes; a device or a runaway file under its
// name is read no further than this.
constexpr size_t kMaxTextFileBytes = size_t{1} << 24;

// A number for a fresh temporary name, another at each call. It need not be secret:
// the file is created only where nothing is, so a name someone took first is simply
// passed over.
uint64_t DrawNumber();

// Reads the file `name` whole, up to kMaxTextFileBytes, through `readSome`: it fills up
// to `size` bytes of `buffer` and gives how many, 0 at the end, or minus the run-time
// error number of a failure, which stops the program with "cannot read NAME: ...".
std::string ReadWhole(std::string_view name,
                      const std::function<std::ptrdiff_t(char* buffer, size_t size)>& readSome);

// An entry of the folder of a save, as the sweep before the save sees it.
struct FolderEntry {
    std::string_view name;
    bool plainFileOfOurs = false;  // a regular file of the player's: no folder, no link
    int64_t ageSeconds = 0;        // since it was last written
};

// A save cut short (a crash, a power cut) leaves its temporary file behind. The next
// save of `name` removes an entry that has one of its temporary names, is a plain file
// of the player's and was last written more than a minute ago; a younger one may be
// another copy of the game saving now, and anything else is not ours to touch.
bool IsLeftover(std::string_view name, const FolderEntry& entry);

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
