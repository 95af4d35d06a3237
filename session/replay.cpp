// A record replayed in the window: the script runner with Escape held for a second and
// the window's close as the player's only say in it.

#include "session/replay.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "machine/backend.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "machine/textfile_overlay.h"
#include "platform/timer.h"
#include "session/runner.h"
#include "session/script.h"
#include "session/script_files.h"
#include "session/verify.h"

namespace {

// Escape held this long ends a replay (the keyboard has no other say in it).
constexpr uint64_t kEscapeHoldClocks = kTimerInputHz;
constexpr int kEscapeCode = 1;
// A game starts on a cleared screen (StartNewGame), at most a few frames before its
// phase is play: nothing drawn more than this many frames before it is ever seen.
constexpr uint64_t kFramesDrawnBeforeShown = 1024;

// The script runner, with the window's say in it: the player's keys are the record's,
// but for Escape held for a second; closing the window quits.
class WindowReplay : public ScriptRunner {
public:
    WindowReplay(Script script, const RunOptions& options, uint64_t shownFrom)
        : ScriptRunner(std::move(script), options.dumpAtExit, "zader"),
          timeOfDay_(StartingTimeOfDay(options)),
          shownFrom_(shownFrom) {}

    void OnWait(WaitReason reason) override {
        if (escapeSince_ != 0 && BackendClock() - escapeSince_ >= kEscapeHoldClocks) {
            Quit();
        }
        ScriptRunner::OnWait(reason);
    }
    bool PressesKeys() const override { return true; }
    bool FastForward() const override { return machine.framesEnded < shownFrom_; }
    bool DrawingUnseen() const override {
        return machine.framesEnded + kFramesDrawnBeforeShown < shownFrom_;
    }
    void OnPlayerKey(int code, bool down) override {
        if (code == kEscapeCode) {
            escapeSince_ = down ? std::max<uint64_t>(BackendClock(), 1) : 0;
        }
    }
    uint32_t TimeOfDay(uint32_t) override { return timeOfDay_; }
    void OnClose() override { Quit(); }

private:
    uint32_t timeOfDay_;
    uint64_t shownFrom_;        // frames ended when the game to show begins
    uint64_t escapeSince_ = 0;  // clock of the Escape press, 0 while it is up
};

std::unique_ptr<WindowReplay> replay;

}  // namespace

bool PrepareReplay(const LoadedRecord& record, std::string& error) {
    ClearTextFileOverlay();
    if (record.notes.settingsGiven) {
        OverlayTextFile("zaderdata", record.notes.settings);
    }
    return CheckDataFiles(record.options, error);
}

bool StartReplay(const std::string& path, int game, std::string& error, uint64_t maxFrames) {
    std::string text;
    if (!ReadScriptFile(path, text, error)) {
        return false;
    }
    return StartReplayOf(path, std::move(text), game, error, maxFrames);
}

bool StartReplayOf(const std::string& name, std::string text, int game, std::string& error,
                   uint64_t maxFrames) {
    LoadedRecord record;
    if (!ParseRecord(name, std::move(text), record, error, maxFrames) ||
        !PrepareReplay(record, error)) {
        return false;
    }
    uint64_t shownFrom = 0;
    if (game > 0) {
        if (static_cast<size_t>(game) > record.notes.games.size()) {
            error = name + " holds " + std::to_string(record.notes.games.size()) +
                    " game(s): there is no game " + std::to_string(game);
            return false;
        }
        const GameResult& shown = record.notes.games[static_cast<size_t>(game) - 1];
        shownFrom = shown.end - shown.frames;
    }
    replay = std::make_unique<WindowReplay>(std::move(record.script), record.options, shownFrom);
    SetDriver(replay.get());
    return true;
}

void EndReplay(int code, bool replayStopped) {
    machine.drawingLeftOut = false;
    if (replay != nullptr) {
        if (!replayStopped) {
            replay->ProgramEnded(code);
        }
        SetDriver(nullptr);
        replay.reset();
    }
}
