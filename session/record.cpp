// The recorder of every session in the window, in zader-sim and in the page. The session
// is written as it goes to a journal (a file of best/ for the window, an anonymous
// temporary file for zader-sim's --record, a stream into the browser's storage for the
// page), never held in memory.
//
// Sections: the recording | the journal | the lines and the notes | starting and ending

#include "session/record.h"

// The page's journal is no file (it is in the browser's storage), so it maps none.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <memory>
#include <string_view>

#include "machine/driver.h"
#include "machine/machine.h"
#include "machine/textfile_overlay.h"
#include "session/dump.h"
#include "session/games.h"
#include "session/replay.h"
#include "session/script.h"
#include "session/script_files.h"
#include "session/verify.h"

// ---------------------------------------------------------------- the recording

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void PlaceHere();
void NoteGames();
void StopAtBound();
void Append(std::string_view text);

struct Recording : MachineDriver {
    // zader-sim's runner drives the session it records; the window's player needs none.
    void OnWait(WaitReason reason) override {
        StopAtBound();
        NoteGames();  // before the runner goes on, as a replay sees it
        if (inner != nullptr) {
            inner->OnWait(reason);
        }
    }
    void OnTimePassed() override {
        if (inner != nullptr) {
            inner->OnTimePassed();
        }
    }
    void OnFrameEnd() override {
        StopAtBound();
        NoteGames();
        if (inner != nullptr) {
            inner->OnFrameEnd();
        }
    }
    uint64_t WakeLimit() const override {
        return inner != nullptr ? inner->WakeLimit() : UINT64_MAX;
    }
    // The time of day the game is seeded from goes into the record's first line.
    uint32_t TimeOfDay(uint32_t clockValue) override {
        options.timeOfDayGiven = true;
        options.timeOfDay = clockValue;
        return clockValue;
    }
    // Closed, the program is taken to end where it stood.
    void OnClose() override {
        if (closed) {
            return;  // stopped at the bound already
        }
        PlaceHere();
        Append("quit\n");
        closed = true;
        finalDump = DumpJson({});
    }

    MachineDriver* inner = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string path;
    bool keepBest = false;
    RunOptions options;
    GameWatch watch;
    // The record so far, its opening lines first: the journal when there is one (its
    // name in best/ when it is the window's, removed at the end), else in memory.
    std::unique_ptr<std::FILE, FileCloser> journal;
    std::string journalName;
    // best/'s own calls, set only for the window's session in best/, so that a program
    // that keeps its games elsewhere (the page) links none of best/'s file handling; the
    // page's keep of its journal.
    bool (*ranks)(const std::string& score) = nullptr;
    bool (*keepText)(std::string_view text, const GameResult& game, std::string& error) = nullptr;
    void (*removeJournal)(const std::string& name) = nullptr;
    bool (*keepJournal)(std::string_view final, const GameResult& game,
                        std::string& error) = nullptr;
    bool headerWritten = false;
    bool journalFailed = false;  // said once
    std::string body;            // the commands and the notes of the games, in memory
    // Where the script stands: the frames ended and the polls counted when it was
    // last taken up. A script is first taken up at the program's first poll.
    uint64_t frames = 0;
    uint64_t polls = 1;
    uint8_t prefix = 0;     // 128 after an 0xE0 byte
    bool closed = false;    // ended by closing the window, or stopped at the bound
    std::string finalDump;  // the state as the window was closed
    uint64_t asked = 0;     // the frames plus polls of the record so far
    uint64_t bytes = 0;     // its length so far
};

Recording* recording = nullptr;
GameKeeper keeper = nullptr;
uint64_t recordBound = kDefaultMaxFrames;

std::string Header();

// ---------------------------------------------------------------- the journal

// Writes to the journal what it must hold: false once it cannot.
bool Write(std::string_view text) {
    Recording& r = *recording;
    if (std::fwrite(text.data(), 1, text.size(), r.journal.get()) != text.size() &&
        !r.journalFailed) {
        r.journalFailed = true;
        std::fprintf(stderr,
                     "zader: cannot write the session's journal: games are no longer kept\n");
    }
    return !r.journalFailed;
}

// The journal's opening lines, and what was held back for them.
void WriteHeader() {
    Recording& r = *recording;
    r.headerWritten = true;
    Write(Header());
    Write(r.body);
    r.body.clear();
    r.body.shrink_to_fit();
}

