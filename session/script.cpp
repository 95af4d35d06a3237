// Reading scripts and records: the run options, the commands, the "#! zader-sim"
// line, and the CRC-32 check of the data files.
//
// Sections: whole numbers | run options | commands | scripts | data files

#include "session/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "machine/textfile_errors.h"
#include "machine/textfile_overlay.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "session/dump.h"
#include "session/fields.h"
#include "session/script_files.h"

namespace {

// Carries the reason out of ParseCommand and its lambdas. ParseScriptFrom catches it and adds the
// line number and text, so it does not leave the reader.
struct ScriptError {
    std::string reason;
};

// The blanks of the C locale, as a stream's >> skips them.
constexpr std::string_view kBlanks = " \t\n\v\f\r";

}  // namespace

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// ---------------------------------------------------------------- whole numbers

bool ParseWhole(std::string_view text, long long low, long long high, long long& out) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    const bool negative = text[0] == '-';
    const size_t i = (negative || text[0] == '+') ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    long long value = 0;  // at most 18 digits: no overflow
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') {
            return false;
        }
        value = value * 10 + (text[j] - '0');
    }
    out = negative ? -value : value;
    return out >= low && out <= high;
}

// ---------------------------------------------------------------- run options

uint32_t TimeOfDayOfSeed(long long seed) {
    // Modulo 2^64, and so modulo 2^32: the same time of day as the signed product gave
    // for every seed small enough not to overflow it, and a defined one for the rest.
    return static_cast<uint32_t>(static_cast<uint64_t>(seed) * 2654435761u + 360000u);
}

// A given time wins over the seed, even when it is 0, which is why a flag is kept beside it. With
// neither option the seed is 1, and the result is 2654435761 + 360000 = 2654795761.
uint32_t StartingTimeOfDay(const RunOptions& options) {
    return options.timeOfDayGiven ? options.timeOfDay : TimeOfDayOfSeed(options.seed);
}

// Works from left to right, so a repeated option replaces the earlier value, while each
// `--check-crc32` adds one more check. What was read before a bad word stays in `options` and
// `rest` when this returns false.
bool ParseRunOptions(const std::vector<std::string>& words, RunOptions& options,
                     std::vector<std::string>& rest, std::string& error) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        long long number = 0;
        // `--made-by` is left out because its own branch turns a missing value into an empty one
        // and refuses it with its own message.
        const bool takesValue =
            word == "--seed" || word == "--time-of-day" || word == "--check-crc32";
        if (takesValue && !hasValue) {
            error = word + ": the value is missing";
            return false;
        }
        if (word == "--seed") {
            // The word after the option is taken as its value whatever it begins with, so `--seed
            // -5` is read as minus five and not as an unknown option.
            if (!ParseWhole(words[++i], -4294967295ll, 4294967295ll, number)) {
                error = "--seed takes a whole number";
                return false;
            }
            options.seed = number;
        } else if (word == "--time-of-day") {
            if (!ParseWhole(words[++i], 0, 4294967295ll, number)) {
                error = "--time-of-day takes a whole number from 0 to 4294967295";
                return false;
            }
            options.timeOfDayGiven = true;
            options.timeOfDay = static_cast<uint32_t>(number);
        } else if (word == "--dump-at-exit") {
            options.dumpAtExit = true;
        } else if (word == "--check-crc32") {
            const std::string& value = words[++i];
            // Split at the last '=', so the file name may hold one itself: `a=b=0123abcd` names
            // the file `a=b`. Without any '=' the digits stay empty and fail the length test
            // below.
            const size_t equals = value.rfind('=');
            const std::string hex = equals == std::string::npos ? "" : value.substr(equals + 1);
            const bool allHex = std::all_of(hex.begin(), hex.end(), [](char h) {
                return std::isxdigit(static_cast<unsigned char>(h)) != 0;
            });
            if (equals == 0 || hex.size() != 8 || !allHex) {
                error = "--check-crc32 takes FILE=XXXXXXXX (eight hexadecimal digits)";
                return false;
            }
            const std::string file = value.substr(0, equals);
            if (!IsPlainName(file)) {
                error = "--check-crc32 names a file of the current directory, without '/'";
                return false;
            }
            // Exactly eight hexadecimal digits have been checked, so `stoul` cannot throw and the
            // value fits in 32 bits.
            const auto crc = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
            options.checks.push_back(DataCheck{file, crc});
        } else if (word == "--made-by") {
            const std::string value = hasValue ? words[++i] : "";
            const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
                       c == '_' || c == '+';
            });
            // `all_of` is true for an empty value, so that case needs its own test. The allowed
            // characters include no blank, so the value stays one word when HashBangLine writes it
            // and Words splits it again.
            if (value.empty() || value.size() > 64 || !plain) {
                error = "--made-by takes the name and version of a program, such as zader-1.0.0";
                return false;
            }
            // A lone "-" is no option and goes to `rest` with the plain words.
            options.madeBy = value;
        } else if (word.size() > 1 && word[0] == '-') {
            error = "unknown option " + word;
            return false;
        } else {
            rest.push_back(word);
        }
    }
    return true;
}

