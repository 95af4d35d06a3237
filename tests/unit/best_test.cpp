// The best games: zader-sim --verify against records that were changed after the fact,
// the ten best kept in best/, and the table of zader --best.

#include "session/best.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "session/games.h"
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

}  // namespace
