// The ten best games of the player, kept in best/ of the data directory: one record
// each, the session up to that game's end, written with the settings' safe save. The
// window keeps them as they end, `zader --best` lists them and `--replay-best N`
// replays one.
#pragma once

#include <string>
#include <vector>

#include "session/games.h"

constexpr size_t kKeptGames = 10;
constexpr const char* kBestFolder = "best";

// A kept record and the game it was kept for (its last "# game" note).
struct KeptGame {
    std::string file;  // the name inside best/
    GameResult game;
};

// Best first: the higher score, then the earlier end, then the file's name.
bool BetterGame(const KeptGame& a, const KeptGame& b);

// The kept games, best first. A file there that is not a record of ours (unreadable, a
// link, malformed, without a game) is left out and left alone; its name and the reason
// go to `skipped` when given.
std::vector<KeptGame> ListBest(std::vector<std::string>* skipped = nullptr);

// True when a game that scored `score` ranks among the ten best of `kept`.
bool RanksAmongBest(const std::vector<KeptGame>& kept, const std::string& score);

// The name a kept game's record gets: 20261224-180000-game3.rec.
std::string KeptFileName(const GameResult& game);

// Keeps `text`, the record of a session up to the end of `game`, in best/ when the game
// ranks among the ten best, and removes the records that fall beyond ten. False with the
// reason when it could not be written.
bool KeepIfBest(const std::string& text, const GameResult& game, std::string& error);

// The table `zader --best` prints: rank, score, level, length (m:ss), date, file.
std::string BestTable(const std::vector<KeptGame>& kept);

// The length of `frames` frames as m:ss.
std::string GameLength(uint64_t frames);
