// The best games: zader-sim --verify against records that were changed after the fact,
// the ten best kept in best/, and the table of zader --best.

#include "session/best.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/runtime.h"
#include "session/games.h"
#include "session/record.h"
#include "session/runner.h"
#include "session/script.h"
#include "shell/zader.h"
#include "tests/unit/sim_support.h"
#include "zader_version.h"

namespace {

// Built from the source directory, so the record is found whatever the current directory is.
std::filesystem::path Committed(const std::string& name) {
    return std::filesystem::path(ZADER_SOURCE_DIR) / "tests" / "records" / name;
}

// zader-sim --verify on `record` in `dir`.
SimRun Verify(const std::filesystem::path& dir, const std::string& record) {
    WriteFile(dir / "record.rec", record);
    // The cd takes effect only in the shell that std::system starts, so the test process keeps its
    // own working directory. The quotes hold paths with spaces together, and the simulator's path
    // is a literal joined to its neighbours at compile time.
    const std::string command = "cd '" + dir.string() +
                                "' && '" ZADER_SIM_PATH
                                "' --verify record.rec >sim.stdout 2>sim.stderr";
    const int wait = std::system(command.c_str());
    SimRun run;
    // A result of -1 means no child was started, and a child ended by a signal has no exit status.
    // In both cases run.status keeps its default, and the output files are still read for the
    // failure message.
    if (wait != -1 && WIFEXITED(wait)) {
        run.status = WEXITSTATUS(wait);
    }
    run.out = ReadFile(dir / "sim.stdout");
    run.err = ReadFile(dir / "sim.stderr");
    return run;
}

// Changes the first occurrence only. A pattern that is not found fails the test but does not stop
// it, and the text comes back unchanged; so a record whose format has moved on is reported here
// and not only as a puzzling verdict from Verify.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One way to change a record, with the exit status and the pieces of output expected of the
// simulator. The change is a plain function pointer, so the lambdas in the table must capture
// nothing.
struct Tampering {
    const char* name;
    std::string (*change)(const std::string& record);
    int status;
    const char* out;  // what standard output holds
    const char* err;  // what standard error holds
};

// The hyperspace record: one game, 0000230 at level 1, ended at frame 412 after 411.
const Tampering kTamperings[] = {
    {"Untouched", [](const std::string& r) { return r; }, 0, "{\"verified\":true,\"games\":[{", ""},
    {"HigherScore",
     [](const std::string& r) { return Replaced(r, "score 0000230", "score 0000240"); }, 64,
     "{\"verified\":false,\"claim\":\"# game 1 score 0000240 level 1 end 412 frames 411 at ", ""},
    {"LaterEnd", [](const std::string& r) { return Replaced(r, "end 412", "end 413"); }, 64,
     "\"replay\":{\"game\":1,\"score\":\"0000230\",\"level\":1,\"end\":412,\"frames\":411}", ""},
    {"GameNeverPlayed",
     [](const std::string& r) {
         // Finds the newline that ends game 1's note; cutting at end + 1 keeps that newline, so
         // the invented game 2 gets a line of its own right after it and the rest of the record
         // follows untouched.
         const size_t end = r.find('\n', r.find("# game 1 "));
         return r.substr(0, end + 1) +
                "# game 2 score 0000500 level 1 end 600 frames 100 at 2026-12-24T18:00:00Z\n" +
                r.substr(end + 1);
     },
     64, "\"claim\":\"# game 2 score 0000500 level 1 end 600 frames 100", ""},
    {"FinalDumpChanged",
     [](const std::string& r) { return Replaced(r, "\"shipsPerGame\":3", "\"shipsPerGame\":4"); },
     64, "\"claim\":\"# final\",\"replay\":\"shipsPerGame is 3 in the replay, 4 in the record\"",
     ""},
    {"OtherVersion",
     [](const std::string& r) { return Replaced(r, "--made-by zader-", "--made-by zader-0.9-"); },
     0, "\"madeBy\":\"zader-0.9-", ""},
    {"OtherCollisionTable",
     [](const std::string& r) { return Replaced(r, "Colision.tbl=", "Colision.tbl=1"); }, 64, "",
     "Colision.tbl"},
    {"CommandNoRecordHolds",
     [](const std::string& r) { return Replaced(r, "\nframes ", "\nset score 0009990\nframes "); },
     64, "", "line "},
    {"MalformedGameNote",
     [](const std::string& r) { return Replaced(r, "level 1 end 412", "level one end 412"); }, 64,
     "", "# game 1 score 0000230 level one"},
    {"SettingsNoteNotHex",
     [](const std::string& r) { return Replaced(r, "# zaderdata-hex 32", "# zaderdata-hex zz"); },
     64, "", "hex"},
};

class BestVerify : public ::testing::TestWithParam<Tampering> {};

TEST_P(BestVerify, ProvesTheRecordOrNamesWhatDiffers) {
    WorkDirectory dir("verify");
    CopyGameFiles(dir.Path());
    const Tampering& t = GetParam();
    // The committed record is read afresh for each case and changed in memory; only the copy that
    // Verify writes into the work directory is altered.
    const SimRun run = Verify(dir.Path(), t.change(ReadFile(Committed("hyperspace_death.rec"))));
    EXPECT_EQ(run.status, t.status) << run.out << run.err;
    EXPECT_NE(run.out.find(t.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(t.err), std::string::npos) << run.err;
    if (t.status == 0) {
        // The first newline is also the last character, so a successful run prints a single,
        // terminated line. Failed runs are not held to this.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
    }
}

// The name field becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Records, BestVerify, ::testing::ValuesIn(kTamperings),
                         [](const auto& info) { return std::string(info.param.name); });

// A finished game in which only number, score and time vary. The score is text padded to seven
// digits, as the records write it.
GameResult Game(int number, const std::string& score, const std::string& at) {
    GameResult g;
    g.number = number;
    g.score = score;
    g.level = 2;
    g.end = 10000;
    g.frames = 4661;  // a minute
    g.at = at;
    return g;
}

// A record that claims `g` (the kept files are read back as records).
std::string RecordOf(const GameResult& g) {
    return "#! zader-sim --made-by zader-1.0.0\nframes 10\n" + GameLine(g) + "\n";
}

TEST(BestGames, KeepsTheTenBestAndRemovesTheRest) {
    WorkDirectory dir("best");
    // The folder is made beforehand so that two files that are not kept games are already there
    // when the first game arrives. They must neither count towards the ten nor be removed with the
    // games that drop out.
    std::filesystem::create_directory("best");
    WriteFile("best/notes.txt", "not a record of ours");
    WriteFile("best/broken.rec", "frames x\n");
    std::string error;
    // Scores rise from 100 to 1200, so each new game is the best so far. The eleventh pushes out
    // 100 and the twelfth 200, which leaves 300 to 1200.
    for (int i = 1; i <= 12; ++i) {
        // Seven digits and the terminating zero fill the buffer exactly.
        char score[8];
        std::snprintf(score, sizeof score, "%07d", i * 100);
        char at[32];
        std::snprintf(at, sizeof at, "2026-12-24T18:%02d:00Z", i);
        const GameResult g = Game(1, score, at);  // each the first game of its session
        ASSERT_TRUE(KeepIfBest(RecordOf(g), g, error)) << error;
    }
    // A game below the tenth is not written at all.
    const GameResult low = Game(1, "0000250", "2026-12-24T19:00:00Z");
    ASSERT_TRUE(KeepIfBest(RecordOf(low), low, error)) << error;
    EXPECT_FALSE(std::filesystem::exists("best/" + KeptFileName(low)));

    std::vector<std::string> skipped;
    const std::vector<KeptGame> kept = ListBest(&skipped);
    ASSERT_EQ(kept.size(), 10u) << (skipped.empty() ? "" : skipped.back());
    EXPECT_EQ(kept.front().game.score, "0001200");
    EXPECT_EQ(kept.back().game.score, "0000300");
    // The file name comes from the game's time and number: 2026-12-24T18:12:00Z and game 1. As
    // every game here has number 1, the minutes alone keep the names apart.
    EXPECT_EQ(kept.front().file, "20261224-181200-game1.rec");
    EXPECT_FALSE(std::filesystem::exists("best/20261224-180100-game1.rec"));
    EXPECT_FALSE(std::filesystem::exists("best/20261224-180200-game1.rec"));
    EXPECT_TRUE(std::filesystem::exists("best/notes.txt")) << "not ours to remove";
    // Only the .rec file that cannot be read is reported; notes.txt is passed over without a word.
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("best/broken.rec"), std::string::npos) << skipped[0];
    EXPECT_TRUE(std::filesystem::exists("best/broken.rec"));
}

