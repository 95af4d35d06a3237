// The ten best games of the player, kept in best/ of the data directory: one record
// each, the session up to that game's end, written with the settings' safe save. The
// window keeps them as they end, `zader --best` lists them and `--replay-best N`
// replays one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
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

// "" when best/ is a folder or not there yet; else what is wrong with it ("best is not
// a folder"), which `zader --best` and a keep report.
std::string BestFolderTrouble();

// The kept games, best first. A file there that is not a record of ours (unreadable, a
// link, malformed, without a game) is left out and left alone; its name and the reason
// go to `skipped` when given.
std::vector<KeptGame> ListBest(std::vector<std::string>* skipped = nullptr);

// True when a game that scored `score` ranks among the ten best of `kept`.
bool RanksAmongBest(const std::vector<KeptGame>& kept, const std::string& score);

// True when a game that scored `score` would be kept now (KeepIfBest's own list).
bool RanksNow(const std::string& score);

// KeepIfBest reads best/ once a session, at its first keep: the next keep reads it again.
void ForgetKeptGames();

// The journal of a session that runs now: best/.session-<start>-<process>.rec, written as
// the session goes and locked while it runs (flock on POSIX; on Windows a file open in
// another process cannot be removed), so that another window never takes it for a
// dead one. Before it is made, the journals of sessions that died (none holds their
// lock) are removed: their games that ranked were kept as they ended. Returns the file,
// open for reading and writing, with its name inside best/; nullptr with the reason.
std::FILE* OpenJournal(std::string& name, std::string& reason);

// Removes this session's journal `name` at its end.
void RemoveJournal(const std::string& name);

// The name a kept game's record gets: 20261224-180000-game3.rec.
std::string KeptFileName(const GameResult& game);

// Keeps `text`, the record of a session up to the end of `game`, in best/ when the game
// ranks among the ten best, and removes the records that fall beyond ten. False with the
// reason when it could not be written.
bool KeepIfBest(const std::string& text, const GameResult& game, std::string& error);
// The same for a text held anywhere (the window's journal, mapped).
bool KeepTextIfBest(std::string_view text, const GameResult& game, std::string& error);

// The window's recording: as StartRecording(path, true, error) of session/record.h, the
// session written to a journal in best/ as it goes (the journals of sessions that died
// removed first), and each game that ranks kept from it by KeepIfBest. When best/ cannot
// hold a journal, that is said on standard error and a temporary file stands in.
bool StartRecordingInBest(const std::string& path, std::string& error);

// The table `zader --best` prints: rank, score, level, length (m:ss), date, file.
std::string BestTable(const std::vector<KeptGame>& kept);

// The length of `frames` frames as m:ss.
std::string GameLength(uint64_t frames);