// Adds `text` to the record: to the journal, or to memory. The journal opens with the
// time of day the game is seeded from, which the window knows only after the title:
// what comes before it (the title's keys, lost in the game too) waits in memory.
void Append(std::string_view text) {
    Recording& r = *recording;
    r.bytes += text.size();
    if (!r.journal || (!r.headerWritten && !r.options.timeOfDayGiven)) {
        r.body.append(text);
        return;
    }
    if (!r.headerWritten) {
        WriteHeader();
    }
    Write(text);
}

// Writes out what the journal's stream holds, its opening lines first if they wait still:
// false once it cannot.
bool FlushJournal() {
    Recording& r = *recording;
    if (!r.headerWritten) {
        WriteHeader();
    }
    return !r.journalFailed && std::fflush(r.journal.get()) == 0;
}

// Hands the record so far to `take` piece by piece, from its first line: false when the
// journal cannot be read back (or `take` says so).
template <typename Take>
bool ReadBack(Take take) {
    Recording& r = *recording;
    if (!r.journal) {
        return take(std::string_view(Header())) && take(std::string_view(r.body));
    }
    if (!FlushJournal()) {
        return false;
    }
    std::FILE* journal = r.journal.get();
    const long end = std::ftell(journal);
    if (end < 0 || std::fseek(journal, 0, SEEK_SET) != 0) {
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (long left = end; ok && left > 0;) {
        const size_t want =
            left < static_cast<long>(sizeof buffer) ? static_cast<size_t>(left) : sizeof buffer;
        const size_t got = std::fread(buffer, 1, want, journal);
        ok = got == want && take(std::string_view(buffer, got));
        left -= static_cast<long>(got);
    }
    // Back to the end for the lines still to come (a stream read switches to writing
    // only after a seek).
    return std::fseek(journal, end, SEEK_SET) == 0 && ok;
}

// ---------------------------------------------------------------- the lines and the notes

// Brings the script up to where the program stands now: the frame end it has just
// reached, or the poll it is in.
void PlaceHere() {
    Recording& r = *recording;
    const bool atFrameEnd = machine.framesEnded > 0 && machine.waitPolls == machine.pollsAtFrameEnd;
    if (machine.framesEnded > r.frames) {
        Append("frames " + std::to_string(machine.framesEnded - r.frames) + "\n");
        r.asked += machine.framesEnded - r.frames;
        r.frames = machine.framesEnded;
        r.polls = machine.pollsAtFrameEnd;
    }
    if (!atFrameEnd && machine.waitPolls > r.polls) {
        Append("polls " + std::to_string(machine.waitPolls - r.polls) + "\n");
        r.asked += machine.waitPolls - r.polls;
        r.polls = machine.waitPolls;
    }
}

// What PlaceHere would add to the frames plus polls of the record now.
uint64_t StepsToHere() {
    const Recording& r = *recording;
    const bool atFrameEnd = machine.framesEnded > 0 && machine.waitPolls == machine.pollsAtFrameEnd;
    uint64_t steps = 0;
    uint64_t polls = r.polls;
    if (machine.framesEnded > r.frames) {
        steps = machine.framesEnded - r.frames;
        polls = machine.pollsAtFrameEnd;
    }
    if (!atFrameEnd && machine.waitPolls > polls) {
        steps += machine.waitPolls - polls;
    }
    return steps;
}

// Every reader refuses a record of more frames plus polls than the bound, or longer than
// kMaxScriptBytes, so a session that reaches either is recorded no further: its record ends there
// as a closed window's does, and the games after it are not kept. Looked at every poll and frame
// end, each of which adds one at most, so the record stops at the bound exactly.
void StopAtBound() {
    // Room for the opening lines, the last lines and the final dump of a record that
    // stops at its length: every reader refuses one longer than kMaxScriptBytes (a key
    // held for days repeats 24.7 times a second, 38 MB a day).
    constexpr uint64_t kRoomAtTheEnd = uint64_t{1} << 20;
    Recording& r = *recording;
    const bool full = r.bytes + kRoomAtTheEnd >= kMaxScriptBytes;
    if (r.closed || (r.asked + StepsToHere() < recordBound && !full)) {
        return;
    }
    PlaceHere();
    Append("quit\n");
    r.closed = true;
    r.finalDump = DumpJson({});
    if (r.journal) {
        std::fflush(r.journal.get());
    }
    if (full) {
        std::fprintf(stderr,
                     "zader: the session's record has reached %llu bytes, near the most a "
                     "record holds: it is recorded no further, and its later games are not "
                     "kept\n",
                     static_cast<unsigned long long>(r.bytes));
    } else {
        std::fprintf(stderr,
                     "zader: the session has reached %llu frames plus polls, the most a record "
                     "holds: it is recorded no further, and its later games are not kept\n",
                     static_cast<unsigned long long>(recordBound));
    }
}

// Every byte the keyboard controller passes on, as the key it stands for. The bytes
// of one key come together, so an 0xE0 is always followed by its key's byte.
void TapKeyboard(uint8_t byte) {
    Recording& r = *recording;
    if (r.closed) {
        return;
    }
    if (byte == 0xE0) {
        r.prefix = 128;
        return;
    }
    const int code = (byte & 0x7F) + r.prefix;
    r.prefix = 0;
    PlaceHere();
    Append(((byte & 0x80) != 0 ? "up " : "down ") + std::to_string(code) + "\n");
}

// The record's opening lines: how to replay it, what it was made with and on.
std::string Header() {
    const Recording& r = *recording;
    std::string text = HashBangLine(r.options) + "\n";
    // zaderdata as the game read it at start-up, wherever the backend keeps it.
    std::string settings;
    if (FirstTextFileRead("zaderdata", settings)) {
        text.append(SettingsLines(settings));
    }
    text.append(
        "# A session of zader. Replay it with zader-sim (the line above checks\n"
        "# Colision.tbl; the zaderdata-hex lines are the settings it started with), with\n"
        "# zader --replay, or prove its games with zader-sim --verify. Each game's end is\n"
        "# noted as it happens; the last line is the program's own dump at the end.\n");
    return text;
}

// Keeps the game that has just ended from the journal without a copy of it in memory:
// the final dump goes on the journal's end for the moment, the journal is mapped and
// saved as it stands, and the dump is cut off again. True when that was done, the game
// kept or its failure said; false where the journal cannot be mapped (Windows), and
// the caller keeps it from a copy.
bool KeepFromJournal(const GameResult& ended) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    static_cast<void>(ended);
    return false;
#else
    Recording& r = *recording;
    if (!r.headerWritten) {
        WriteHeader();
    }
    std::FILE* journal = r.journal.get();
    const long end = std::ftell(journal);
    if (r.journalFailed || end < 0) {
        return false;
    }
    const std::string final = "# final " + DumpJson({}) + "\n";
    const size_t size = static_cast<size_t>(end) + final.size();
    void* mapped = MAP_FAILED;
    if (std::fwrite(final.data(), 1, final.size(), journal) == final.size() &&
        std::fflush(journal) == 0) {
        mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(journal), 0);
    }
    std::clearerr(journal);
    bool done = false;
    if (mapped != MAP_FAILED) {
        std::string error;
        if (!r.keepText(std::string_view(static_cast<const char*>(mapped), size), ended, error)) {
            std::fprintf(stderr, "zader: game %d (score %s) cannot be kept: %s\n", ended.number,
                         ended.score.c_str(), error.c_str());
        }
        munmap(mapped, size);
        done = true;
    }
    // The session goes on from the game's note, as if the dump had never been there.
    if (ftruncate(fileno(journal), end) != 0 || std::fseek(journal, end, SEEK_SET) != 0) {
        r.journalFailed = true;
        std::fprintf(stderr,
                     "zader: cannot write the session's journal: games are no longer kept\n");
    }
    return done;
