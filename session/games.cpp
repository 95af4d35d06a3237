// The games of a session and the notes of a record that claim them.
//
// Sections: watching | lines | notes | dumps

#include "session/games.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "base/game_state.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/textfile_errors.h"
#include "session/script.h"

// ---------------------------------------------------------------- watching

GameRules RulesNow() {
    // The controls of the zaderdata the game is shipped with.
    const bool shipped = game.keyRotateLeft == 203 && game.keyRotateRight == 205 &&
                         game.keyFire == 57 && game.keyThrust == 200 && game.keyHyperspace == 208 &&
                         game.keyNextShip == 49 && game.keyNewGame == 28;
    return GameRules{game.shipsPerGame, shipped, game.colorMode ? 1 : 0};
}

bool GameWatch::Observe() {
    const Phase phase = CurrentPhase();
    if (phase == Phase::Title || phase == Phase::GameOver) {
        waiting_ = RulesNow();
    }
    if (phase == Phase::Help || phase == last_) {
        return false;
    }
    const Phase before = last_;
    last_ = phase;
    if (phase == Phase::Play) {
        start_ = machine.framesEnded;
        rules_ = waiting_;
        return false;
    }
    if (phase != Phase::GameOver || before != Phase::Play) {
        return false;
    }
    GameResult ended;
    ended.number = static_cast<int>(games_.size()) + 1;
    ended.score = ScoreNow();
    ended.level = game.level;
    ended.end = machine.framesEnded;
    ended.frames = machine.framesEnded - start_;
    ended.rules = rules_;
    games_.push_back(std::move(ended));
    return true;
}

// Builds the text from elements 1 to 7 of the score, one digit each. The remainder keeps each
// element to a single character, so the result has the seven digits ParseGame demands.
std::string ScoreNow() {
    std::string digits;
    for (int i = 1; i <= 7; ++i) {
        digits += static_cast<char>('0' + game.score[i] % 10);
    }
    return digits;
}

// ---------------------------------------------------------------- lines

std::string GameLine(const GameResult& g) {
    std::string line = "# game " + std::to_string(g.number) + " score " + g.score + " level " +
                       std::to_string(g.level) + " end " + std::to_string(g.end) + " frames " +
                       std::to_string(g.frames);
    // Without a date the line has nine words after the prefix, with one eleven; ParseGame accepts
    // both.
    if (!g.at.empty()) {
        line += " at " + g.at;
    }
    return line;
}

std::string GameJson(const GameResult& g, bool withRules) {
    std::string json = "{\"game\":" + std::to_string(g.number) + ",\"score\":\"" + g.score +
                       "\",\"level\":" + std::to_string(g.level) +
                       ",\"end\":" + std::to_string(g.end) +
                       ",\"frames\":" + std::to_string(g.frames);
    if (withRules) {
        const GameRules& r = g.rules;
        json += ",\"rules\":{\"shipsPerGame\":" + std::to_string(r.shipsPerGame) +
                ",\"defaultControls\":" + (r.defaultControls ? "true" : "false") +
                ",\"colourMode\":" + std::to_string(r.colourMode) + "}";
    }
    return json + "}";
}

// The format must stay in step with kShape in IsDate, or the recorder's own notes would be
// refused. Its 20 characters and the terminator fit the buffer.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm utc = UtcTime(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// ---------------------------------------------------------------- notes

namespace {

constexpr std::string_view kGameNote = "# game ";
constexpr std::string_view kSettingsNote = "# zaderdata-hex ";
constexpr std::string_view kFinalNote = "# final ";
constexpr size_t kSettingsBytesPerLine = 32;
// zaderdata is a few dozen bytes; a record claiming more is not one of ours.
constexpr size_t kMaxSettingsBytes = 4096;

// Thrown by the note parsers and caught in ReadRecordNotes, which adds the line's number and text
// to the reason.
struct NoteError {
    std::string reason;
};

// Compares position by position: a d in the shape stands for one digit, every other character must
// match exactly.
bool IsDate(const std::string& text) {
    // 2026-12-24T18:00:00Z
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
            return false;
        }
    }
    return true;
}

