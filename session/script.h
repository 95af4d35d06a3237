// Scripts of zader-sim and the records of zader --record: the commands, the run
// options (on the command line, or on a script's "#! zader-sim" first line), and
// the check that the data files are those a record was made with. Shared by
// zader-sim and by the window's --replay.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

struct FieldInfo;

enum class Op { Frames, Ms, Polls, Idle, Down, Up, Set, Dump, Pixel, Png, Raw, Quit };

struct Command {
    Op op;
    int line;
    std::string text;
    long long number = 0;
    int x = 0, y = 0;
    const FieldInfo* field = nullptr;
    int element = 0;
    std::vector<uint8_t> value;
    std::vector<std::string> names;
    std::string path;
};

// A data file as it has to be for a replay: its CRC-32 (that of zlib and PNG).
struct DataCheck {
    std::string file;
    uint32_t crc;
};

struct RunOptions {
    long long seed = 1;
    bool timeOfDayGiven = false;
    uint32_t timeOfDay = 0;  // hundredths of a second since midnight, as the clock gives it
    bool dumpAtExit = false;
    std::vector<DataCheck> checks;
    std::string madeBy;  // the program and version that made a record: zader-1.0.0
};

// The virtual time of day that --seed N stands for.
uint32_t TimeOfDayOfSeed(long long seed);

// The time of day the run seeds its random generator from.
uint32_t StartingTimeOfDay(const RunOptions& options);

// Reads the run options among `words` into `options`; words that are not options
// go to `rest` in order. False with the reason in `error` for a malformed option.
bool ParseRunOptions(const std::vector<std::string>& words, RunOptions& options,
                     std::vector<std::string>& rest, std::string& error);

// The first line of a record, "#! zader-sim" and the options that replay it.
std::string HashBangLine(const RunOptions& options);

// Reads a whole script before anything runs. A first line "#! zader-sim OPTIONS"
// adds its options to `options`. False after the first bad line, with "line N:
// TEXT: reason" in `error`.
bool ParseScript(std::istream& in, std::vector<Command>& commands, RunOptions& options,
                 std::string& error);

// The CRC-32 of `bytes`.
uint32_t Crc32(std::string_view bytes);

// The CRC-32 of a file's bytes; false when it cannot be read.
bool FileCrc32(const std::string& path, uint32_t& crc);

// Checks the data files named by the options in the current directory (or the copy a
// replay holds in memory, textfile_overlay.h); false with
// a message naming the first file that differs or is missing.
bool CheckDataFiles(const RunOptions& options, std::string& error);

// A whole number of at most 18 characters within [low, high].
bool ParseWhole(const std::string& text, long long low, long long high, long long& out);