#endif
}

// At each wait: a game that has just ended is noted, and kept when it ranks among the
// ten best. The record kept ends here, so that its replay ends where the game did.
void NoteGames() {
    Recording& r = *recording;
    if (!r.watch.Observe() || r.closed) {
        return;
    }
    GameResult ended = r.watch.Games().back();
    ended.at = UtcNow();
    PlaceHere();
    Append(GameLine(ended) + "\n");
    if (r.journal) {
        std::fflush(r.journal.get());  // a game that has ended is on the disk
    }
    // The window's games are read back from the journal only when they rank.
    if (!r.keepBest || keeper == nullptr || (r.ranks != nullptr && !r.ranks(ended.score))) {
        return;
    }
    std::string error;
    if (r.journal && r.keepText != nullptr && KeepFromJournal(ended)) {
        return;
    }
    // The page's journal is kept where it stands, flushed: only the dump goes with it.
    const bool inPlace = r.journal && r.keepJournal != nullptr;
    std::string text;
    if (inPlace ? !FlushJournal() : !ReadBack([&text](std::string_view piece) {
            text.append(piece);
            return true;
        })) {
        std::fprintf(stderr,
                     "zader: game %d (score %s) cannot be kept: the journal cannot be read\n",
                     ended.number, ended.score.c_str());
        return;
    }
    text.append("# final ").append(DumpJson({})).append("\n");
    if (!(inPlace ? r.keepJournal(text, ended, error) : keeper(text, ended, error))) {
        // The game plays on: a game that cannot be kept is no reason to stop.
        std::fprintf(stderr, "zader: game %d (score %s) cannot be kept: %s\n", ended.number,
                     ended.score.c_str(), error.c_str());
    }
}