// Words at even positions carry the values and those at odd positions the fixed labels: 0 number,
// 2 score, 4 level, 6 end, 8 frames, 10 date. The text must start with kGameNote.
GameResult ParseGame(const std::string& text) {
    const std::vector<std::string> w = Words(std::string_view(text).substr(kGameNote.size()));
    if ((w.size() != 9 && w.size() != 11) || w[1] != "score" || w[3] != "level" || w[5] != "end" ||
        w[7] != "frames" || (w.size() == 11 && w[9] != "at")) {
        throw NoteError{
            "a game note reads: # game N score SSSSSSS level L end E frames F at "
            "YYYY-MM-DDTHH:MM:SSZ"};
    }
    GameResult g;
    long long number = 0;
    long long level = 0;
    long long end = 0;
    long long frames = 0;
    constexpr long long kMaxFrames = 1000000000000ll;
    // The end is parsed before the frames because it is their upper limit. That keeps end minus
    // frames from wrapping below zero in unsigned arithmetic: 93211 - 31337 starts the game at
    // 61874.
    if (!ParseWhole(w[0], 1, 1000000, number) || !ParseWhole(w[4], -32768, 32767, level) ||
        !ParseWhole(w[6], 0, kMaxFrames, end) || !ParseWhole(w[8], 0, end, frames)) {
        throw NoteError{"a number of the game note is malformed or out of range"};
    }
    if (w[2].size() != 7 ||
        !std::all_of(w[2].begin(), w[2].end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw NoteError{"the score is seven digits"};
    }
    if (w.size() == 11 && !IsDate(w[10])) {
        throw NoteError{"the date reads YYYY-MM-DDTHH:MM:SSZ"};
    }
    g.number = static_cast<int>(number);
    g.score = w[2];
    g.level = static_cast<int>(level);
    g.end = static_cast<uint64_t>(end);
    g.frames = static_cast<uint64_t>(frames);
    g.at = w.size() == 11 ? w[10] : "";
    return g;
}

// Upper-case digits give -1 like any other character; SettingsLines writes lower case only.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Appends the bytes of one line to settings, so consecutive lines build up the whole contents in
// order. The line must be at least as long as the prefix, since substr throws its own exception
// otherwise; the caller checks this.
void ParseSettings(const std::string& text, std::string& settings) {
    std::string hex = text.substr(kSettingsNote.size());
    while (!hex.empty() && hex.back() == ' ') {
        hex.pop_back();
    }
    if (hex.size() % 2 != 0 || hex.size() > 2 * kSettingsBytesPerLine) {
        throw NoteError{"a settings note holds up to 32 bytes as pairs of lower-case hex digits"};
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
            throw NoteError{"a settings note holds pairs of lower-case hex digits"};
        }
        // For example, 4f gives 4 * 16 + 15 = 79.
        settings += static_cast<char>(high * 16 + low);
    }
    // Checked on the total after each line: 128 full lines reach the limit exactly, and one more
    // byte is refused.
    if (settings.size() > kMaxSettingsBytes) {
        throw NoteError{"the settings are longer than zaderdata can be"};
    }
}

}  // namespace

// Splits the contents into lines of 32 bytes: 40 bytes give one line of 32 and one of 8. Empty
// contents still give one line with the bare prefix, so a reader can tell empty settings from none
// given.
std::string SettingsLines(const std::string& contents) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string lines;
    for (size_t i = 0; i < contents.size() || i == 0; i += kSettingsBytesPerLine) {
        lines.append(kSettingsNote);
        for (size_t j = i; j < std::min(contents.size(), i + kSettingsBytesPerLine); ++j) {
            // Made unsigned first, since a negative char would shift to a negative index into
            // kHex.
            const auto byte = static_cast<unsigned char>(contents[j]);
            lines += kHex[byte >> 4];
            lines += kHex[byte & 15];
        }
        lines += '\n';
    }
    return lines;
}

bool ReadRecordNotes(const std::string& text, RecordNotes& notes, std::string& error) {
    std::string line;
    int number = 0;
    bool settingsEnded = false;
    try {
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            line.assign(text, at, end - at);
            at = end + 1;
            ++number;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const bool settings = line.starts_with(kSettingsNote) || line == "# zaderdata-hex";
            if (settings) {
                if (settingsEnded) {
                    throw NoteError{"the settings notes come together, before the commands"};
                }
                notes.settingsGiven = true;
                if (line.size() > kSettingsNote.size()) {
                    ParseSettings(line, notes.settings);
                }
                continue;
            }
            settingsEnded = notes.settingsGiven;
            if (line.starts_with(kGameNote)) {
                GameResult g = ParseGame(line);
                if (g.number != static_cast<int>(notes.games.size()) + 1) {
                    throw NoteError{"the games are numbered 1, 2, 3 ... in order"};
                }
                notes.games.push_back(std::move(g));
            } else if (line.starts_with(kFinalNote)) {
                if (!notes.finalDump.empty()) {
                    throw NoteError{"a record has one final dump"};
                }
                notes.finalDump = line.substr(kFinalNote.size());
                if (notes.finalDump.empty() || notes.finalDump[0] != '{') {
                    throw NoteError{"the final dump is a JSON object"};
                }
            }
        }
    } catch (const NoteError& bad) {
        error = PrintableBytes("line " + std::to_string(number) + ": " + line + ": " + bad.reason);
        return false;
    }
    return true;
}