// Writes what ParseRunOptions reads back, so the two have to change together. Defaults are left
// out: with nothing set the line is just "#! zader-sim".
std::string HashBangLine(const RunOptions& options) {
    std::string line = "#! zader-sim";
    // The seed is not written beside a given time of day, because StartingTimeOfDay would ignore
    // it.
    if (options.timeOfDayGiven) {
        line.append(" --time-of-day ").append(std::to_string(options.timeOfDay));
    } else if (options.seed != 1) {
        line.append(" --seed ").append(std::to_string(options.seed));
    }
    if (options.dumpAtExit) {
        line.append(" --dump-at-exit");
    }
    for (const DataCheck& check : options.checks) {
        char hex[16];
        // Padded with zeros, since the reader insists on eight digits: 0x1a2b is written as
        // 00001a2b.
        std::snprintf(hex, sizeof hex, "%08x", check.crc);
        line.append(" --check-crc32 ").append(check.file).append("=").append(hex);
    }
    if (!options.madeBy.empty()) {
        line.append(" --made-by ").append(options.madeBy);
    }
    return line;
}

// ---------------------------------------------------------------- commands

namespace {

// The words of `text` into `words`, which keeps its room from line to line.
void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
}

// Reads the command of `words` into `c` (cleared first); throws ScriptError.
void ParseCommand(const std::vector<std::string_view>& words, int line, std::string_view text,
                  Command& c) {
    c = Command{};
    c.line = line;
    c.text = text;
    const std::string_view verb = words[0];
    const size_t args = words.size() - 1;
    auto need = [&](size_t n) {
        if (args != n) {
            throw ScriptError{std::string(verb) + " takes " + std::to_string(n) + " argument(s)"};
        }
    };
    auto whole = [&](std::string_view word, long long low, long long high) {
        long long value = 0;
        if (!ParseWhole(word, low, high, value)) {
            throw ScriptError{"'" + std::string(word) + "' is not a whole number from " +
                              std::to_string(low) + " to " + std::to_string(high)};
        }
        return value;
    };
    if (verb == "frames" || verb == "ms" || verb == "polls") {
        need(1);
        c.op = verb == "frames" ? Op::Frames : verb == "ms" ? Op::Ms : Op::Polls;
        c.number = whole(words[1], 0, 1000000000000ll);
    } else if (verb == "idle") {
        need(0);
        c.op = Op::Idle;
    } else if (verb == "down" || verb == "up") {
        need(1);
        c.op = verb == "down" ? Op::Down : Op::Up;
        c.number = whole(words[1], 0, 255);
    } else if (verb == "set") {
        need(2);
        c.op = Op::Set;
        std::string name(words[1]);
        bool indexed = false;
        long long index = 0;
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) {
            if (name.back() != ']') {
                throw ScriptError{"malformed index in '" + name + "'"};
            }
            const std::string inside = name.substr(bracket + 1, name.size() - bracket - 2);
            name = name.substr(0, bracket);
            if (!ParseWhole(inside, -100000, 100000, index)) {
                throw ScriptError{"malformed index in '" + std::string(words[1]) + "'"};
            }
            indexed = true;
        }
        c.field = FindField(name);
        if (c.field == nullptr) {
            throw ScriptError{"no field named '" + name + "'"};
        }
        if (c.field->array != indexed) {
            throw ScriptError{indexed ? "'" + name + "' is not an array"
                                      : "'" + name + "' is an array: give an index"};
        }
        if (indexed) {
            if (index < c.field->first || index >= c.field->first + c.field->count) {
                throw ScriptError{"index " + std::to_string(index) + " out of range for '" + name +
                                  "'"};
            }
            c.element = static_cast<int>(index - c.field->first);
        }
        std::string why;
        if (!ParseFieldValue(*c.field, std::string(words[2]), c.value, why)) {
            throw ScriptError{why};
        }
    } else if (verb == "dump") {
        c.op = Op::Dump;
        for (size_t i = 1; i < words.size(); ++i) {
            std::string name(words[i]);
            if (!IsDumpName(name)) {
                throw ScriptError{"no field named '" + name + "'"};
            }
            c.names.push_back(std::move(name));
        }
    } else if (verb == "pixel") {
        need(2);
        c.op = Op::Pixel;
        c.x = static_cast<int>(whole(words[1], 0, kScreenWidth - 1));
        c.y = static_cast<int>(whole(words[2], 0, kScreenHeight - 1));
    } else if (verb == "png" || verb == "raw") {
        need(1);
        c.op = verb == "png" ? Op::Png : Op::Raw;
        c.path = words[1];
        if (!IsPlainName(c.path)) {
            throw ScriptError{std::string(verb) +
                              " writes a file of the current directory: a name without '/'"};
        }
    } else if (verb == "quit") {
        need(0);
        c.op = Op::Quit;
    } else {
        throw ScriptError{"unknown command '" + std::string(verb) + "'"};
    }
}

