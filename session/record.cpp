// The recorder of every session in the window and in zader-sim.

#include "session/record.h"

#include <cstdio>
#include <memory>

#include "machine/driver.h"
#include "machine/machine.h"
#include "machine/textfile_overlay.h"
#include "session/dump.h"
#include "session/games.h"
#include "session/replay.h"
#include "session/script.h"
#include "session/script_files.h"
#include "session/verify.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void PlaceHere();
void NoteGames();

struct Recording : MachineDriver {
    // zader-sim's runner drives the session it records; the window's player needs none.
    void OnWait(WaitReason reason) override {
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
        PlaceHere();
        body.append("quit\n");
        closed = true;
        finalDump = DumpJson({});
    }

    MachineDriver* inner = nullptr;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string path;
    bool keepBest = false;
    RunOptions options;
    GameWatch watch;
    std::string body;  // the commands and the notes of the games so far
    // Where the script stands: the frames ended and the polls counted when it was
    // last taken up. A script is first taken up at the program's first poll.
    uint64_t frames = 0;
    uint64_t polls = 1;
    uint8_t prefix = 0;     // 128 after an 0xE0 byte
    bool closed = false;    // ended by closing the window
    std::string finalDump;  // the state as the window was closed
};

Recording* recording = nullptr;
GameKeeper keeper = nullptr;

// Brings the script up to where the program stands now: the frame end it has just
// reached, or the poll it is in.
void PlaceHere() {
    Recording& r = *recording;
    const bool atFrameEnd = machine.framesEnded > 0 && machine.waitPolls == machine.pollsAtFrameEnd;
    if (machine.framesEnded > r.frames) {
        r.body.append("frames ")
            .append(std::to_string(machine.framesEnded - r.frames))
            .append("\n");
        r.frames = machine.framesEnded;
        r.polls = machine.pollsAtFrameEnd;
    }
    if (!atFrameEnd && machine.waitPolls > r.polls) {
        r.body.append("polls ").append(std::to_string(machine.waitPolls - r.polls)).append("\n");
        r.polls = machine.waitPolls;
    }
}

// Every byte the keyboard controller passes on, as the key it stands for. The bytes
// of one key come together, so an 0xE0 is always followed by its key's byte.
void TapKeyboard(uint8_t byte) {
    Recording& r = *recording;
    if (byte == 0xE0) {
        r.prefix = 128;
        return;
    }
    const int code = (byte & 0x7F) + r.prefix;
    r.prefix = 0;
    PlaceHere();
    r.body.append((byte & 0x80) != 0 ? "up " : "down ").append(std::to_string(code)).append("\n");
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

// At each wait: a game that has just ended is noted, and kept when it ranks among the
// ten best. The record kept ends here, so that its replay ends where the game did.
void NoteGames() {
    Recording& r = *recording;
    if (!r.watch.Observe()) {
        return;
    }
    GameResult ended = r.watch.Games().back();
    ended.at = UtcNow();
    PlaceHere();
    r.body.append(GameLine(ended)).append("\n");
    if (!r.keepBest) {
        return;
    }
    const std::string text = Header() + r.body + "# final " + DumpJson({}) + "\n";
    std::string error;
    if (keeper != nullptr && !keeper(text, ended, error)) {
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
        r.body.append("frames 1\n");
    } else if (!r.closed) {
        PlaceHere();  // a script ended it where it stood: so does the replay
    }
    if (!r.file) {
        return;
    }
    std::string text = Header() + r.body;
    // Closed, the program is taken to end where it stood: a replay quits there too,
    // before the game puts the machine back on its way out.
    text.append("# final ").append(r.closed ? r.finalDump : DumpJson({})).append("\n");
    if (std::fputs(text.c_str(), r.file.get()) < 0 || std::fclose(r.file.release()) != 0) {
        std::fprintf(stderr, "zader: cannot write the record %s\n", r.path.c_str());
    }
}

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
    SetDriver(&session);
    return true;
}

MachineDriver* RecordAround(MachineDriver* inner, uint32_t timeOfDay) {
    recording->inner = inner;
    recording->TimeOfDay(timeOfDay);
    return recording;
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
