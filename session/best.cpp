// The ten best games kept in best/: listing, ranking, keeping and the table.

#include "session/best.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "machine/host.h"
#include "machine/textfile_native.h"
#include "session/verify.h"

namespace {

// One frame is 15360 clocks of the timer's 1,193,182 Hz input: 77.68 frames a second.
constexpr double kFramesPerSecond = 1193182.0 / 15360.0;

bool IsKeptName(const std::string& name) {
    return name.size() > 4 && name.ends_with(".rec") && name[0] != '.';
}

// The journals of sessions: ".session-20270104-155428-4242.rec", and the name one has
// for a moment while it is made (".rec.new").
constexpr std::string_view kJournalStart = ".session-";
constexpr std::string_view kJournalEnd = ".rec";
constexpr std::string_view kJournalMaking = ".rec.new";

bool IsJournalName(std::string_view name) {
    return name.starts_with(kJournalStart) &&
           (name.ends_with(kJournalEnd) || name.ends_with(kJournalMaking));
}

// The games kept, as KeepIfBest keeps them up to date: read once a session, at its
// first game's end (an hour's record is half a megabyte to read as a record).
std::vector<KeptGame> keptGames;
bool keptRead = false;

std::vector<KeptGame>& KeptNow() {
    if (!keptRead) {
        keptGames = ListBest();
        keptRead = true;
    }
    return keptGames;
}

}  // namespace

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
        if (record.notes.games.empty()) {
            if (skipped != nullptr) {
                skipped->push_back(path + ": no game in it");
            }
            continue;
        }
        kept.push_back(KeptGame{name, record.notes.games.back()});
    }
    std::sort(kept.begin(), kept.end(), BetterGame);
    return kept;
}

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

void ForgetKeptGames() {
    keptRead = false;
    keptGames.clear();
}

bool RanksNow(const std::string& score) {
    return RanksAmongBest(KeptNow(), score);
}

bool KeepIfBest(const std::string& text, const GameResult& game, std::string& error) {
    std::vector<KeptGame>& kept = KeptNow();
    if (!RanksAmongBest(kept, game.score)) {
        return true;
    }
    const std::string name = KeptFileName(game);
    if (!SaveFileIn(kBestFolder, name, text, error)) {
        return false;
    }
    kept.erase(
        std::remove_if(kept.begin(), kept.end(), [&](const KeptGame& k) { return k.file == name; }),
        kept.end());
    kept.push_back(KeptGame{name, game});
    std::sort(kept.begin(), kept.end(), BetterGame);
    for (size_t i = kKeptGames; i < kept.size(); ++i) {
        RemoveFileIn(kBestFolder, kept[i].file);
    }
    return true;
}

namespace {

// Now as in a kept file's name: 20270104-155428.
std::string StampNow() {
    const std::tm utc = UtcTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

}  // namespace

#ifdef _WIN32

// Windows: a journal open in its session cannot be removed (the C runtime opens files
// without sharing their deletion), so a removal that fails leaves a live one alone.
std::FILE* OpenJournal(std::string& name, std::string& reason) {
    if (_mkdir(kBestFolder) != 0 && errno != EEXIST) {
        reason = std::string("cannot make the folder ") + kBestFolder + ": " + std::strerror(errno);
        return nullptr;
    }
    if (DIR* directory = opendir(kBestFolder)) {
        while (const dirent* entry = readdir(directory)) {
            if (IsJournalName(entry->d_name)) {
                std::remove((std::string(kBestFolder) + "/" + entry->d_name).c_str());
            }
        }
        closedir(directory);
    }
    name = std::string(kJournalStart) + StampNow() + "-" + std::to_string(_getpid()) +
           std::string(kJournalEnd);
    std::FILE* journal = std::fopen((std::string(kBestFolder) + "/" + name).c_str(), "w+b");
    if (journal == nullptr) {
        reason = std::string("cannot make the session's journal in ") + kBestFolder +
                 "/: " + std::strerror(errno);
    }
    return journal;
}

#else

namespace {

// Removes the journals in `directory` that no session holds: a journal is locked from
// before it has its name until its session ends. One still being named is left a
// minute, in case its session has yet to lock it.
void RemoveDeadJournals(int directory) {
    constexpr time_t kMakingSeconds = 60;
    DIR* listing = fdopendir(dup(directory));
    if (listing == nullptr) {
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!IsJournalName(name)) {
            continue;
        }
        const int fd = openat(directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            (!name.ends_with(kJournalMaking) || now - status.st_mtime > kMakingSeconds) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlinkat(directory, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(listing);
}

}  // namespace

std::FILE* OpenJournal(std::string& name, std::string& reason) {
    const std::string folder = kBestFolder;
    if (mkdir(kBestFolder, 0777) != 0 && errno != EEXIST) {
        reason = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    const int directory = open(kBestFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        reason = errno == ENOTDIR
                     ? folder + " is not a folder: the session has no journal there"
                     : "cannot open the folder " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    RemoveDeadJournals(directory);
    name = std::string(kJournalStart) + StampNow() + "-" + std::to_string(getpid()) +
           std::string(kJournalEnd);
    // Locked before it takes its name, so that no other session sees it unlocked.
    const std::string making =
        name.substr(0, name.size() - kJournalEnd.size()) + std::string(kJournalMaking);
    const int fd =
        openat(directory, making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* journal = nullptr;
    if (fd < 0) {
        reason = "cannot make the session's journal in " + folder + "/: " + std::strerror(errno);
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 ||
               renameat(directory, making.c_str(), directory, name.c_str()) != 0 ||
               (journal = fdopen(fd, "w+b")) == nullptr) {
        reason = "cannot make the session's journal in " + folder + "/: " + std::strerror(errno);
        unlinkat(directory, making.c_str(), 0);
        close(fd);
    }
    close(directory);
    return journal;
}

#endif

void RemoveJournal(const std::string& name) {
    std::remove((std::string(kBestFolder) + "/" + name).c_str());
}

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