// A "#!" line whose first word is zader-sim (or a path ending in /zader-sim).
bool IsHashBang(std::string_view text) {
    if (!text.starts_with("#!")) {
        return false;
    }
    const std::vector<std::string> words = Words(text.substr(2));
    if (words.empty()) {
        return false;
    }
    const std::string& program = words[0];
    constexpr std::string_view kName = "zader-sim";
    return program == kName || (program.size() > kName.size() && program.ends_with(kName) &&
                                program[program.size() - kName.size() - 1] == '/');
}

}  // namespace

// ---------------------------------------------------------------- scripts

namespace {

// LongComment still counts as a line but leaves no whole text to parse. End means that not one
// byte was left; the last three stop the reading.
enum class LineEnd { Line, LongComment, End, TooLong, Nul, TooLarge };

// Reads the line at `at` of `text` (without its "\n" or "\r\n") into `line` and moves
// `at` past it, as a reader taking one byte after another would: the first of these
// ends it, at the byte where it happens: the script passing 64 MiB, a NUL byte, a line
// passing 4,096 bytes (with room for a "\r" before the "\n"). A comment may be longer
// than a command line (a record's "# final" line holds a whole dump): past the limit it
// is passed over to its end.
LineEnd ReadLine(std::string_view text, size_t& at, std::string_view& line) {
    if (at >= text.size()) {
        return LineEnd::End;
    }
    const size_t start = at;
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    const size_t last = newline == std::string_view::npos ? text.size() - 1 : newline;
    at = last + 1;
    const size_t large = kMaxScriptBytes <= last ? kMaxScriptBytes : std::string_view::npos;
    const size_t nulAt = text.substr(start, end - start).find('\0');
    const size_t nul = nulAt == std::string_view::npos ? nulAt : start + nulAt;
    size_t tooLong = std::string_view::npos;
    bool longComment = false;
    if (end - start > kMaxLineBytes + 1) {
        // A line of blanks alone is no comment: it is too long like any other.
        const std::string_view head = text.substr(start, kMaxLineBytes + 2);
        const size_t first = head.find_first_not_of(" \t");
        longComment =
            first != std::string_view::npos && head[first] == '#' && head.substr(first, 2) != "#!";
        if (!longComment) {
            tooLong = start + kMaxLineBytes + 1;
        }
    }
    const size_t fault = std::min({large, nul, tooLong});
    if (fault != std::string_view::npos) {
        return fault == large ? LineEnd::TooLarge : fault == nul ? LineEnd::Nul : LineEnd::TooLong;
    }
    if (longComment) {
        return LineEnd::LongComment;
    }
    line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line.size() > kMaxLineBytes ? LineEnd::TooLong : LineEnd::Line;
}

// The commands the recorder writes, and so the only ones a record may hold.
bool RecorderWrites(std::string_view verb) {
    return verb == "frames" || verb == "polls" || verb == "down" || verb == "up" || verb == "quit";
}

// The words of a command line into `words`, or false for a line with none (a blank
// line, a comment) and the "#!" line.
bool CommandWords(std::string_view text, int line, std::vector<std::string_view>& words) {
    if (line == 1 && IsHashBang(text)) {
        return false;
    }
    SplitWords(text, words);
    return !words.empty() && words[0][0] != '#';
}

// The frames a command lets the program run: frames and polls count one each (a poll
// takes a tick at most, and no tick is shorter than a frame's), ms as the frames of the
// game's fast clock that fit in that time, rounded up.
uint64_t FramesAskedFor(const Command& c) {
    const auto count = static_cast<uint64_t>(c.number);
    switch (c.op) {
        case Op::Frames:
        case Op::Polls: return count;
        case Op::Ms:
            return (count * kTimerInputHz + kFrameClocks * 1000 - 1) / (kFrameClocks * 1000);
        default: return 0;
    }
}

}  // namespace

