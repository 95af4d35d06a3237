// Reading scripts and records: the run options, the commands, the "#! zader-sim"
// line, and the CRC-32 check of the data files.
//
// Sections: whole numbers | run options | commands | scripts | data files

#include "session/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "machine/textfile_overlay.h"
#include "platform/vga.h"
#include "session/dump.h"
#include "session/fields.h"
#include "session/script_files.h"

namespace {

struct ScriptError {
    std::string reason;
};

}  // namespace

std::vector<std::string> Words(std::string_view text) {
    // The blanks of the C locale, as a stream's >> skips them.
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// ---------------------------------------------------------------- whole numbers

bool ParseWhole(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) {
        return false;
    }
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') {
            return false;
        }
    }
    out = std::stoll(text);
    return out >= low && out <= high;
}

// ---------------------------------------------------------------- run options

uint32_t TimeOfDayOfSeed(long long seed) {
    // Modulo 2^64, and so modulo 2^32: the same time of day as the signed product gave
    // for every seed small enough not to overflow it, and a defined one for the rest.
    return static_cast<uint32_t>(static_cast<uint64_t>(seed) * 2654435761u + 360000u);
}

uint32_t StartingTimeOfDay(const RunOptions& options) {
    return options.timeOfDayGiven ? options.timeOfDay : TimeOfDayOfSeed(options.seed);
}

bool ParseRunOptions(const std::vector<std::string>& words, RunOptions& options,
                     std::vector<std::string>& rest, std::string& error) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        long long number = 0;
        const bool takesValue =
            word == "--seed" || word == "--time-of-day" || word == "--check-crc32";
        if (takesValue && !hasValue) {
            error = word + ": the value is missing";
            return false;
        }
        if (word == "--seed") {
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
            const auto crc = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
            options.checks.push_back(DataCheck{file, crc});
        } else if (word == "--made-by") {
            const std::string value = hasValue ? words[++i] : "";
            const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
                       c == '_' || c == '+';
            });
            if (value.empty() || value.size() > 64 || !plain) {
                error = "--made-by takes the name and version of a program, such as zader-1.0.0";
                return false;
            }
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

