// The verdict of zader-sim --verify, read from the one JSON line it prints, and the
// rule set each proved game ranks under.
#pragma once

#include <string>
#include <vector>

// The ships per game of the standard rules (the game's default).
constexpr int kStandardShips = 3;

struct ProvedGame {
    int game = 0;
    std::string score;  // seven digits, as the game shows it
    long long points = 0;
    int level = 0;
    long long end = 0;
    long long frames = 0;
    int shipsPerGame = 0;
    bool defaultControls = true;
    int colourMode = 0;
    std::string rules;  // "standard", or "ships-N" for N ships per game
};

struct Verdict {
    bool proved = false;
    std::string reason;  // why it is refused
    std::vector<ProvedGame> games;
};

// The board that a number of ships per game ranks on.
std::string RulesName(int shipsPerGame);

// Reads zader-sim's output and exit status. A true verdict needs exit 0, every game's
// fields and its rules; anything else is a refusal with the verdict's reason.
Verdict ReadVerdict(const std::string& output, int exitStatus);
