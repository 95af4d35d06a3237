// The ten best games kept in best/: listing, ranking, keeping and the table, and the
// journals of the sessions that run.
//
// Sections: names | listing | ranking | keeping | journals | the table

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
#include "session/games.h"
#include "session/record.h"
#include "session/script.h"
#include "session/script_files.h"

// ---------------------------------------------------------------- names

namespace {

// One frame is 15360 clocks of the timer's 1,193,182 Hz input: 77.68 frames a second.
constexpr double kFramesPerSecond = 1193182.0 / 15360.0;

// The size test asks for something before the ending: "a.rec" passes and ".rec" does not. The dot
// test drops hidden files.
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

// ---------------------------------------------------------------- listing

namespace {

// A record in best/ is read only as far as the listing needs: its first line (a record
// of ours: "#! zader-sim ... --made-by ...") and its "# game" notes, the last of which
// is the game it was kept for. The file is streamed, and between notes only a '#' at
// the start of a line is looked for, so a huge file of commands costs little more than
// its reading.
constexpr size_t kNoteBytes = 4096;  // a longer first line or game note is not ours
constexpr std::string_view kGameNote = "# game ";

bool ReadKeptGame(const std::string& path, GameResult& last, std::string& reason) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file) {
        reason = "cannot read it";
        return false;
    }
    std::string line;        // the first line or a line starting with '#', as it comes
    bool collecting = true;  // inside such a line (the first line comes first)
    bool lineStart = false;  // outside one: the next byte starts a line
    bool firstLine = true;
    int lineNumber = 1;
    int games = 0;
    size_t total = 0;
    // What one line read whole says: false with the reason when it is not ours.
    const auto take = [&]() {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (firstLine) {
            firstLine = false;
            RunOptions options;
            std::vector<std::string> words = Words(line);
            std::vector<std::string> rest;
            std::string error;
            if (words.size() < 2 || words[0] != "#!" || words[1] != "zader-sim" ||
                !ParseRunOptions(std::vector<std::string>(words.begin() + 2, words.end()), options,
                                 rest, error) ||
                !rest.empty() || options.madeBy.empty()) {
                reason = "line 1: not a record of zader (#! zader-sim ... --made-by ...)";
                return false;
            }
            return true;
        }
        if (!line.starts_with(kGameNote)) {
            return true;  // a comment shorter than a game note's start
        }
        GameResult game;
        std::string why;
        if (!ReadGameNote(line, game, why) || game.number != games + 1) {
            reason = "line " + std::to_string(lineNumber) + ": " + line + ": " +
                     (why.empty() ? "the games are numbered 1, 2, 3 ... in order" : why);
            return false;
        }
        ++games;
        last = game;
        return true;
    };
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0) {
            break;
        }
        total += got;
        if (total > kMaxScriptBytes) {
            reason = "longer than a record may be (64 MiB)";
            return false;
        }
        const char* at = buffer.data();
        const char* const end = at + got;
        while (at < end) {
            if (collecting) {
                const auto* newline = static_cast<const char*>(std::memchr(at, '\n', end - at));
                const char* stop = newline != nullptr ? newline : end;
                const size_t taken = std::min<size_t>(stop - at, kNoteBytes + 1 - line.size());
                line.append(at, taken);
                if (!firstLine && line.size() >= kGameNote.size() && !line.starts_with(kGameNote)) {
                    collecting = false;  // another comment (the final dump): passed over
                    at += taken;
                    continue;
                }
                if (line.size() > kNoteBytes) {
                    reason = "line " + std::to_string(lineNumber) + ": longer than a note of ours";
                    return false;
                }
                if (newline == nullptr) {
                    break;
                }
                at = newline + 1;
                if (!take()) {
                    return false;
                }
                collecting = false;
                lineStart = true;
                ++lineNumber;
                continue;
            }
            if (lineStart && *at == '#') {
                collecting = true;
                line.clear();
                continue;
            }
            // Inside a line of no interest, which goes on up to a '#' that starts a
            // line: the line ends passed over are counted for the messages.
            lineStart = false;
            const auto* hash = static_cast<const char*>(std::memchr(at, '#', end - at));
            const char* stop = hash != nullptr ? hash : end;
            lineNumber += static_cast<int>(std::count(at, stop, '\n'));
            if (hash == nullptr) {
                lineStart = end[-1] == '\n';
                break;
            }
            collecting = hash > at && hash[-1] == '\n';
            line.clear();
            at = collecting ? hash : hash + 1;
        }
    }
    if (std::ferror(file.get()) != 0) {
        reason = "cannot read it";
        return false;
    }
    if (collecting && !line.empty() && !take()) {
        return false;  // a last line without its line end
    }
    if (firstLine) {
        reason = "empty";
        return false;
    }
    if (games == 0) {
        reason = "no game in it";
        return false;
    }
    return true;
}

}  // namespace

std::string BestFolderTrouble() {
    struct stat status {};
    if (stat(kBestFolder, &status) != 0) {
        return errno == ENOENT
                   ? ""
                   : std::string("cannot look at ") + kBestFolder + ": " + std::strerror(errno);
    }
    return S_ISDIR(status.st_mode) ? "" : std::string(kBestFolder) + " is not a folder";
}

