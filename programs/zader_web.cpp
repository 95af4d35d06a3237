// The entry of the browser build: the game on the browser backend (its files through
// web_textfile.cpp). Every session is recorded into a journal in the browser's storage
// (page_glue.js) as it goes, and each game that ranks among the ten best is kept from it
// there (page/best.js); a record the page asks for is replayed instead. When the program
// ends, the page shows what it wrote.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "backends/web/web.h"
#include "base/game_state.h"
#include "machine/backend.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "session/games.h"
#include "session/record.h"
#include "session/replay.h"
#include "session/runner.h"
#include "session/verify.h"
#include "shell/zader.h"

namespace {

// The largest record the page keeps or replays, as page/best.js has it: the browser's
// storage holds about five million characters an item.
constexpr size_t kPageRecordBytes = 4 * 1024 * 1024;

// Offers `game` to the ten best with its record up to its end: what the session's journal
// holds (page_glue.js), then `text`, the dump's line.
bool KeepJournalInPage(std::string_view text, const GameResult& game, std::string& error) {
    const size_t size = static_cast<size_t>(zader_page_journal_bytes()) + text.size();
    if (size > kPageRecordBytes) {
        error = "the session's record is " + std::to_string(size) + " bytes, over the page's " +
                std::to_string(kPageRecordBytes);
    } else if (zader_page_keep_game(text.data(), static_cast<int>(text.size()), game.score.c_str(),
                                    game.level, game.number, static_cast<double>(game.frames),
                                    game.at.c_str()) == 0) {
        error = "the browser's storage is full or switched off";
    } else {
        return true;
    }
    const std::string notice = "Game " + std::to_string(game.number) + " (" + game.score +
                               ") cannot be kept: " + error + ".";
    zader_page_notice(notice.c_str());
    return false;
}

// A session whose journal could not be opened keeps its games from memory, the journal
// empty.
bool KeepInPage(const std::string& text, const GameResult& game, std::string& error) {
    return KeepJournalInPage(text, game, error);
}

void RemoveJournalInPage(const std::string& /*name*/) {
    zader_page_journal_remove();
}

// The session's journal: a device of the page's (page_glue.js) whose bytes go to the
// browser's storage as the stream's buffer fills and at each flush, so that the program
// holds no more of the record than that buffer however long the session runs.
void RecordIntoPageJournal() {
    constexpr const char* kJournal = "/journal";
    zader_page_journal_open(kJournal);
    if (std::FILE* journal = std::fopen(kJournal, "w")) {
        RecordIntoBest(journal, kJournal,
                       BestCalls{nullptr, nullptr, RemoveJournalInPage, KeepJournalInPage});
    }
}

// The record the page asks to replay; false when it asks for none or it is refused. Its
// text is copied into the program once, read, and let go before the game starts.
bool StartAskedReplay() {
    int game = 0;
    const int length = zader_page_replay_text(nullptr, 0, &game);
    if (length < 0) {
        return false;
    }
    std::string error;
    bool started = false;
    {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        zader_page_replay_text(text.data(), length + 1, &game);
        text.resize(static_cast<size_t>(length));
        started = StartReplayOf("the record", text, game, error);
    }
    if (!started) {
        zader_page_replay_refused(error.c_str());
    }
    return started;
}

}  // namespace

// The game's toggles as the page marks them: 1 while its sound is on, 2 in colour mode.
extern "C" ZADER_PAGE_EXPORT int zader_page_toggles() {
    return (game.soundOn ? 1 : 0) | (game.colorMode ? 2 : 0);
}

// A file dropped onto the page, checked before the page reloads into its replay, so
// that a record the reader refuses leaves the game playing: `length` bytes the page
// copies in (zader_page_dropped_text). 1 when it parses as a record; 0 with the reason
// handed to zader_page_replay_refused. Nothing of the machine changes.
extern "C" ZADER_PAGE_EXPORT int zader_page_check_record(int length) {
    std::string error;
    {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        zader_page_dropped_text(text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        LoadedRecord record;
        if (ParseRecord("the record", text, record, error)) {
            return 1;
        }
    }
    zader_page_replay_refused(error.c_str());
    return 0;
}

int main() {
    // The shipped data files are the current directory's, for a record's CRC-32 check.
    if (chdir("/shipped") != 0) {
        std::perror("/shipped");
    }
    ResetMachine();
    SetGameKeeper(KeepInPage);
    std::string error;
    const bool replaying = StartAskedReplay();
    if (!replaying && StartRecording("", true, error)) {
        RecordIntoPageJournal();
    }
    int code = 0;
    bool replayStopped = false;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        // A run-time error or a failed start: put everything back.
        ResetMachine();
        BackendShutdown();
        code = exit.code;
    } catch (const ScriptEnd& end) {
        code = end.status;
        replayStopped = true;
    }
    // The record ran out, or the player stopped it (Stop, or Escape held).
    const bool stoppedByPlayer = replayStopped && WebReplayStopAsked();
    EndSession(code, replayStopped);
    std::fflush(stdout);
    std::fflush(stderr);
    zader_page_ended(code, !replaying        ? kPageNoReplay
                           : stoppedByPlayer ? kPageReplayStopped
                                             : kPageReplayOver);
    return code;
}