TEST(BestGames, KeptGameThatCannotBeWrittenIsAnErrorNotAnEnd) {
    WorkDirectory dir("best");
    // With a plain file of that name in the way, the folder cannot be created, so the write is
    // bound to fail.
    WriteFile("best", "a file where the folder would be");
    const GameResult g = Game(1, "0001000", "2026-12-24T18:00:00Z");
    std::string error;
    EXPECT_FALSE(KeepIfBest(RecordOf(g), g, error));
    EXPECT_NE(error.find("best"), std::string::npos) << error;
}

// Sets a file's time of change `seconds` back.
void Age(const std::string& path, int seconds) {
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(path, now - std::chrono::seconds(seconds));
}

TEST(BestGames, LeftoverOfAKeepKilledMidWriteIsKeptWhenItRanksElseRemoved) {
    WorkDirectory dir("best");
    std::filesystem::create_directory("best");
    const GameResult whole = Game(1, "0000500", "2026-12-24T18:00:00Z");
    const std::string complete = "best/20261224-180000-game1.rec.abcdefgh.tmp";
    const std::string cut = "best/20261224-180100-game2.rec.abcdefgi.tmp";
    const std::string young = "best/20261224-180200-game1.rec.abcdefgj.tmp";
    const std::string others = "best/notes.txt.abcdefgk.tmp";
    WriteFile(complete, RecordOf(whole));
    WriteFile(cut, "#! zader-sim --made-by zader-1.0.0\nframes 10\n# game 1 sco");
    WriteFile(young, RecordOf(Game(1, "0000700", "2026-12-24T18:02:00Z")));
    WriteFile(others, "not ours");
    for (const std::string& path : {complete, cut, others}) {
        Age(path, 120);
    }
    const GameResult g = Game(1, "0000100", "2026-12-24T19:00:00Z");
    std::string error;
    ForgetKeptGames();
    ASSERT_TRUE(KeepIfBest(RecordOf(g), g, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(complete));
    EXPECT_EQ(ReadFile("best/20261224-180000-game1.rec"), RecordOf(whole));
    EXPECT_FALSE(std::filesystem::exists(cut)) << "no game in it: removed";
    EXPECT_TRUE(std::filesystem::exists(young)) << "another window may be writing it";
    EXPECT_TRUE(std::filesystem::exists(others)) << "not a name of ours";
    const std::vector<KeptGame> kept = ListBest();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].game.score, "0000500");
}

