// The games of a session, as a recorder or a replay sees them go by, and the lines of
// a record that claim them: "# game 3 score 0012340 level 5 end 93211 frames 31337 at
// 2026-12-24T18:00:00Z", the settings the session started with ("# zaderdata-hex"),
// and the final dump ("# final {...}"). zader-sim --verify replays a record and holds
// each claim against what the replay gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/phase.h"

// The settings a game was played under, as they stood when it began.
struct GameRules {
    int shipsPerGame = 0;
    bool defaultControls = false;  // the seven control keys as the game is shipped
    int colourMode = 0;            // 1 in colour, 0 in black and white
};

// The rules as the game state holds them now.
GameRules RulesNow();

// One game: as a record claims it, or as a replay saw it end.
struct GameResult {
    int number = 0;       // from 1, in the order of the session
    std::string score;    // seven digits, as the top row shows it
    int level = 0;        // the level reached
    uint64_t end = 0;     // frames ended when the game-over loop began
    uint64_t frames = 0;  // the game's length in frames
    std::string at;       // when it ended (UTC, 2026-12-24T18:00:00Z); empty for a replay
    GameRules rules;      // what it began with (a replay's and a recorder's; a claim has none)
};

// Watches the phase at every wait poll and frame end. A game begins when play begins
// from the title or the game-over loop (not on the way back from the help screen), and
// ends when the game-over loop begins. Its rules are those of its start: as they stood
// at the last wait before its play, in the title or the game-over loop (a help screen
// opened there has already made its changes).
class GameWatch {
public:
    // True when a game has just ended: it is then Games().back().
    bool Observe();
    const std::vector<GameResult>& Games() const { return games_; }

private:
    Phase last_ = Phase::Title;  // the last phase seen other than the help screen
    uint64_t start_ = 0;
    GameRules waiting_;  // the rules the next game will begin with
    GameRules rules_;    // those of the game under way
    std::vector<GameResult> games_;
};

// The seven digits of the score now.
std::string ScoreNow();

// "# game N score S level L end E frames F at T" (without " at T" when `at` is empty).
std::string GameLine(const GameResult& game);
// {"game":N,"score":"S","level":L,"end":E,"frames":F}, and with `withRules`
// ,"rules":{"shipsPerGame":P,"defaultControls":B,"colourMode":C} before its "}".
std::string GameJson(const GameResult& game, bool withRules = false);

// The notes a record carries in its comment lines beside the commands.
struct RecordNotes {
    std::vector<GameResult> games;  // the "# game" claims, in order
    bool settingsGiven = false;     // "# zaderdata-hex" lines: zaderdata as it was at start
    std::string settings;
    std::string finalDump;  // the JSON of the "# final" line; empty without one
};

// The "# zaderdata-hex" lines that carry `contents`, byte for byte.
std::string SettingsLines(const std::string& contents);

// Reads the notes among the lines of a record (which has already been read as a script).
// False with "line N: TEXT: reason" for a note that is malformed: a record from a
// stranger is refused rather than half believed.
bool ReadRecordNotes(const std::string& text, RecordNotes& notes, std::string& error);

// One "# game" note read alone (the listing of best/ reads no more of a record): false
// with the reason when it is malformed.
bool ReadGameNote(const std::string& line, GameResult& game, std::string& reason);

// The first difference between two dumps, leaving out `ms` and the field `lastTick`,
// which follow the wall clock: "" when there is none, else the name that differs with
// both values.
std::string DumpDifference(const std::string& claimed, const std::string& replayed);

// The current time as a record states it: 2026-12-24T18:00:00Z.
std::string UtcNow();