void WriteRecord(bool programEnded) {
    Recording& r = *recording;
    if (!r.closed && programEnded) {
        // The program ended on its own after the last poll or frame end: the replay
        // runs on from there until it ends too.
        PlaceHere();
        Append("frames 1\n");
    } else if (!r.closed) {
        PlaceHere();  // a script ended it where it stood: so does the replay
    }
    if (r.file) {
        std::FILE* out = r.file.get();
        // Closed, the program is taken to end where it stood: a replay quits there too,
        // before the game puts the machine back on its way out.
        const std::string final = "# final " + (r.closed ? r.finalDump : DumpJson({})) + "\n";
        const bool copied = ReadBack([out](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
        });
        if (!copied || std::fputs(final.c_str(), out) < 0 || std::fclose(r.file.release()) != 0) {
            std::fprintf(stderr, "zader: cannot write the record %s\n", r.path.c_str());
        }
    }
    // The journal has done its work: the games that ranked were kept as they ended.
    r.journal.reset();
    if (!r.journalName.empty() && r.removeJournal != nullptr) {
        r.removeJournal(r.journalName);
    }
}

// ---------------------------------------------------------------- starting and ending

Recording& NewRecording() {
    static std::unique_ptr<Recording> fresh;
    fresh = std::make_unique<Recording>();
    Recording& session = *fresh;
    session.options.dumpAtExit = true;
    session.options.madeBy = ProgramVersion();
    uint32_t crc = 0;
    if (FileCrc32("Colision.tbl",
                  crc)) {  // a missing file: the game reports it, and so will a replay
        session.options.checks.push_back(DataCheck{"Colision.tbl", crc});
    }
    recording = &session;
    machine.keyboardTap = TapKeyboard;
    return session;
}

}  // namespace

bool StartRecording(const std::string& path, bool keepBest, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file;
    if (!path.empty()) {
        file.reset(std::fopen(path.c_str(), "wb"));
        if (!file) {
            error = "cannot write the record " + path;
            return false;
        }
    }
    Recording& session = NewRecording();
    session.file = std::move(file);
    session.path = path;
    session.keepBest = keepBest;
    if (!path.empty()) {
        // The whole session goes to `path` at the end, from a file of its own meanwhile.
        session.journal.reset(std::tmpfile());
    }
    SetDriver(&session);
    return true;
}

void RecordIntoBest(std::FILE* journal, const std::string& name, const BestCalls& calls) {
    Recording& session = *recording;
    session.ranks = calls.ranks;
    session.keepText = calls.keepText;
    session.removeJournal = calls.removeJournal;
    session.keepJournal = calls.keepJournal;
    if (journal != nullptr) {
        session.journal.reset(journal);
        session.journalName = name;
    }
}

MachineDriver* RecordAround(MachineDriver* inner, uint32_t timeOfDay) {
    recording->inner = inner;
    recording->TimeOfDay(timeOfDay);
    return recording;
}

void SetRecordBound(uint64_t most) {
    recordBound = most;
}

void SetGameKeeper(GameKeeper keep) {
    keeper = keep;
}

void EndRecording(bool programEnded) {
    if (recording != nullptr) {
        WriteRecord(programEnded);
        machine.keyboardTap = nullptr;
        recording = nullptr;
    }
}

void EndSession(int code, bool replayStopped) {
    if (recording != nullptr) {
        EndRecording(true);
        SetDriver(nullptr);
    }
    EndReplay(code, replayStopped);
}