// Twelve games that rank, in files of other names (kept by hand, or another folder's).
void WriteTwelveOthers(const std::string& folder) {
    for (int i = 1; i <= 12; ++i) {
        char score[8];
        std::snprintf(score, sizeof score, "%07d", 1000 + i);
        WriteFile(folder + "/other" + std::to_string(i) + ".rec",
                  RecordOf(Game(1, score, "2026-12-24T18:00:00Z")));
    }
}

TEST(BestGames, PruningRemovesOnlyNamesTheGameGivesAndNeverThroughALink) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "best/ a link to another folder" : "best/ a folder");
        WorkDirectory dir(linked ? "linked" : "plain");
        std::filesystem::create_directory(linked ? "elsewhere" : "best");
        if (linked) {
            std::filesystem::create_directory_symlink("elsewhere", "best");
        }
        WriteTwelveOthers(linked ? "elsewhere" : "best");
        WriteFile("best/20261224-170000-game1.rec",
                  RecordOf(Game(1, "0000900", "2026-12-24T17:00:00Z")));
        const GameResult g = Game(2, "0005000", "2026-12-24T19:00:00Z");
        std::string error;
        ForgetKeptGames();
        ASSERT_TRUE(KeepIfBest(RecordOf(g), g, error)) << error;
        EXPECT_TRUE(std::filesystem::exists("best/" + KeptFileName(g)));
        for (int i = 1; i <= 12; ++i) {
            EXPECT_TRUE(std::filesystem::exists("best/other" + std::to_string(i) + ".rec")) << i;
        }
        // The game's own name beyond the ten best goes, but not through a link.
        EXPECT_EQ(std::filesystem::exists("best/20261224-170000-game1.rec"), linked);
    }
}

