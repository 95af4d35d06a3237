// Records and replays of a session in the window.
//
// Sections: recording | replaying

#include "session/record.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/timer.h"
#include "session/dump.h"
#include "session/runner.h"
#include "session/script.h"

namespace {

constexpr const char* kDataFiles[] = {"Colision.tbl", "zaderdata"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// ---------------------------------------------------------------- recording

void PlaceHere();

struct Recording : MachineDriver {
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

    std::unique_ptr<std::FILE, FileCloser> file;
    std::string path;
    RunOptions options;
    std::string body;  // the commands, written out at the end
    // Where the script stands: the frames ended and the polls counted when it was
    // last taken up. A script is first taken up at the program's first poll.
    uint64_t frames = 0;
    uint64_t polls = 1;
    uint8_t prefix = 0;     // 128 after an 0xE0 byte
    bool closed = false;    // ended by closing the window
    std::string finalDump;  // the state as the window was closed
};

Recording* recording = nullptr;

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

void WriteRecord() {
    Recording& r = *recording;
    if (!r.closed) {
        // The program ended on its own after the last poll or frame end: the replay
        // runs on from there until it ends too.
        PlaceHere();
        r.body.append("frames 1\n");
    }
    std::string text = HashBangLine(r.options) + "\n";
    text.append(
        "# A session of zader, recorded with --record. Replay it with zader-sim in a\n"
        "# directory holding the data files as they were (the line above checks them),\n"
        "# or with zader --replay. The last line is the window's own dump at the end.\n");
    text.append(r.body);
    // Closed, the program is taken to end where it stood: a replay quits there too,
    // before the game puts the machine back on its way out.
    text.append("# final ").append(r.closed ? r.finalDump : DumpJson({})).append("\n");
    if (std::fputs(text.c_str(), r.file.get()) < 0 || std::fclose(r.file.release()) != 0) {
        std::fprintf(stderr, "zader: cannot write the record %s\n", r.path.c_str());
    }
}

// ---------------------------------------------------------------- replaying

// Escape held this long ends a replay (the keyboard has no other say in it).
constexpr uint64_t kEscapeHoldClocks = kTimerInputHz;
constexpr int kEscapeCode = 1;

// The script runner, with the window's say in it: the player's keys are the record's,
// but for Escape held for a second; closing the window quits.
class WindowReplay : public ScriptRunner {
public:
    WindowReplay(std::vector<Command> commands, const RunOptions& options)
        : ScriptRunner(std::move(commands), options.dumpAtExit, "zader"),
          timeOfDay_(StartingTimeOfDay(options)) {}

    void OnWait(WaitReason reason) override {
        if (escapeSince_ != 0 && BackendClock() - escapeSince_ >= kEscapeHoldClocks) {
            Quit();
        }
        ScriptRunner::OnWait(reason);
    }
    bool PressesKeys() const override { return true; }
    void OnPlayerKey(int code, bool down) override {
        if (code == kEscapeCode) {
            escapeSince_ = down ? std::max<uint64_t>(BackendClock(), 1) : 0;
        }
    }
    uint32_t TimeOfDay(uint32_t) override { return timeOfDay_; }
    void OnClose() override { Quit(); }

private:
    uint32_t timeOfDay_;
    uint64_t escapeSince_ = 0;  // clock of the Escape press, 0 while it is up
};

std::unique_ptr<WindowReplay> replay;

}  // namespace

bool StartRecording(const std::string& path, std::string& error) {
    static Recording session;
    session.file.reset(std::fopen(path.c_str(), "w"));
    if (!session.file) {
        error = "cannot write the record " + path;
        return false;
    }
    session.path = path;
    session.options.dumpAtExit = true;
    for (const char* name : kDataFiles) {
        uint32_t crc = 0;
        if (FileCrc32(name, crc)) {  // a missing file: the game reports it, and so will a replay
            session.options.checks.push_back(DataCheck{name, crc});
        }
    }
    recording = &session;
    machine.keyboardTap = TapKeyboard;
    SetDriver(&session);
    return true;
}

bool StartReplay(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<Command> commands;
    RunOptions options;
    if (!ParseScript(in, commands, options, error)) {
        error = path + ": " + error;
        return false;
    }
    if (!CheckDataFiles(options, error)) {
        return false;
    }
    replay = std::make_unique<WindowReplay>(std::move(commands), options);
    SetDriver(replay.get());
    return true;
}

void EndSession(int code, bool replayStopped) {
    if (recording != nullptr) {
        WriteRecord();
        machine.keyboardTap = nullptr;
        recording = nullptr;
        SetDriver(nullptr);
    }
    if (replay != nullptr) {
        if (!replayStopped) {
            replay->ProgramEnded(code);
        }
        SetDriver(nullptr);
        replay.reset();
    }
}