std::vector<KeptGame> ListBest(std::vector<std::string>* skipped) {
    std::vector<KeptGame> kept;
    DIR* directory = opendir(kBestFolder);
    if (directory == nullptr) {
        return kept;  // nothing kept yet, or best/ is no folder (BestFolderTrouble)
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
        GameResult game;
        std::string reason;
        if (!ReadKeptGame(path, game, reason)) {
            if (skipped != nullptr) {
                skipped->push_back(path + ": ");
                skipped->back().append(reason);
            }
            continue;
        }
        kept.push_back(KeptGame{name, game});
    }
    std::sort(kept.begin(), kept.end(), BetterGame);
    return kept;
}

// ---------------------------------------------------------------- ranking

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

// ---------------------------------------------------------------- keeping

namespace {

// The names KeepIfBest gives: 20261224-180000-game3.rec. Nothing else in best/ is ever
// removed, whatever it is called.
bool IsGameMadeName(std::string_view name) {
    constexpr std::string_view kShape = "dddddddd-dddddd-game";
    if (name.size() < kShape.size() + 5 || !name.ends_with(".rec")) {
        return false;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kShape[i] == 'd' ? !digit : name[i] != kShape[i]) {
            return false;
        }
    }
    const std::string_view number = name.substr(kShape.size(), name.size() - kShape.size() - 4);
    return number[0] != '0' && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// best/ is a link to another folder: nothing is removed there, since what lies at the
// link's end is not known to be ours.
bool BestIsLink() {
#ifdef _WIN32
    return false;  // the game's files have no links there (machine/host.h)
#else
    struct stat status {};
    return LinkStatus(kBestFolder, status) && S_ISLNK(status.st_mode);
#endif
}

// A keep killed while it wrote leaves NAME.rec.XXXXXXXX.tmp behind, and each kept game
// has a name of its own, so the next save of the same name, which would tidy it, never
// comes. Those of our names, regular files of ours more than a minute old (a younger one
// may be another window keeping a game now), are kept under their game's name when
// they hold a game that ranks, and removed otherwise.
void TakeInLeftovers(std::vector<KeptGame>& kept) {
    constexpr time_t kLeftoverSeconds = 60;
    constexpr size_t kDrawnEnd = 13;  // ".XXXXXXXX.tmp"
    if (BestIsLink()) {
        return;
    }
    DIR* directory = opendir(kBestFolder);
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name.size() > kDrawnEnd && IsGameMadeName(name.substr(0, name.size() - kDrawnEnd)) &&
            IsTemporaryName(name.substr(0, name.size() - kDrawnEnd), name)) {
            leftovers.emplace_back(name);
        }
    }
    closedir(directory);
    const time_t now = std::time(nullptr);
    for (const std::string& name : leftovers) {
        const std::string path = std::string(kBestFolder) + "/" + name;
        struct stat status {};
        if (!LinkStatus(path.c_str(), status) || !S_ISREG(status.st_mode) ||
            now - status.st_mtime <= kLeftoverSeconds) {
            continue;
        }
#ifndef _WIN32
        if (status.st_uid != geteuid()) {
            continue;  // someone else's
        }
#endif
        GameResult game;
        std::string reason;
        const bool ranks = ReadKeptGame(path, game, reason) && !game.at.empty() &&
                           RanksAmongBest(kept, game.score);
        const std::string keptName = ranks ? KeptFileName(game) : "";
        struct stat taken {};
        if (ranks && !LinkStatus((std::string(kBestFolder) + "/" + keptName).c_str(), taken) &&
            std::rename(path.c_str(), (std::string(kBestFolder) + "/" + keptName).c_str()) == 0) {
            kept.push_back(KeptGame{keptName, game});
            std::sort(kept.begin(), kept.end(), BetterGame);
        } else {
            RemoveFileIn(kBestFolder, name);
        }
    }
}

// Removes the games beyond the ten best, of the names the game gives only.
void PruneBeyondTen(std::vector<KeptGame>& kept) {
    if (kept.size() <= kKeptGames) {
        return;
    }
    if (!BestIsLink()) {
        for (size_t i = kKeptGames; i < kept.size(); ++i) {
            if (IsGameMadeName(kept[i].file)) {
                RemoveFileIn(kBestFolder, kept[i].file);
            }
        }
    }
    kept.resize(kKeptGames);
}

}  // namespace

bool KeepIfBest(const std::string& text, const GameResult& game, std::string& error) {
    return KeepTextIfBest(text, game, error);
}

bool KeepTextIfBest(std::string_view text, const GameResult& game, std::string& error) {
    const std::string trouble = BestFolderTrouble();
    if (!trouble.empty()) {
        error = trouble;
        return false;
    }
    std::vector<KeptGame>& kept = KeptNow();
    TakeInLeftovers(kept);
    PruneBeyondTen(kept);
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
    PruneBeyondTen(kept);
    return true;
}

// ---------------------------------------------------------------- journals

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
    const int copy = dup(directory);
    DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
    if (listing == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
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

bool StartRecordingInBest(const std::string& path, std::string& error) {
    if (!StartRecording(path, true, error)) {
        return false;
    }
    SetGameKeeper(KeepIfBest);
    ForgetKeptGames();  // read at the first keep of this session
    std::string name;
    std::string reason;
    std::FILE* journal = OpenJournal(name, reason);
    if (journal == nullptr) {
        // The games are still offered to best/, which will most likely say why it cannot
        // keep them; the session is written to a temporary file meanwhile.
        std::fprintf(stderr, "zader: %s\n", reason.c_str());
        name.clear();
        if (path.empty()) {
            journal = std::tmpfile();  // else StartRecording's own stands in
        }
    }
    RecordIntoBest(journal, name, BestCalls{RanksNow, KeepTextIfBest, RemoveJournal, nullptr});
    return true;
}

// ---------------------------------------------------------------- the table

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