TEST(BestGames, BestThatIsNoFolderIsSaidToBeSo) {
    WorkDirectory dir("best");
    EXPECT_EQ(BestFolderTrouble(), "");
    WriteFile("best", "a file where the folder would be");
    EXPECT_EQ(BestFolderTrouble(), "best is not a folder");
    const GameResult g = Game(1, "0001000", "2026-12-24T18:00:00Z");
    std::string error;
    EXPECT_FALSE(KeepIfBest(RecordOf(g), g, error));
    EXPECT_EQ(error, "best is not a folder");
}

TEST(BestGames, RecordWhoseClaimsDoNotParseIsLeftOutWithItsReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"frames 10\n# game 1 score 0000100 level 1 end 9 frames 9\n", "line 1: not a record"},
        {"#! zader-sim --made-by zader-1.0.0\nframes 10\n# game 1 score 0000100 level one end "
         "9 frames 9\n",
         "line 3: # game 1 score 0000100 level one"},
        {"#! zader-sim --made-by zader-1.0.0\n# final {}\n# game 2 score 0000100 level 1 end 9 "
         "frames 9\n",
         "line 3: # game 2 score 0000100 level 1 end 9 frames 9: the games are numbered"},
        {"#! zader-sim --made-by zader-1.0.0\nframes 10\n# a comment\n", "no game in it"},
    };
    for (const Case& c : cases) {
        WorkDirectory dir("best");
        std::filesystem::create_directory("best");
        WriteFile("best/record.rec", c.text);
        std::vector<std::string> skipped;
        EXPECT_TRUE(ListBest(&skipped).empty()) << c.text;
        ASSERT_EQ(skipped.size(), 1u) << c.text;
        EXPECT_NE(skipped[0].find(std::string("best/record.rec: ") + c.reason), std::string::npos)
            << skipped[0];
    }
}

TEST(BestGames, ListingReadsPastLongCommandsAndFinalDumpsToTheLastGame) {
    WorkDirectory dir("best");
    std::filesystem::create_directory("best");
    std::string text = "#! zader-sim --made-by zader-1.0.0\n";
    for (int i = 0; i < 200000; ++i) {
        text += i % 2 == 0 ? "down 30\n" : "up 30\n";  // 1.4 MB, past many buffers
    }
    text += "# game 1 score 0000100 level 1 end 9 frames 9 at 2026-12-24T18:00:00Z\n";
    text += "# final {\"x\":\"" + std::string(10000, '#') + "\"}\n";  // long, with '#'s
    text += "frames 1\n#\n# game 2 score 0000200 level 3 end 19 frames 9\r\n";
    WriteFile("best/record.rec", text);
    std::vector<std::string> skipped;
    const std::vector<KeptGame> kept = ListBest(&skipped);
    ASSERT_EQ(kept.size(), 1u) << (skipped.empty() ? "" : skipped[0]);
    EXPECT_EQ(kept[0].game.number, 2);
    EXPECT_EQ(kept[0].game.level, 3);
    WriteFile("best/record.rec", text + std::string(size_t{64} << 20, '\n'));
    EXPECT_TRUE(ListBest(&skipped).empty());
    EXPECT_NE(skipped.back().find("longer than a record may be"), std::string::npos);
}

