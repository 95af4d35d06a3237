// The script runner: carries out a script's commands while the program waits, as
// zader-sim does on the headless machine and zader --replay does in the window.
// Installed as the machine's driver, it is called at every wait poll, after time has
// passed in a poll, and at every return of the frame wait.
#pragma once

#include <cstdint>
#include <string>

#include "machine/driver.h"
#include "platform/wait.h"
#include "session/script.h"

// Thrown when the run ends before the program does (quit, end of the script, stuck,
// a line that cannot be carried out): the exit status of the run.
struct ScriptEnd {
    int status;
};

// How a run of the program ended: the program's exit code (its own end, or a
// ProgramExit), or the script's status when the script ended it first.
struct RunEnd {
    int code;
    bool byScript;
};

// Runs the program (ZaderMain) on whatever machine and driver are set up.
RunEnd RunProgram();

class ScriptRunner : public MachineDriver {
public:
    ScriptRunner(Script script, bool dumpAtExit, const char* program);

    // A wait poll starts, before it lets time pass.
    void OnWait(WaitReason reason) override;
    // Time has passed inside a poll (to the next tick, or to WakeLimit()).
    void OnTimePassed() override;
    // The frame wait is about to return.
    void OnFrameEnd() override;
    // The latest clock a poll may sleep to before calling OnTimePassed.
    uint64_t WakeLimit() const override;

    // The program has ended with `code`: prints the end line (after the dump, with
    // --dump-at-exit).
    void ProgramEnded(int code) const;

    // Ends the run at once, as the quit command does (the window is closed).
    [[noreturn]] void Quit() const;

    // Prints no end line and no dump at the end (a verification gives its own verdict).
    void SetQuiet() { quiet_ = true; }

private:
    enum class Block { None, Frames, Ms, Polls, Idle };

    void Start();
    void Resume();
    void NoteProgress(uint64_t count);
    bool Execute(const Command& c);
    void WritePicture(const Command& c) const;
    [[noreturn]] void Refuse(const Command& c, const std::string& why) const;
    [[noreturn]] void End(const char* how, int status) const;

    Script script_;
    ScriptCursor cursor_;  // where the script stands
    Command command_;      // the command read last
    bool dumpAtExit_;
    bool quiet_ = false;
    const char* program_;
    bool started_ = false;
    Block block_ = Block::None;
    uint64_t target_ = 0;  // frames ended, clock or polls, by block_
    // The last progress of the blocking command: its start, or its last frame (frames)
    // or poll (polls); what was counted then, and the clock.
    uint64_t progressCount_ = 0;
    uint64_t progressClock_ = 0;
};
