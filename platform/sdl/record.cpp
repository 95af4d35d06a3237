// Records and replays of a session in the window.
//
// Sections: recording | replaying

#include "platform/sdl/record.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "sim/dump.h"
#include "sim/runner.h"
#include "sim/script.h"

namespace {

constexpr const char* kDataFiles[] = {"Colision.tbl", "zaderdata"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// ---------------------------------------------------------------- recording

struct Recording {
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

struct Replay {
    std::unique_ptr<ScriptRunner> runner;
    uint32_t timeOfDay;
    uint64_t escapeSince = 0;  // clock of the Escape press, 0 while it is up
};

Replay* replay = nullptr;

// Escape held this long ends a replay (the keyboard has no other say in it).
constexpr uint64_t kEscapeHoldClocks = kTimerInputHz;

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
    static Replay session;
    session.runner =
        std::make_unique<ScriptRunner>(std::move(commands), options.dumpAtExit, "zader");
    session.timeOfDay = StartingTimeOfDay(options);
    replay = &session;
    return true;
}

bool Replaying() {
    return replay != nullptr;
}

uint32_t SessionTimeOfDay(uint32_t clockValue) {
    if (replay != nullptr) {
        return replay->timeOfDay;
    }
    if (recording != nullptr) {
        recording->options.timeOfDayGiven = true;
        recording->options.timeOfDay = clockValue;
    }
    return clockValue;
}

void SessionWindowClosed() {
    if (recording != nullptr) {
        PlaceHere();
        recording->body.append("quit\n");
        recording->closed = true;
        recording->finalDump = DumpJson({});
    }
    if (replay != nullptr) {
        replay->runner->Quit();
    }
}

void ReplayEscape(bool down) {
    if (replay != nullptr) {
        replay->escapeSince = down ? std::max<uint64_t>(BackendClock(), 1) : 0;
    }
}

void ReplayPollStarts(WaitReason reason) {
    if (replay == nullptr) {
        return;
    }
    if (replay->escapeSince != 0 && BackendClock() - replay->escapeSince >= kEscapeHoldClocks) {
        replay->runner->Quit();
    }
    replay->runner->OnWait(reason);
}

void ReplayTimePassed() {
    if (replay != nullptr) {
        replay->runner->OnTimePassed();
    }
}

void ReplayFrameEnds() {
    if (replay != nullptr) {
        replay->runner->OnFrameEnd();
    }
}

uint64_t ReplayWakeLimit() {
    return replay != nullptr ? replay->runner->WakeLimit() : UINT64_MAX;
}

void EndSession(int code, bool replayStopped) {
    if (recording != nullptr) {
        WriteRecord();
        machine.keyboardTap = nullptr;
        recording = nullptr;
    }
    if (replay != nullptr) {
        if (!replayStopped) {
            replay->runner->ProgramEnded(code);
        }
        replay = nullptr;
    }
}