TEST(BestGames, TableShowsRankScoreLevelLengthDateAndFile) {
    const KeptGame kept{"20261224-180000-game3.rec", Game(3, "0012340", "2026-12-24T18:00:00Z")};
    // The 4661 frames of Game() come out as 1:00, and the time loses its T and Z for a space and
    // UTC.
    EXPECT_EQ(BestTable({kept}),
              "rank  score    level  length  date                 file\n"
              "   1  0012340      2    1:00  2026-12-24 18:00:00 UTC best/"
              "20261224-180000-game3.rec\n");
    EXPECT_EQ(GameLength(0), "0:00");
    // Minutes run on past 60; there is no hours field.
    EXPECT_EQ(GameLength(4661ull * 61), "61:00");
}

TEST(BestGames, SettingsNotesCarryEveryByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    // Three contents that a line format could lose: nothing at all, a line end of two characters,
    // and every byte value, zero and newline among them.
    for (const std::string& contents : {std::string(), std::string("3\r\n"), bytes}) {
        RecordNotes notes;
        std::string error;
        // SettingsLines has to end its own last line, because the frames command is appended
        // straight after it.
        ASSERT_TRUE(ReadRecordNotes("#! zader-sim\n" + SettingsLines(contents) + "frames 1\n",
                                    notes, error))
            << error;
        // Empty settings still count as given, which keeps them apart from a record without a
        // settings note.
        EXPECT_TRUE(notes.settingsGiven);
        EXPECT_EQ(notes.settings, contents);
    }
}

// ---- the journal of a session

SimRun VerifyHere(const std::string& record) {
    const int wait = std::system(
        ("'" ZADER_SIM_PATH "' --verify " + record + " >sim.stdout 2>sim.stderr").c_str());
    SimRun run;
    run.status = wait != -1 && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.out = ReadFile("sim.stdout");
    run.err = ReadFile("sim.stderr");
    return run;
}

std::vector<std::string> Journals() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("best")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".session-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// The window's session on the headless machine, looking at best/ at frame `lookAt`.
class JournalSession : public ScriptRunner {
public:
    JournalSession(const std::string& script, uint64_t lookAt)
        : ScriptRunner(Parse(script), false, "test"), lookAt_(lookAt) {}
    void OnFrameEnd() override {
        ScriptRunner::OnFrameEnd();
        if (machine.framesEnded == lookAt_) {
            journals = Journals();
            if (journals.size() == 1) {
                journal = ReadFile("best/" + journals[0]);
                const int fd = open(("best/" + journals[0]).c_str(), O_RDONLY);
                lockedWhileRunning = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
                close(fd);
            }
        }
    }
    std::vector<std::string> journals;
    std::string journal;
    bool lockedWhileRunning = false;

private:
    static Script Parse(const std::string& script) {
        std::istringstream in(script);
        Script commands;
        RunOptions options;
        std::string error;
        EXPECT_TRUE(ParseScript(in, ScriptKind::Script, commands, options, error)) << error;
        return commands;
    }
    uint64_t lookAt_;
};

int RunSession() {
    int code = -1;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    return code;
}

// A shot, Escape in play (game 1 ends at about frame 352), a look at frame 400, Escape
// in the game-over loop.
constexpr const char* kShortSession =
    "frames 300\ndown 57\nframes 1\nup 57\nframes 50\ndown 1\nframes 1\nup 1\nframes 50\n"
    "down 1\nframes 100\n";

