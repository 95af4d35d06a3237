// What the machine takes from the operating system it runs on, one call for each thing
// that differs between POSIX and Windows: host_posix.cpp and host_windows.cpp hold the
// two bodies, and the build compiles the one of its system.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

// Sleeps until the steady clock reaches `wake` (at once when it has), without spinning:
// the frame wait of a window sleeps through most of every frame.
void SleepUntil(std::chrono::steady_clock::time_point wake);

// The local time of day of `seconds` since the epoch.
std::tm LocalTime(std::time_t seconds);
// The same in universal time.
std::tm UtcTime(std::time_t seconds);

// What `name` is, without following it where it is a symbolic link (on Windows, where
// the game's files have no links, the file itself); false with errno set when there is
// nothing to ask about.
bool LinkStatus(const char* name, struct stat& status);

// The number the system gives this process (getpid, GetCurrentProcessId).
uint64_t ProcessNumber();

// Standard input and output pass bytes unchanged: a script's output is the same file on
// every system.
void UseBinaryStandardStreams();

// Makes the current directory the player's own, holding the data files, as the
// installed launcher does on Linux; where a launcher does it (POSIX) this does nothing.
// On Windows, when Colision.tbl is beside the program and the current directory is the
// program's folder (a double click) or holds no Colision.tbl, it keeps the player's
// files in %APPDATA%\Zader: Colision.tbl copied there each time, zaderdata the first
// time only, and runs there. A directory of its own with the data files is used as it
// is. When nothing fits it stays where it is, and the game says which file it lacks.
void EnterPlayerDirectory();

// Where F12's screenshots go: on POSIX the screenshots folder of $XDG_DATA_HOME/zader
// (by default ~/.local/share/zader), where ./play keeps the player's files; on Windows
// `screenshots` in the player's directory, the current one since EnterPlayerDirectory.
std::string ScreenshotFolder();

// Gives the program the console of the one that started it (cmd.exe's), where its
// standard output or error leads nowhere: a program of the window has no console of
// its own on Windows. Output that is redirected, or that Wine passes on, stays as it
// is. Elsewhere it does nothing.
void UseParentConsole();

// Shows `text`, a whole answer (--help, --version, --best): on standard output, or, on
// Windows where it leads nowhere even after UseParentConsole (started from the
// desktop), in a message box, unless ZADER_MESSAGE_BOX=0 (the tests' setting).
void ShowAnswer(const std::string& text);