bool Script::Next(ScriptCursor& cursor, Command& c) const {
    std::string_view text;
    for (;;) {
        const LineEnd end = ReadLine(text_, cursor.at, text);
        if (end != LineEnd::Line && end != LineEnd::LongComment) {
            return false;  // the end (the script was checked whole before)
        }
        ++cursor.line;
        if (end == LineEnd::Line && CommandWords(text, cursor.line, cursor.words)) {
            try {
                ParseCommand(cursor.words, cursor.line, text, c);
            } catch (const ScriptError&) {
                return false;  // never: the script was checked whole before
            }
            return true;
        }
    }
}

bool ParseScriptText(std::string contents, ScriptKind kind, Script& script, RunOptions& options,
                     std::string& error, uint64_t maxFrames) {
    script = Script{};
    script.text_ = std::move(contents);
    script.kind_ = kind;
    const std::string_view all = script.text_;
    std::string_view text;
    int line = 0;
    auto failLine = [&](const std::string& reason) {
        error = PrintableBytes("line " + std::to_string(line) + ": " + reason);
        script = Script{};  // a refused script holds nothing to run
        return false;
    };
    auto fail = [&](const std::string& reason) {
        return failLine(std::string(text) + ": " + reason);
    };
    std::vector<std::string_view> words;
    Command c;
    for (size_t at = 0;;) {
        const LineEnd end = ReadLine(all, at, text);
        if (end == LineEnd::End) {
            break;
        }
        ++line;
        if (end == LineEnd::TooLarge) {
            error = "the script is larger than 64 MiB: no script is that long";
            script = Script{};
            return false;
        }
        if (end == LineEnd::TooLong) {
            return failLine("the line is longer than 4,096 bytes");
        }
        if (end == LineEnd::Nul) {
            return failLine("the line holds a NUL byte: this is no script");
        }
        if (end == LineEnd::LongComment) {
            continue;
        }
        if (line == 1 && IsHashBang(text)) {
            std::vector<std::string> optionWords = Words(text.substr(2));
            optionWords.erase(optionWords.begin());
            std::vector<std::string> rest;
            std::string reason;
            if (!ParseRunOptions(optionWords, options, rest, reason)) {
                return fail(reason);
            }
            if (!rest.empty()) {
                return fail("'" + rest[0] + "' is not an option");
            }
            // A record of ours is a record wherever it is read: only the recorder's
            // commands, whoever runs it.
            RunOptions own;
            ParseRunOptions(optionWords, own, rest, reason);
            if (!own.madeBy.empty()) {
                script.kind_ = ScriptKind::Record;
            }
            continue;
        }
        if (!CommandWords(text, line, words)) {
            continue;
        }
        if (script.kind_ == ScriptKind::Record && !RecorderWrites(words[0])) {
            return fail(
                "a record holds only frames, polls, down, up and quit, as the "
                "recorder writes them (a script that needs more has no --made-by)");
        }
        try {
            ParseCommand(words, line, text, c);
        } catch (const ScriptError& bad) {
            return fail(bad.reason);
        }
        ++script.count_;
        script.frames_ += FramesAskedFor(c);
        if (script.frames_ > maxFrames) {
            return fail("the script asks for more than " + std::to_string(maxFrames) +
                        " frames in all (frames, polls and ms counted together)");
        }
    }
    return true;
}