TEST(BestJournal, SessionIsWrittenAsItGoesLockedAndRemovedAtItsEnd) {
    WorkDirectory dir("journal");
    CopyGameFiles(dir.Path());
    std::filesystem::create_directory("best");
    // A journal whose session died (nobody holds it) goes; one whose session runs stays.
    WriteFile("best/.session-20260101-000000-1.rec", "#! zader-sim --made-by zader-1.0.0\n");
    WriteFile("best/.session-20260101-000000-2.rec", "#! zader-sim --made-by zader-1.0.0\n");
    const int live = open("best/.session-20260101-000000-2.rec", O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);
    ResetMachine();
    ClearGameState();
    std::string error;
    ASSERT_TRUE(StartRecordingInBest("", error)) << error;
    EXPECT_FALSE(std::filesystem::exists("best/.session-20260101-000000-1.rec"));
    EXPECT_TRUE(std::filesystem::exists("best/.session-20260101-000000-2.rec"));
    std::filesystem::remove("best/.session-20260101-000000-2.rec");
    close(live);
    JournalSession session(kShortSession, 400);
    ResetHeadless(RecordAround(&session, 4523187), 4523187);
    const int code = RunSession();
    EndSession(code, false);
    ASSERT_EQ(code, 0);
    // While the session ran: one journal, locked, on the disk up to the game's end.
    ASSERT_EQ(session.journals.size(), 1u);
    EXPECT_TRUE(session.lockedWhileRunning);
    EXPECT_EQ(session.journal.rfind("#! zader-sim --time-of-day 4523187 ", 0), 0u)
        << session.journal;
    EXPECT_NE(session.journal.find("\n# game 1 score "), std::string::npos) << session.journal;
    EXPECT_EQ(session.journal.find("# final"), std::string::npos) << "only kept games end so";
    // The game was kept from it, the dump of its end after the journal's lines.
    ForgetKeptGames();
    std::vector<std::string> skipped;
    const std::vector<KeptGame> kept = ListBest(&skipped);
    ASSERT_EQ(kept.size(), 1u) << (skipped.empty() ? "nothing kept" : skipped[0]);
    const std::string record = ReadFile("best/" + kept[0].file);
    EXPECT_EQ(record.rfind(session.journal, 0), 0u);
    EXPECT_EQ(record.substr(session.journal.size()).rfind("# final {", 0), 0u);
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'),
              std::count(session.journal.begin(), session.journal.end(), '\n') + 1);
    const SimRun verified = [&] {
        WriteFile("record.rec", record);
        const int wait =
            std::system(("'" ZADER_SIM_PATH "' --verify record.rec >sim.stdout 2>sim.stderr"));
        SimRun run;
        run.status = wait != -1 && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        run.out = ReadFile("sim.stdout");
        run.err = ReadFile("sim.stderr");
        return run;
    }();
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    // The session over, its journal is gone.
    EXPECT_TRUE(Journals().empty());
}

TEST(BestJournal, SessionThatReachesTheBoundIsRecordedNoFurther) {
    WorkDirectory dir("bound");
    CopyGameFiles(dir.Path());
    ResetMachine();
    ClearGameState();
    std::string error;
    ASSERT_TRUE(StartRecording("session.rec", error)) << error;
    SetRecordBound(400);  // game 1 ends at about frame 352
    JournalSession session(kShortSession, 0);
    ResetHeadless(RecordAround(&session, 4523187), 4523187);
    ::testing::internal::CaptureStderr();
    const int code = RunSession();
    EndRecording(true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    SetRecordBound(kDefaultMaxFrames);
    ASSERT_EQ(code, 0);
    EXPECT_NE(said.find("reached 400 frames plus polls"), std::string::npos) << said;
    const std::string record = ReadFile("session.rec");
    std::istringstream lines(record);
    uint64_t asked = 0;
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("frames ", 0) == 0 || line.rfind("polls ", 0) == 0) {
            asked += std::stoull(line.substr(line.find(' ') + 1));
        }
        all.push_back(line);
    }
    EXPECT_EQ(asked, 400u) << record;
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "quit");
    EXPECT_EQ(all.back().rfind("# final {", 0), 0u);
    EXPECT_NE(record.find("\n# game 1 score "), std::string::npos);
    const SimRun verified = VerifyHere("session.rec");
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

}  // namespace
