// The ten best games kept in best/: listing, ranking, keeping and the table.

#include "session/best.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "machine/host.h"
#include "machine/textfile_native.h"
#include "session/verify.h"

namespace {

// One frame is 15360 clocks of the timer's 1,193,182 Hz input: 77.68 frames a second.
constexpr double kFramesPerSecond = 1193182.0 / 15360.0;

// The size test asks for something before the ending: "a.rec" passes and ".rec" does not. The dot
// test drops hidden files.
bool IsKeptName(const std::string& name) {
    return name.size() > 4 && name.ends_with(".rec") && name[0] != '.';
}

}  // namespace

// Records equal in all three compare false both ways, as std::sort requires. Text order serves for
// the times because the largest unit comes first.
bool BetterGame(const KeptGame& a, const KeptGame& b) {
    if (a.game.score != b.game.score) {
        return a.game.score > b.game.score;  // seven digits each: their order is the number's
    }
    if (a.game.at != b.game.at) {
        return a.game.at < b.game.at;
    }
    return a.file < b.file;
}

std::vector<KeptGame> ListBest(std::vector<std::string>* skipped) {
    std::vector<KeptGame> kept;
    DIR* directory = opendir(kBestFolder);
    if (directory == nullptr) {
        return kept;  // nothing kept yet
    }
    std::vector<std::string> names;
    // Names are gathered first and the directory closed, so it is not held open while the records
    // are read.
    while (const dirent* entry = readdir(directory)) {
        if (IsKeptName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    for (const std::string& name : names) {
        const std::string path = std::string(kBestFolder) + "/" + name;
        struct stat status {};
        if (!LinkStatus(path.c_str(), status) || !S_ISREG(status.st_mode)) {
            if (skipped != nullptr) {
                skipped->push_back(path + ": not a regular file");
            }
            continue;
        }
        LoadedRecord record;
        std::string error;
        if (!LoadRecord(path, record, error)) {
            if (skipped != nullptr) {
                skipped->push_back(error);
            }
            continue;
        }
        // Without this test, back() below would be undefined on an empty list.
        if (record.notes.games.empty()) {
            if (skipped != nullptr) {
                skipped->push_back(path + ": no game in it");
            }
            continue;
        }
        // The record runs up to the end of the game it was kept for, so that game is the last one
        // noted; earlier games of the session may stand in it too.
        kept.push_back(KeptGame{name, record.notes.games.back()});
    }
    std::sort(kept.begin(), kept.end(), BetterGame);
    return kept;
}

// The list must be sorted best first. The size test guards the index, and a tie with the tenth
// does not rank: against "0004500", the same score gives false and "0004510" gives true.
bool RanksAmongBest(const std::vector<KeptGame>& kept, const std::string& score) {
    return kept.size() < kKeptGames || score > kept[kKeptGames - 1].game.score;
}

std::string KeptFileName(const GameResult& game) {
    // 2026-12-24T18:00:00Z -> 20261224-180000
    std::string stamp;
    for (const char c : game.at) {
        if (c >= '0' && c <= '9') {
            stamp += c;
        }
        if (stamp.size() == 8 && c == 'T') {
            stamp += '-';
        }
    }
    return stamp + "-game" + std::to_string(game.number) + ".rec";
}

// A game that does not rank is no failure, so it returns true with nothing written. The new record
// is saved before anything is removed, so a failed save leaves the older ones in place.
bool KeepIfBest(const std::string& text, const GameResult& game, std::string& error) {
    // Read once a session, at its first game's end (an hour's record is half a megabyte
    // to read as a record), then kept up to date here.
    static std::vector<KeptGame> kept = ListBest();
    if (!RanksAmongBest(kept, game.score)) {
        return true;
    }
    const std::string name = KeptFileName(game);
    if (!SaveFileIn(kBestFolder, name, text, error)) {
        return false;
    }
    // Saving under a name already listed must not leave two entries for one file: the lower one
    // could fall beyond ten and take the new record with it.
    kept.erase(
        std::remove_if(kept.begin(), kept.end(), [&](const KeptGame& k) { return k.file == name; }),
        kept.end());
    kept.push_back(KeptGame{name, game});
    std::sort(kept.begin(), kept.end(), BetterGame);
    // With ten listed and one added, index 10 is the lowest and its file goes.
    for (size_t i = kKeptGames; i < kept.size(); ++i) {
        RemoveFileIn(kBestFolder, kept[i].file);
    }
    return true;
}

// Fractions of a second are dropped: 4660 frames give 0:59 and 4661 give 1:00. Minutes do not roll
// into hours.
std::string GameLength(uint64_t frames) {
    const auto seconds = static_cast<uint64_t>(static_cast<double>(frames) / kFramesPerSecond);
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::string BestTable(const std::vector<KeptGame>& kept) {
    std::string table = "rank  score    level  length  date                 file\n";
    for (size_t i = 0; i < kept.size() && i < kKeptGames; ++i) {
        const GameResult& g = kept[i].game;
        std::string date = g.at;
        // Twenty characters is the length of 2026-12-24T18:00:00Z; the two pieces skip the T and
        // the Z. A time of another length is printed as it stands.
        if (date.size() == 20) {
            date = date.substr(0, 10) + " " + date.substr(11, 8) + " UTC";
        }
        char line[512];
        std::snprintf(line, sizeof line, "%4zu  %s  %5d  %6s  %-20s %s/%s\n", i + 1,
                      g.score.c_str(), g.level, GameLength(g.frames).c_str(), date.c_str(),
                      kBestFolder, kept[i].file.c_str());
        table += line;
    }
    if (kept.empty()) {
        table += "(no game kept yet)\n";
    }
    return table;
}
