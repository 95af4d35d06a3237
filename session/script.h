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

// The most frames plus polls a script or record may ask for unless told otherwise:
// seven days of frames at 77.68 a second (15360 clocks of the timer's 1,193,182 Hz
// input each). zader-sim, its --verify and the window's replays share it, and the
// recorder stops before a session passes it, so every kept record stays within it.
constexpr uint64_t kFrameClocks = 15360;
constexpr uint64_t kDefaultMaxFrames = 7ULL * 86400 * 1193182 / kFrameClocks;
static_assert(kDefaultMaxFrames == 46'981'541);

enum class Op { Frames, Ms, Polls, Idle, Down, Up, Set, Dump, Pixel, Png, Raw, Quit };

// One command, as read from its line when the run comes to it.
struct Command {
    Op op = Op::Quit;
    int line = 0;
    std::string_view text;  // the line, inside the script's text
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

// The virtual time of day that --seed N stands for, for every N from -4294967295 to
// 4294967295.
uint32_t TimeOfDayOfSeed(long long seed);

// The time of day the run seeds its random generator from.
uint32_t StartingTimeOfDay(const RunOptions& options);

// Reads the run options among `words` into `options`; words that are not options
// go to `rest` in order. False with the reason in `error` for a malformed option.
bool ParseRunOptions(const std::vector<std::string>& words, RunOptions& options,
                     std::vector<std::string>& rest, std::string& error);

// The first line of a record, "#! zader-sim" and the options that replay it.
std::string HashBangLine(const RunOptions& options);

// What a script may hold. A script run by zader-sim may hold every command. A record
// may hold only what the recorder writes: the "#!" line, comments, frames, polls, down,
// up and quit. A record played where it may come from someone else (zader --replay,
// --verify) is read as one; so is every script whose "#!" line says --made-by, by
// every reader, zader-sim SCRIPT included.
enum class ScriptKind { Script, Record };

// Where a reading of a script's commands stands (Script::Next).
struct ScriptCursor {
    size_t at = 0;                        // the first byte of the next line
    int line = 0;                         // the lines read so far
    std::vector<std::string_view> words;  // room for the words of a line, kept between lines
};

// A script or a record, read whole and checked before anything runs. It is held as its
// text, once, and not as a list of commands: the runner reads each command again from
// its line when it comes to it, so a script takes its own size in memory and little
// more, however many commands it holds.
class Script {
public:
    // What the script may hold: a first line with --made-by makes it a record.
    ScriptKind Kind() const { return kind_; }
    // The commands it holds.
    size_t Count() const { return count_; }
    // The frames it asks for: those of its frames and polls, and of its ms at the
    // game's 77.68 frames a second.
    uint64_t Frames() const { return frames_; }
    const std::string& Text() const { return text_; }

    // Reads the command after `cursor` into `c` and moves the cursor past it; false at
    // the end of the script.
    bool Next(ScriptCursor& cursor, Command& c) const;

private:
    friend bool ParseScriptText(std::string text, ScriptKind kind, Script& script,
                                RunOptions& options, std::string& error, uint64_t maxFrames);

    std::string text_;
    ScriptKind kind_ = ScriptKind::Script;
    size_t count_ = 0;
    uint64_t frames_ = 0;
};

// Reads a whole script into `script` before anything runs. A first line "#! zader-sim
// OPTIONS" adds its options to `options`. False after the first bad line, with "line
// N: TEXT: reason" in `error` (every byte of TEXT outside printable ASCII as \xNN): a
// command the kind does not allow, a line longer than 4,096 bytes (but for a comment,
// which is skipped whatever its length) or holding a NUL byte, the line where the
// frames asked for (Script::Frames) pass `maxFrames`, or more than 64 MiB in all;
// `script` is then left empty.
bool ParseScriptText(std::string text, ScriptKind kind, Script& script, RunOptions& options,
                     std::string& error, uint64_t maxFrames = kDefaultMaxFrames);
// The same from a stream (standard input), read to its end, to the first NUL byte or to
// more than 64 MiB, whichever comes first.
bool ParseScript(std::istream& in, ScriptKind kind, Script& script, RunOptions& options,
                 std::string& error, uint64_t maxFrames = kDefaultMaxFrames);

// The words of `text`, split at blanks (space, tab, line ends, form feed).
std::vector<std::string> Words(std::string_view text);

// The CRC-32 of `bytes` (zlib's), or of what came before them when that gave `crc`.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

// Checks the data files named by the options in the current directory (regular files
// only, see script_files.h), or the copy a replay holds in memory (textfile_overlay.h);
// false with a message naming the first file that differs, is missing or is no regular
// file.
bool CheckDataFiles(const RunOptions& options, std::string& error);

// A whole number of at most 18 characters within [low, high].
bool ParseWhole(std::string_view text, long long low, long long high, long long& out);