bool ParseScript(std::istream& in, ScriptKind kind, Script& script, RunOptions& options,
                 std::string& error, uint64_t maxFrames) {
    std::string text;
    if (std::streambuf* bytes = in.rdbuf()) {
        // No further than the reader would go: the first NUL byte, or past 64 MiB.
        std::array<char, 65536> chunk{};
        for (;;) {
            const std::streamsize got = bytes->sgetn(chunk.data(), chunk.size());
            if (got <= 0) {
                break;
            }
            const std::string_view piece(chunk.data(), static_cast<size_t>(got));
            text.append(piece);
            if (piece.find('\0') != std::string_view::npos || text.size() > kMaxScriptBytes) {
                break;
            }
        }
    }
    return ParseScriptText(std::move(text), kind, script, options, error, maxFrames);
}

// ---------------------------------------------------------------- data files

namespace {

// One entry for each byte value: the remainder after its eight bits are shifted out, lowest bit
// first. For n = 128 seven shifts bring it down to 1, and the eighth gives 0xEDB88320, the CRC-32
// polynomial with its bits reversed.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

// Built at compile time, so it is ready before any other code runs and needs no set-up call.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// The first XOR undoes the last one of an earlier call, so a text can be taken in pieces:
// `Crc32(b, Crc32(a))` equals the CRC of a followed by b. No bytes at all give `crc` back
// unchanged.
uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The lowest byte of the running value, combined with the next byte, picks the entry; the
        // other three bytes move down by one place.
        c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

bool CheckDataFiles(const RunOptions& options, std::string& error) {
    for (const DataCheck& check : options.checks) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%08x", check.crc);
        uint32_t crc = 0;
        std::string overlaid;
        std::string why;
        if (ReadOverlaid(check.file, overlaid)) {
            crc = Crc32(overlaid);  // the copy a record brought is what the replay reads
        } else if (!FileCrc32(check.file, crc, why)) {
            error = PrintableBytes(check.file + ": cannot read it here: " + why +
                                   " (the record was made with CRC-32 " + expected + ")");
            return false;
        }
        if (crc != check.crc) {
            char found[16];
            std::snprintf(found, sizeof found, "%08x", crc);
            error =
                PrintableBytes(check.file + " is not the file the record was made with (CRC-32 " +
                               found + " here, " + expected + " in the record)");
            return false;
        }
    }
    return true;
}