bool ReadGameNote(const std::string& line, GameResult& game, std::string& reason) {
    try {
        game = ParseGame(line);
    } catch (const NoteError& bad) {
        reason = bad.reason;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- dumps

namespace {

// The members of a JSON object as names and their values' text, in order; false when
// `json` is not an object of that shape.
bool Members(const std::string& json, std::vector<std::pair<std::string, std::string>>& out) {
    size_t i = 0;
    // Moves i from an opening quote to just past the closing one. A backslash takes the next
    // character with it, so an escaped quote does not end the string. An unterminated string
    // leaves i beyond the end, so callers must check i before reading.
    auto skipString = [&]() {
        ++i;
        while (i < json.size() && json[i] != '"') {
            i += json[i] == '\\' ? 2 : 1;
        }
        ++i;
    };
    if (json.empty() || json[0] != '{') {
        return false;
    }
    ++i;
    while (i < json.size() && json[i] != '}') {
        if (json[i] != '"') {
            return false;
        }
        const size_t nameStart = i + 1;
        skipString();
        if (i > json.size() || i >= json.size() || json[i] != ':') {
            return false;
        }
        // In {"ms":5} the name starts at 2 and i is 5, on the colon, so the length is 5 - 1 - 2 =
        // 2.
        std::string name = json.substr(nameStart, i - 1 - nameStart);
        const size_t valueStart = ++i;
        int depth = 0;
        // A comma or closing brace ends the value only at depth 0: {"a":[1,2],"b":3} gives a the
        // text [1,2]. Strings are skipped whole, so brackets inside them do not count.
        while (i < json.size() && (depth > 0 || (json[i] != ',' && json[i] != '}'))) {
            if (json[i] == '"') {
                skipString();
                continue;
            }
            depth += (json[i] == '{' || json[i] == '[')   ? 1
                     : (json[i] == '}' || json[i] == ']') ? -1
                                                          : 0;
            ++i;
        }
        if (i >= json.size()) {
            return false;
        }
        out.emplace_back(std::move(name), json.substr(valueStart, i - valueStart));
        if (json[i] == ',') {
            ++i;
        }
    }
    // The closing brace must be the last character; a missing one or trailing text fails here.
    return i + 1 == json.size();
}

// Walks both member lists in step, comparing values as raw text, so order and spelling count: 1
// and 1.0 differ. An empty result means no difference.
std::string Compare(const std::string& claimed, const std::string& replayed, bool fields) {
    std::vector<std::pair<std::string, std::string>> a;
    std::vector<std::pair<std::string, std::string>> b;
    if (!Members(claimed, a)) {
        return "the final dump is not a dump";
    }
    if (!Members(replayed, b)) {
        return "the replay's dump is not a dump";
    }
    const auto skipped = [fields](const std::string& name) {
        return fields ? name == "lastTick" : name == "ms";
    };
    size_t j = 0;
    for (size_t i = 0; i < a.size() || j < b.size(); ++i, ++j) {
        // Each side skips on its own, so a skipped member may be present in one dump and absent
        // from the other.
        while (i < a.size() && skipped(a[i].first)) {
            ++i;
        }
        while (j < b.size() && skipped(b[j].first)) {
            ++j;
        }
        // Skipping may have used up the last members of both lists after the loop condition was
        // tested.
        if (i >= a.size() && j >= b.size()) {
            break;
        }
        if (i >= a.size() || j >= b.size() || a[i].first != b[j].first) {
            const std::string name = i < a.size() ? a[i].first : b[j].first;
            return name + " is in one dump only";
        }
        // Goes one level down, so that lastTick can be left out and a difference names the field
        // itself instead of quoting the whole object.
        if (!fields && a[i].first == "fields") {
            std::string inner = Compare(a[i].second, b[j].second, true);
            if (!inner.empty()) {
                return inner;
            }
        } else if (a[i].second != b[j].second) {
            return a[i].first + " is " + b[j].second + " in the replay, " + a[i].second +
                   " in the record";
        }
    }
    return "";
}

}  // namespace

std::string DumpDifference(const std::string& claimed, const std::string& replayed) {
    return Compare(claimed, replayed, false);
}
