// The script runner: the commands that let the program run block until their
// condition is met; the others are carried out at once.

#include "session/runner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "input/keyboard.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/screen_image.h"
#include "machine/textfile_errors.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "session/dump.h"
#include "session/fields.h"
#include "session/script_files.h"
#include "shell/zader.h"

namespace {

// 10 minutes of the clock, in timer input clocks.
constexpr uint64_t kStuckClocks = 600ull * kTimerInputHz;

// True when the whole `keyDown` table is zero. OnWait asks it before letting `idle` go, so a key
// still held keeps the script blocked.
bool NoKeyDown() {
    return std::all_of(std::begin(keyDown), std::end(keyDown), [](uint8_t k) { return k == 0; });
}

}  // namespace

ScriptRunner::ScriptRunner(Script script, bool dumpAtExit, const char* program)
    : script_(std::move(script)), dumpAtExit_(dumpAtExit), program_(program) {}

void ScriptRunner::OnWait(WaitReason reason) {
    Start();
    // The clock is renewed only when the poll count has moved since it was last noted, so waits
    // that add no poll still run towards the stuck limit.
    if (block_ == Block::Polls && machine.waitPolls != progressCount_) {
        NoteProgress(machine.waitPolls);
    }
    // `idle` is over only when the program waits for a key and none is held down. It can be met in
    // the same poll that started it, since Start() has already run.
    const bool idle = block_ == Block::Idle && reason == WaitReason::Key && NoKeyDown();
    if (idle || (block_ == Block::Polls && machine.waitPolls >= target_)) {
        Resume();
    }
}

void ScriptRunner::OnTimePassed() {
    // An `ms` block ends by the clock itself, so it is never judged stuck; the other blocks have
    // to show progress.
    if (block_ == Block::Ms) {
        if (BackendClock() >= target_) {
            Resume();
        }
    } else if (block_ != Block::None && BackendClock() - progressClock_ > kStuckClocks) {
        End("stuck", 65);
    }
}

// Start() comes first, so a script whose first chance is a frame end counts its `frames` from the
// number already reached.
void ScriptRunner::OnFrameEnd() {
    Start();
    if (block_ == Block::Frames) {
        NoteProgress(machine.framesEnded);
        if (machine.framesEnded >= target_) {
            Resume();
        }
    }
}

uint64_t ScriptRunner::WakeLimit() const {
    if (block_ == Block::None) {
        return UINT64_MAX;
    }
    // The 1 is added because OnTimePassed wants strictly more than `kStuckClocks`: this is the
    // first clock at which it would end the run as stuck.
    return block_ == Block::Ms ? target_ : progressClock_ + kStuckClocks + 1;
}

void ScriptRunner::NoteProgress(uint64_t count) {
    progressCount_ = count;
    progressClock_ = BackendClock();
}

void ScriptRunner::ProgramEnded(int code) const {
    if (dumpAtExit_) {
        PrintLine(DumpJson({}));
    }
    PrintLine("{\"end\":\"exit\",\"code\":" + std::to_string(code) + "," + WhereJson() + "}");
}

void ScriptRunner::Quit() const {
    End("quit", 0);
}

// Does not return: the exception unwinds through the running program up to RunProgram, which turns
// it into the exit status. The dump has to be printed before the end line, and a quiet run throws
// without either.
void ScriptRunner::End(const char* how, int status) const {
    if (quiet_) {
        throw ScriptEnd{status};
    }
    if (dumpAtExit_) {
        PrintLine(DumpJson({}));
    }
    PrintLine(std::string("{\"end\":\"") + how + "\"," + WhereJson() + "}");
    throw ScriptEnd{status};
}

void ScriptRunner::Start() {
    if (!started_) {
        started_ = true;
        Resume();
    }
}

// Carries out commands until one lets the program run, or the script ends.
void ScriptRunner::Resume() {
    block_ = Block::None;
    while (script_.Next(cursor_, command_)) {
        if (Execute(command_)) {
            // `frames` and `polls` are stuck only after 10 minutes without a frame or a
            // poll, however long they are; `idle` after 10 minutes from its start.
            NoteProgress(block_ == Block::Polls ? machine.waitPolls : machine.framesEnded);
            return;
        }
    }
    End("script", 0);
}

void ScriptRunner::Refuse(const Command& c, const std::string& why) const {
    const std::string shown = PrintableBytes(std::string(c.text) + ": " + why);
    std::fprintf(stderr, "%s: line %d: %s\n", program_, c.line, shown.c_str());
    throw ScriptEnd{64};
}

void ScriptRunner::WritePicture(const Command& c) const {
    std::string why;
    std::FILE* file = CreatePictureFile(c.path, why);
    if (file == nullptr) {
        Refuse(c, why);
    }
    const bool written = c.op == Op::Png ? WriteScreenPng(file) : WriteScreenRaw(file);
    // The file is closed whether or not the picture was written, and the close is checked too,
    // because buffered bytes may fail only then.
    if (std::fclose(file) != 0 || !written) {
        Refuse(c, "cannot write " + c.path);
    }
}

// Returns true for the commands that let the program run.
bool ScriptRunner::Execute(const Command& c) {
    const auto count = static_cast<uint64_t>(c.number);
    switch (c.op) {
        case Op::Frames:
            // A count of 0 does not block: Resume goes straight on to the next command.
            if (count == 0) {
                return false;
            }
            block_ = Block::Frames;
            // The target is an absolute count: with 40 frames ended, `frames 3` waits until
            // `framesEnded` reads 43.
            target_ = machine.framesEnded + count;
            return true;
        case Op::Ms:
            block_ = Block::Ms;
            // Rounded up to a whole clock, so the wait is not shorter than asked. `ms 0` gives the
            // present clock as target, yet still blocks until the next OnTimePassed.
            target_ = BackendClock() + (count * kTimerInputHz + 999) / 1000;
            return true;
        case Op::Polls:
            if (count == 0) {
                return false;
            }
            block_ = Block::Polls;
            target_ = machine.waitPolls + count;
            return true;
        case Op::Idle: block_ = Block::Idle; return true;
        case Op::Down:
        case Op::Up: DeliverKey(static_cast<uint8_t>(c.number), c.op == Op::Down); return false;
        case Op::Set: {
            StoreFieldValue(*c.field, c.element, c.value);
            std::string why;
            // The check follows the store because it looks at the machine as it now stands. A
            // refusal ends the run; the stored value is not taken back.
            if (c.field->boulderSlots && !BoulderSlotsHaveRoom(why)) {
                Refuse(c, why);
            }
            return false;
        }
        case Op::Dump: PrintLine(DumpJson(c.names)); return false;
        case Op::Pixel:
            // Rows come first in `pixels`. ParseCommand has already held x and y within the
            // screen, so they are not checked again.
            PrintLine("{\"pixel\":[" + std::to_string(c.x) + "," + std::to_string(c.y) +
                      "],\"colour\":" + std::to_string(machine.pixels[c.y][c.x]) + "}");
            return false;
        case Op::Png:
        case Op::Raw: WritePicture(c); return false;
        case Op::Quit: End("quit", 0);
    }
    return false;
}

RunEnd RunProgram() {
    try {
        // `byScript` tells apart equal numbers: a program's own exit code 64 and a refused
        // command's status 64 differ only in that flag.
        return RunEnd{ZaderMain(), false};
    } catch (const ProgramExit& exit) {
        // Closing the window, a run-time error or a failed start: the game has put the
        // machine back on its way out.
        return RunEnd{exit.code, false};
    } catch (const ScriptEnd& end) {
        return RunEnd{end.status, true};
    }
}