std::string HashBangLine(const RunOptions& options) {
    std::string line = "#! zader-sim";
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

Command ParseCommand(const std::vector<std::string>& words, int line, const std::string& text) {
    Command c{};
    c.line = line;
    c.text = text;
    const std::string& verb = words[0];
    const size_t args = words.size() - 1;
    auto need = [&](size_t n) {
        if (args != n) {
            throw ScriptError{verb + " takes " + std::to_string(n) + " argument(s)"};
        }
    };
    auto whole = [&](const std::string& word, long long low, long long high) {
        long long value = 0;
        if (!ParseWhole(word, low, high, value)) {
            throw ScriptError{"'" + word + "' is not a whole number from " + std::to_string(low) +
                              " to " + std::to_string(high)};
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
        std::string name = words[1];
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
                throw ScriptError{"malformed index in '" + words[1] + "'"};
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
        if (!ParseFieldValue(*c.field, words[2], c.value, why)) {
            throw ScriptError{why};
        }
    } else if (verb == "dump") {
        c.op = Op::Dump;
        for (size_t i = 1; i < words.size(); ++i) {
            if (!IsDumpName(words[i])) {
                throw ScriptError{"no field named '" + words[i] + "'"};
            }
            c.names.push_back(words[i]);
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
            throw ScriptError{verb + " writes a file of the current directory: a name without '/'"};
        }
    } else if (verb == "quit") {
        need(0);
        c.op = Op::Quit;
    } else {
        throw ScriptError{"unknown command '" + verb + "'"};
    }
    return c;
}

// A "#!" line whose first word is zader-sim (or a path ending in /zader-sim).
bool IsHashBang(const std::string& text) {
    if (text.rfind("#!", 0) != 0) {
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

enum class LineEnd { Line, LongComment, End, TooLong, Nul, TooLarge };

// The bytes of a stream, read as they are needed.
struct StreamBytes {
    std::streambuf* in;
    int Next() {
        const int c = in->sbumpc();
        return c == std::char_traits<char>::eof() ? -1 : c;
    }
};

// The bytes of a text in memory (the page and the records' readers use no streams,
// which would bring the whole of the library's locales into the page).
struct TextBytes {
    std::string_view text;
    size_t at = 0;
    int Next() { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; }
};

// Reads the next line (without its "\n" or "\r\n") into `text`, reading no further
// than the limits allow: a stream with no line end (a device) is given up at once. A
// comment may be longer than a command line (a record's "# final" line holds a whole
// dump): past the limit it is read on to its end without being kept.
template <typename Bytes>
LineEnd ReadLine(Bytes& in, std::string& text, size_t& total) {
    text.clear();
    bool longComment = false;
    for (bool first = true;; first = false) {
        const int c = in.Next();
        if (c < 0) {
            if (first) {
                return LineEnd::End;
            }
            break;
        }
        if (++total > kMaxScriptBytes) {
            return LineEnd::TooLarge;
        }
        if (c == '\n') {
            break;
        }
        if (c == '\0') {
            return LineEnd::Nul;
        }
        if (longComment) {
            continue;
        }
        text.push_back(static_cast<char>(c));
        if (text.size() > kMaxLineBytes + 1) {  // room for a "\r" before the "\n"
            // A line of blanks alone is no comment: it is too long like any other.
            const size_t start = text.find_first_not_of(" \t");
            longComment = start != std::string::npos && text[start] == '#' &&
                          text.compare(start, 2, "#!") != 0;
            if (!longComment) {
                return LineEnd::TooLong;
            }
        }
    }
    if (longComment) {
        return LineEnd::LongComment;
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    return text.size() > kMaxLineBytes ? LineEnd::TooLong : LineEnd::Line;
}

// The commands the recorder writes, and so the only ones a record may hold.
bool RecorderWrites(const std::string& verb) {
    return verb == "frames" || verb == "polls" || verb == "down" || verb == "up" || verb == "quit";
}

template <typename Bytes>
bool ParseScriptFrom(Bytes& bytes, ScriptKind kind, std::vector<Command>& commands,
                     RunOptions& options, std::string& error) {
    std::string text;
    int line = 0;
    size_t total = 0;
    auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(line) + ": " + text + ": " + reason;
        return false;
    };
    auto failLine = [&](const std::string& reason) {
        error = "line " + std::to_string(line) + ": " + reason;
        return false;
    };
    for (;;) {
        const LineEnd end = ReadLine(bytes, text, total);
        if (end == LineEnd::End) {
            break;
        }
        ++line;
        if (end == LineEnd::TooLarge) {
            error = "the script is larger than 64 MiB: no script is that long";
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
            std::vector<std::string> words = Words(text.substr(2));
            words.erase(words.begin());
            std::vector<std::string> rest;
            std::string reason;
            if (!ParseRunOptions(words, options, rest, reason)) {
                return fail(reason);
            }
            if (!rest.empty()) {
                return fail("'" + rest[0] + "' is not an option");
            }
            continue;
        }
        const std::vector<std::string> parts = Words(text);
        if (parts.empty() || parts[0][0] == '#') {
            continue;
        }
        if (kind == ScriptKind::Record && !RecorderWrites(parts[0])) {
            return fail(
                "a record holds only frames, polls, down, up and quit, as the "
                "recorder writes them");
        }
        try {
            commands.push_back(ParseCommand(parts, line, text));
        } catch (const ScriptError& bad) {
            return fail(bad.reason);
        }
    }
    return true;
}

}  // namespace

bool ParseScript(std::istream& in, ScriptKind kind, std::vector<Command>& commands,
                 RunOptions& options, std::string& error) {
    if (in.rdbuf() == nullptr) {
        return true;
    }
    StreamBytes bytes{in.rdbuf()};
    return ParseScriptFrom(bytes, kind, commands, options, error);
}

bool ParseScriptText(std::string_view text, ScriptKind kind, std::vector<Command>& commands,
                     RunOptions& options, std::string& error) {
    TextBytes bytes{text};
    return ParseScriptFrom(bytes, kind, commands, options, error);
}

// ---------------------------------------------------------------- data files

namespace {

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

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (const char byte : bytes) {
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
            error = check.file + ": cannot read it here: " + why +
                    " (the record was made with CRC-32 " + expected + ")";
            return false;
        }
        if (crc != check.crc) {
            char found[16];
            std::snprintf(found, sizeof found, "%08x", crc);
            error = check.file + " is not the file the record was made with (CRC-32 " + found +
                    " here, " + expected + " in the record)";
            return false;
        }
    }
    return true;
}
