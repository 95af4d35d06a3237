// The game's text files, Colision.tbl and zaderdata, by name: read whole at start-up,
// and zaderdata written whole from the help screen. The native backends keep them in
// the current directory; another backend may keep zaderdata elsewhere behind the same
// calls. A failed operation stops the program at once with the run-time error of the
// failure (RunError), worded "cannot open NAME: file not found".
#pragma once

#include <string>
#include <string_view>

// The run-time error numbers of the file operations, as the game's runtime gave them.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorTooManyFiles = 4;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorDiskRead = 100;
constexpr int kErrorDiskWrite = 101;
constexpr int kErrorInvalidNumber = 106;

// The whole of the text file `name` (at most its first 16 MiB). Stops the program with
// "cannot open NAME: ..." (2, 3, 4, 5 or 100) or "cannot read NAME: ..." (100) when it
// cannot be opened or read; a directory of that name is access denied.
std::string ReadTextFile(std::string_view name);

// Replaces the text file `name` by `contents` whole or not at all: after a failure, or
// a power cut at any moment, the file holds either its old contents or all of the new.
// A failure stops the program with "cannot write NAME: ...; NAME is unchanged" (2, 3,
// 4, 5 or 101).
void WriteTextFile(std::string_view name, std::string_view contents);

// A value on line `line` of the file `name` that is not a whole number (`problem` says
// how): stops the program with error 106, "cannot read NAME, line N: 'WORD' PROBLEM",
// the word cut to its first 32 bytes and every byte outside printable ASCII shown as
// \xNN.
[[noreturn]] void InvalidNumber(std::string_view name, int line, std::string_view word,
                                std::string_view problem);
