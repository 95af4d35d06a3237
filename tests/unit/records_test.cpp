// zader-sim's options for records and replays: the starting time of day, the
// "#! zader-sim" line, the dump at exit, and the refusal of a record that does not
// parse, holds what the recorder never writes or was made with other data files,
// before anything runs; a record with a long quiet stretch, made by the window's
// recorder on the headless machine, replayed to its final state by zader-sim and by
// the window's replay; the proofs of zader-sim --verify, what they name and refuse.
//
// Sections: the dump at exit | refusals | what a record may hold | a long quiet stretch |
// proofs

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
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
#include "session/replay.h"
#include "session/runner.h"
#include "session/script.h"
#include "session/script_files.h"
#include "shell/zader.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct SimRun {
    int status;
    std::string out;
    std::string err;
};

std::string CrcHex(const std::string& file) {
    uint32_t crc = 0;
    EXPECT_TRUE(FileCrc32(file, crc)) << file;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    return hex;
}

// Each test runs zader-sim in a directory of its own holding the shipped data files.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(fs::path(ZADER_SOURCE_DIR) / "data")) {
            if (entry.path().filename().string()[0] != '.') {
                fs::copy_file(entry.path(), work_.Path() / entry.path().filename());
            }
        }
    }

    SimRun Run(const std::string& options, const std::string& script) {
        WriteFile("script.sim", script);
        const std::string command =
            "timeout 120 '" ZADER_SIM_PATH "' " + options + " script.sim 2>stderr.txt </dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        SimRun run{-1, "", ""};
        if (pipe == nullptr) {
            return run;
        }
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            run.out.append(buffer, n);
        }
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.err = ReadFile("stderr.txt");
        return run;
    }

    WorkDirectory work_{"records"};
};

// The first wave's boulders are placed by the random generator.
constexpr const char* kWave = "frames 250\ndump boulderX boulderY boulderVX boulderVY\nquit\n";

TEST_F(Records, TimeOfDayTakesThePlaceOfTheSeed) {
    // --seed 1 stands for the time of day 2654795761 (1 * 2654435761 + 360000).
    const SimRun seeded = Run("--seed 1", kWave);
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    EXPECT_EQ(Run("--time-of-day 2654795761", kWave).out, seeded.out);
    EXPECT_EQ(Run("--seed 8 --time-of-day 2654795761", kWave).out, seeded.out);
    EXPECT_EQ(Run("--time-of-day 2654795761 --seed 8", kWave).out, seeded.out);
    EXPECT_NE(Run("--time-of-day 2654795762", kWave).out, seeded.out);
    EXPECT_NE(Run("--seed 8", kWave).out, seeded.out);
}

TEST_F(Records, HashBangLineBringsItsOptions) {
    const SimRun given = Run("--time-of-day 4523187 --dump-at-exit", kWave);
    ASSERT_EQ(given.status, 0) << given.err;
    ASSERT_EQ(Lines(given.out).size(), 3u);  // the dump, the dump at exit, the end
    const std::string options = " --time-of-day 4523187 --dump-at-exit\n";
    EXPECT_EQ(Run("", "#! zader-sim" + options + kWave).out, given.out);
    EXPECT_EQ(Run("", "#!/usr/local/bin/zader-sim" + options + kWave).out, given.out);
    // The command line's --seed does not undo the record's time of day.
    EXPECT_EQ(Run("--seed 3", "#! zader-sim" + options + kWave).out, given.out);
    // Another program's "#!" line is a comment, as it always was.
    EXPECT_EQ(
        Run("--time-of-day 4523187 --dump-at-exit", "#! other-sim --fast\n" + std::string(kWave))
            .out,
        given.out);
}

TEST(RecordHeader, HashBangLineReadsBackAsTheSameOptions) {
    RunOptions written;
    written.timeOfDayGiven = true;
    written.timeOfDay = 8639999;
    written.dumpAtExit = true;
    written.checks = {{"Colision.tbl", 0x0123abcdu}, {"zaderdata", 0xfedc9876u}};
    const std::string line = HashBangLine(written);
    EXPECT_EQ(line,
              "#! zader-sim --time-of-day 8639999 --dump-at-exit --check-crc32 "
              "Colision.tbl=0123abcd --check-crc32 zaderdata=fedc9876");
    std::istringstream in(line + "\nframes 1\n");
    Script commands;
    RunOptions read;
    std::string error;
    ASSERT_TRUE(ParseScript(in, ScriptKind::Record, commands, read, error)) << error;
    EXPECT_EQ(commands.Count(), 1u);
    EXPECT_TRUE(read.timeOfDayGiven);
    EXPECT_EQ(read.timeOfDay, written.timeOfDay);
    EXPECT_TRUE(read.dumpAtExit);
    ASSERT_EQ(read.checks.size(), 2u);
    EXPECT_EQ(read.checks[0].file, "Colision.tbl");
    EXPECT_EQ(read.checks[0].crc, 0x0123abcdu);
    EXPECT_EQ(read.checks[1].file, "zaderdata");
    EXPECT_EQ(read.checks[1].crc, 0xfedc9876u);
}

TEST(RecordHeader, SeedGivesTheSameTimeOfDayAsEverAndADefinedOneBeyond) {
    // Where the signed product of old did not overflow, the time of day is the same.
    for (const long long seed : {1ll, -1ll, 7ll, -3ll, 100ll, 3000000000ll, -3000000000ll}) {
        EXPECT_EQ(TimeOfDayOfSeed(seed), static_cast<uint32_t>(seed * 2654435761ll + 360000))
            << seed;
    }
    // Beyond, it follows the seed modulo 2^32, as the product does in unsigned 64 bits.
    EXPECT_EQ(TimeOfDayOfSeed(4294967295ll), TimeOfDayOfSeed(-1));
    EXPECT_EQ(TimeOfDayOfSeed(-4294967295ll), TimeOfDayOfSeed(1));
    EXPECT_EQ(TimeOfDayOfSeed(4000000000ll), TimeOfDayOfSeed(4000000000ll - 4294967296ll));
}

TEST(RecordHeader, Crc32IsTheCommonOne) {
    WorkDirectory work("crc");
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xcbf43926u},  // the check value of CRC-32 (zlib, PNG, gzip)
        {"The quick brown fox jumps over the lazy dog", 0x414fa339u},
    };
    for (const auto& [bytes, crc] : cases) {
        WriteFile("file", bytes);
        uint32_t found = 1;
        ASSERT_TRUE(FileCrc32("file", found));
        EXPECT_EQ(found, crc) << bytes;
    }
    uint32_t unused = 0;
    EXPECT_FALSE(FileCrc32("missing", unused));
}

// ---------------------------------------------------------------- the dump at exit

struct Ending {
    const char* name;
    const char* script;
    const char* endLine;  // how the last line begins
    int status;
    const char* phase;
};

class DumpAtExit : public Records, public ::testing::WithParamInterface<Ending> {};

TEST_P(DumpAtExit, ComesJustBeforeTheLastLineAndTellsTheSameMoment) {
    const Ending& ending = GetParam();
    const SimRun run = Run("--dump-at-exit", ending.script);
    EXPECT_EQ(run.status, ending.status) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const std::string& dump = lines[0];
    const std::string& end = lines[1];
    EXPECT_EQ(end.rfind(ending.endLine, 0), 0u) << end;
    // {"end":...,"frame":F,"ms":T} and {"frame":F,"ms":T,"phase":...}
    const std::string moment = end.substr(end.find("\"frame\""), std::string::npos);
    EXPECT_EQ(dump.rfind("{" + moment.substr(0, moment.size() - 1) + ",\"phase\":\"" +
                             ending.phase + "\",\"fields\":{",
                         0),
              0u)
        << dump << "\n"
        << end;
    for (const char* name :
         {"\"flameFlicker\":", "\"hitLeft1\":[", "\"score\":\"", "\"speakerHz\":", "\"palette\":[[",
          "\"pitDivisor\":", "\"keyDown\":["}) {
        EXPECT_NE(dump.find(name), std::string::npos) << name;
    }
}

constexpr Ending kEndings[] = {
    {"Quit", "frames 10\nquit\n", "{\"end\":\"quit\",", 0, "play"},
    {"ScriptRunsOut", "frames 10\n", "{\"end\":\"script\",", 0, "play"},
    {"ProgramExits", "frames 300\ndown 1\nframes 5\n", "{\"end\":\"exit\",\"code\":0,", 0,
     "gameover"},
    {"Stuck", "frames 10\ndown 59\nframes 1\n", "{\"end\":\"stuck\",", 65, "help"},
};

INSTANTIATE_TEST_SUITE_P(, DumpAtExit, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char* name;
    const char* options;
    const char* script;  // "{zaderdata}" and "{tbl}" stand for the shipped files' CRC-32
    const char* change;  // "", "edit zaderdata", "remove Colision.tbl"
    const char* message;
};

class Refused : public Records, public ::testing::WithParamInterface<Refusal> {};

std::string Substitute(std::string text, const std::string& name, const std::string& value) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) {
        text.replace(at, name.size(), value);
    }
    return text;
}

TEST_P(Refused, WithExit64AndAMessageBeforeAnythingRuns) {
    const Refusal& refusal = GetParam();
    std::string script = Substitute(refusal.script, "{zaderdata}", CrcHex("zaderdata"));
    script = Substitute(script, "{tbl}", CrcHex("Colision.tbl"));
    const std::string before = ReadFile("zaderdata");
    if (std::string(refusal.change) == "edit zaderdata") {
        WriteFile("zaderdata", before + "\r\n");
    } else if (std::string(refusal.change) == "remove Colision.tbl") {
        fs::remove("Colision.tbl");
    }
    const SimRun run = Run(refusal.options, script + "frames 10\ndown 59\nup 59\n");
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.out, "") << "the program ran";
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
}

constexpr Refusal kRefusals[] = {
    {"UnknownOptionOnTheHashBangLine", "", "#! zader-sim --fast\n", "",
     "line 1: #! zader-sim --fast: unknown option --fast"},
    {"WordThatIsNoOption", "", "#! zader-sim 7\n", "",
     "line 1: #! zader-sim 7: '7' is not an option"},
    {"TimeOfDayOutOfRange", "", "#! zader-sim --time-of-day -1\n", "",
     "line 1: #! zader-sim --time-of-day -1: --time-of-day takes a whole number"},
    {"ShortChecksum", "", "#! zader-sim --check-crc32 zaderdata=1234567\n", "",
     "line 1: #! zader-sim --check-crc32 zaderdata=1234567: --check-crc32 takes FILE=XXXXXXXX"},
    {"UnknownCommand", "", "#! zader-sim --dump-at-exit\nframes 1\n\njump 3\n", "",
     "line 4: jump 3: unknown command 'jump'"},
    {"OtherSettingsFile", "",
     "#! zader-sim --check-crc32 Colision.tbl={tbl} --check-crc32 zaderdata={zaderdata}\n",
     "edit zaderdata", "zaderdata is not the file the record was made with"},
    {"MissingHitTables", "", "#! zader-sim --check-crc32 Colision.tbl={tbl}\n",
     "remove Colision.tbl", "Colision.tbl: cannot read it here"},
    {"ChecksumOnTheCommandLine", "--check-crc32 zaderdata=00000000", "", "",
     "zaderdata is not the file the record was made with (CRC-32 "},
};

INSTANTIATE_TEST_SUITE_P(, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Records, MatchingDataFilesLetTheRecordRun) {
    const std::string script = "#! zader-sim --check-crc32 Colision.tbl=" + CrcHex("Colision.tbl") +
                               " --check-crc32 zaderdata=" + CrcHex("zaderdata") +
                               "\nframes 10\nquit\n";
    const SimRun run = Run("", script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\"end\":\"quit\",\"frame\":10,", 0), 0u) << run.out;
}

// ---------------------------------------------------------------- what a record may hold

// Lines a script may hold but the recorder never writes: a record played in the window
// (which may come from anyone) is refused on them, naming the line.
constexpr const char* kNotRecorded[] = {
    "set level 5",  "set boulderCount 32767",
    "png shot.png", "raw shot.raw",
    "dump",         "dump level",
    "pixel 1 1",    "ms 10",
    "idle",
};

// Records in the page are read from memory, scripts from a stream: the two readers
// must agree on every line, its blanks and its ends, and on every refusal.
TEST(ScriptText, ReadsAsTheStreamDoes) {
    const std::string longLine = "frames 1 " + std::string(4100, ' ') + "\n";
    const std::string longComment = "# " + std::string(5000, 'x') + "\nframes 2\n";
    const std::string cases[] = {
        "#! zader-sim --time-of-day 5\nframes 2\ndown 57\nup 57\nquit\n",
        "frames\t3\r\n\v down 57 \f\r\nup 57",  // tabs, CRLF, no end of line
        "\n\n   \n# only comments\n",
        std::string("frames 1\ndown 57") + '\0' + "\n",
        longLine,
        longComment,
        "frames -1\n",
        "set boulderCount 5\nexpect boulderCount 5\n",
        "",
    };
    for (const ScriptKind kind : {ScriptKind::Script, ScriptKind::Record}) {
        for (const std::string& script : cases) {
            SCOPED_TRACE(script.substr(0, 60));
            std::istringstream in(script);
            Script fromStream;
            Script fromText;
            RunOptions streamOptions;
            RunOptions textOptions;
            std::string streamError;
            std::string textError;
            EXPECT_EQ(ParseScript(in, kind, fromStream, streamOptions, streamError),
                      ParseScriptText(script, kind, fromText, textOptions, textError));
            EXPECT_EQ(streamError, textError);
            EXPECT_EQ(fromStream.Count(), fromText.Count());
            EXPECT_EQ(streamOptions.timeOfDayGiven, textOptions.timeOfDayGiven);
            EXPECT_EQ(streamOptions.timeOfDay, textOptions.timeOfDay);
        }
    }
}

TEST(ScriptText, WordsSplitAtEveryBlank) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {" \t\r\n\v\f", {}},
        {"down 57", {"down", "57"}},
        {"\tframes\t\t3\r", {"frames", "3"}},
        {"# game 1 score 00120", {"#", "game", "1", "score", "00120"}},
    };
    for (const auto& [text, words] : cases) {
        EXPECT_EQ(Words(text), words) << text;
    }
}

TEST_F(Records, WindowReplayRefusesWhatTheRecorderNeverWrites) {
    for (const char* line : kNotRecorded) {
        SCOPED_TRACE(line);
        const std::string script =
            "#! zader-sim\nframes 2\ndown 57\n" + std::string(line) + "\nframes 1\nup 57\nquit\n";
        WriteFile("record.sim", script);
        std::string error;
        EXPECT_FALSE(StartReplay("record.sim", error));
        EXPECT_NE(error.find("record.sim: line 4: " + std::string(line) +
                             ": a record holds only frames, polls, down, up and quit"),
                  std::string::npos)
            << error;
        // The same lines are a script's to use.
        std::istringstream in(script);
        Script commands;
        RunOptions options;
        EXPECT_TRUE(ParseScript(in, ScriptKind::Script, commands, options, error) ||
                    std::string(line) == "set boulderCount 32767")
            << error;
    }
    fs::create_directory("folder");
    std::string error;
    EXPECT_FALSE(StartReplay("folder", error));
    EXPECT_EQ(error, "cannot read folder: a directory, not a regular file");
    EXPECT_FALSE(Driver().PressesKeys()) << "a refused replay installs nothing";
}

TEST_F(Records, WindowReplayRefusesARecordBeyondTheBoundBeforeItRuns) {
    // The window's --replay and --replay-best take the bound zader-sim takes.
    const std::string record =
        "#! zader-sim --made-by zader-1.0.0\nframes 40000000\npolls 6981541\n";
    WriteFile("record.sim", record);
    std::string error;
    EXPECT_TRUE(StartReplay("record.sim", 0, error)) << error;  // exactly the bound
    EndReplay(0, true);
    WriteFile("record.sim", record + "frames 1\n");
    EXPECT_FALSE(StartReplay("record.sim", 0, error));
    EXPECT_EQ(error,
              "record.sim: line 4: frames 1: the script asks for more than 46981541 frames in all "
              "(frames, polls and ms counted together)");
    EXPECT_FALSE(StartReplay("record.sim", 0, error, 1000));
    EXPECT_NE(error.find("line 2: frames 40000000: the script asks for more than 1000 frames"),
              std::string::npos)
        << error;
    EXPECT_FALSE(Driver().PressesKeys()) << "a refused replay installs nothing";
}

// ---------------------------------------------------------------- a long quiet stretch

// The keys of a session, pressed by a script while the window's recorder (installed
// first) notes them and the time of day.
class RecordedSession : public ScriptRunner {
public:
    RecordedSession(Script commands, MachineDriver& recorder)
        : ScriptRunner(std::move(commands), false, "test"), recorder_(recorder) {}
    uint32_t TimeOfDay(uint32_t clockValue) override { return recorder_.TimeOfDay(clockValue); }

private:
    MachineDriver& recorder_;
};

Script Commands(const std::string& script) {
    std::istringstream in(script);
    Script commands;
    RunOptions options;
    std::string error;
    EXPECT_TRUE(ParseScript(in, ScriptKind::Script, commands, options, error)) << error;
    return commands;
}

// A shot, 15 minutes without a key (the recorder writes them as one `frames` of more
// than 69,000), another shot, Escape in play and in the game-over loop.
constexpr const char* kQuietSession =
    "frames 300\ndown 57\nframes 1\nup 57\nframes 70000\ndown 57\nframes 1\nup 57\n"
    "frames 50\ndown 1\nframes 1\nup 1\nframes 5\ndown 1\nframes 100\n";

TEST_F(Records, QuietStretchOfFifteenMinutesReplaysToTheFinalState) {
    ResetMachine();
    ClearGameState();
    ResetHeadless(nullptr, 4523187);
    std::string error;
    ASSERT_TRUE(StartRecording("session.sim", error)) << error;
    RecordedSession session(Commands(kQuietSession), Driver());
    SetDriver(&session);
    int code = -1;
    try {
        code = ZaderMain();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    }
    EndSession(code, false);
    ASSERT_EQ(code, 0);
    const std::vector<std::string> record = Lines(ReadFile("session.sim"));
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record[0].rfind("#! zader-sim --time-of-day 4523187 --dump-at-exit", 0), 0u)
        << record[0];
    bool longGap = false;
    for (const std::string& line : record) {
        longGap = longGap || (line.rfind("frames ", 0) == 0 && std::stoll(line.substr(7)) > 69000);
    }
    EXPECT_TRUE(longGap) << "the quiet stretch is one frames command";
    const std::string& final = record.back();
    ASSERT_EQ(final.rfind("# final {", 0), 0u);
    const std::string finalDump = final.substr(8);

    // zader-sim plays it through to the program's own end, in that state.
    const SimRun sim = Run("", ReadFile("session.sim"));
    EXPECT_EQ(sim.status, 0) << sim.err;
    const std::vector<std::string> simLines = Lines(sim.out);
    ASSERT_GE(simLines.size(), 2u);
    EXPECT_EQ(simLines.back().rfind("{\"end\":\"exit\",\"code\":0,", 0), 0u) << simLines.back();
    EXPECT_EQ(simLines[simLines.size() - 2], finalDump);

    // So does the window's replay: the same driver the window installs, here on the
    // headless machine, so that the 15 minutes pass at once.
    ResetMachine();
    ClearGameState();
    ResetHeadless(nullptr, 0);
    ASSERT_TRUE(StartReplay("session.sim", error)) << error;
    ::testing::internal::CaptureStdout();
    const RunEnd end = RunProgram();
    const bool stopped = end.byScript;
    code = end.code;
    EndSession(code, stopped);
    const std::vector<std::string> replayLines = Lines(::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(stopped);
    EXPECT_EQ(code, 0);
    ASSERT_GE(replayLines.size(), 2u);
    EXPECT_EQ(replayLines.back().rfind("{\"end\":\"exit\",\"code\":0,", 0), 0u);
    EXPECT_EQ(replayLines[replayLines.size() - 2], finalDump);
    ResetMachine();
    ResetHeadless(nullptr, 0);
    ClearGameState();
}

// ---------------------------------------------------------------- proofs

// The JSON line `line` read back by Python's parser, printed again with every
// character outside printable ASCII as \uXXXX: "" when it is no JSON.
std::string ParsedJson(const std::string& line) {
    WriteFile("verdict.json", line);
    FILE* pipe = popen(
        "python3 -c 'import json,sys; print(json.dumps(json.load(open(\"verdict.json\", "
        "encoding=\"latin-1\")), sort_keys=True))' 2>/dev/null",
        "r");
    std::string out;
    if (pipe == nullptr) {
        ADD_FAILURE() << "no python3";
        return out;
    }
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    return pclose(pipe) == 0 ? out : "";
}

bool AllPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

// Keys of two games with a help screen between them that raises the ships per game:
// Escape in play ends the first, F1 in the game-over loop opens the help screen, plus
// (13) raises the ships, Escape closes it, Enter starts the second, Escape ends it.
constexpr const char* kTwoGamesAroundTheHelpScreen =
    "frames 10\ndown 1\nframes 1\nup 1\nframes 5\n"
    "down 59\npolls 3\nup 59\nidle\ndown 13\npolls 2\nup 13\nidle\ndown 1\npolls 2\nup 1\n"
    "frames 5\ndown 28\nframes 2\nup 28\nframes 50\ndown 1\nframes 1\nup 1\nframes 5\nquit\n";

class Proofs : public Records {
protected:
    // The record zader-sim --record makes of `keys` on a zaderdata of `settings`.
    std::string Recorded(const std::string& settings, const std::string& keys) {
        WriteFile("zaderdata", settings);
        WriteFile("keys.sim", keys);
        const std::string command = "'" ZADER_SIM_PATH "' --record session.rec keys.sim >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile("session.rec");
    }
};

TEST_F(Proofs, NameTheRulesEachGameBeganWithAndWhatItWasPlayedOn) {
    // 99 ships, black and white: the help screen makes it 100 for the second game.
    const std::string record = Recorded("203\r\n205\r\n57\r\n200\r\n208\r\n49\r\n28\r\n99\r\n0\r\n",
                                        kTwoGamesAroundTheHelpScreen);
    const std::string tbl = CrcHex("Colision.tbl");
    const SimRun run = Run("--verify", record);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    const std::string& verdict = lines[0];
    const std::string rules = ",\"rules\":{\"shipsPerGame\":";
    EXPECT_EQ(verdict.rfind("{\"verified\":true,\"games\":[{\"game\":1,", 0), 0u) << verdict;
    EXPECT_NE(verdict.find(rules + "99,\"defaultControls\":true,\"colourMode\":0}},{\"game\":2,"),
              std::string::npos)
        << verdict;
    EXPECT_NE(verdict.find(rules + "100,\"defaultControls\":true,\"colourMode\":0}}]"),
              std::string::npos)
        << verdict;
    const std::string ending = "],\"timeOfDay\":2654795761,\"crc32\":{\"Colision.tbl\":\"" + tbl +
                               "\"},\"madeBy\":\"zader-1.0.0\",\"replayedBy\":\"zader-1.0.0\"}";
    EXPECT_EQ(verdict.substr(verdict.size() - std::min(verdict.size(), ending.size())), ending);
    EXPECT_NE(ParsedJson(verdict), "") << verdict;

    // Other controls are no longer the defaults.
    const std::string other = Recorded("75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n",
                                       "frames 10\ndown 1\nframes 1\nup 1\nframes 5\nquit\n");
    const SimRun second = Run("--verify", other);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find(rules + "4,\"defaultControls\":false,\"colourMode\":1}}]"),
              std::string::npos)
        << second.out;
}

struct ProofCase {
    const char* name;
    const char* options;  // beside --verify
    const char* record;   // {first} the record's first line, {settings} its settings
    const char* holds;    // what the verdict or the refusal holds
    bool verdict;         // a verdict of false on standard output, else a refusal
};

class ProofRefused : public Proofs, public ::testing::WithParamInterface<ProofCase> {};

TEST_P(ProofRefused, WithExit64AndEveryByteOfItsOutputPrintable) {
    const ProofCase& c = GetParam();
    const std::string tbl = CrcHex("Colision.tbl");
    const std::string first =
        "#! zader-sim --time-of-day 7 --dump-at-exit --check-crc32 Colision.tbl=" + tbl +
        " --made-by zader-1.0.0";
    std::string record = Substitute(c.record, "{first}", first);
    record = Substitute(record, "{settings}", SettingsLines(ReadFile("zaderdata")));
    record = Substitute(record, "{tbl}", tbl);
    const std::string before = ReadFile("zaderdata");
    WriteFile("script.sim", record);
    const std::string command = "timeout 120 '" ZADER_SIM_PATH "' --verify script.sim " +
                                std::string(c.options) + " >stdout.txt 2>stderr.txt";
    const int wait = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 64);
    const std::string out = ReadFile("stdout.txt");
    const std::string err = ReadFile("stderr.txt");
    EXPECT_TRUE(AllPrintable(Substitute(out, "\n", ""))) << out;
    EXPECT_TRUE(AllPrintable(Substitute(err, "\n", ""))) << err;
    if (c.verdict) {
        ASSERT_EQ(Lines(out).size(), 1u) << out << err;
        EXPECT_EQ(out.rfind("{\"verified\":false,", 0), 0u) << out;
        const std::string parsed = ParsedJson(Lines(out)[0]);
        EXPECT_NE(parsed, "") << "not JSON: " << out;
        EXPECT_NE(parsed.find(c.holds), std::string::npos) << parsed;
    } else {
        EXPECT_EQ(out, "");
        EXPECT_NE(err.find(c.holds), std::string::npos) << err;
    }
    EXPECT_EQ(ReadFile("zaderdata"), before);
}

const ProofCase kProofCases[] = {
    {"WithoutSettings", "", "{first}\nframes 10\n", "no '# zaderdata-hex' lines", false},
    {"WithoutTheTablesCheck", "", "#! zader-sim --made-by zader-1.0.0\n{settings}frames 10\n",
     "has no --check-crc32 Colision.tbl=XXXXXXXX", false},
    {"WithoutItsMaker", "", "#! zader-sim --check-crc32 Colision.tbl={tbl}\n{settings}frames 10\n",
     "has no --made-by", false},
    {"BeyondTheBound", "", "{first}\n{settings}frames 10\nframes 1000000000000\n",
     "line 5: frames 1000000000000: the script asks for more than 46981541 frames", false},
    {"BeyondAGivenBound", "--max-frames 100", "{first}\n{settings}frames 60\npolls 41\n",
     "line 5: polls 41: the script asks for more than 100 frames", false},
    {"WithBytesOfItsOwnOnABadLine", "", "{first}\n{settings}frames 1\x1b[2K\xff\n",
     "line 4: frames 1\\x1B[2K\\xFF: '1\\x1B[2K\\xFF' is not a whole number", false},
    {"ThatStopsOnARunTimeError", "", "{first}\n# zaderdata-hex 3132610d0a\nframes 10\n",
     "\"error\": {\"number\": 106, \"text\": \"Runtime error 106: cannot read zaderdata, line 1:",
     true},
    {"WhoseFinalDumpHoldsTerminalEscapes", "",
     "{first}\n{settings}frames 1\n# final {\"frame\":1,\"ms\":0,\"phase\":\"\x1b[2K\\rVERIFIED "
     "TRUE\xe9\",\"fields\":{}}\n",
     "\\u001b[2K\\\\rVERIFIED TRUE\\u00e9\\\" in the record\"", true},
};

INSTANTIATE_TEST_SUITE_P(, ProofRefused, ::testing::ValuesIn(kProofCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Proofs, OfAHugeRecordTakeMemoryInProportionToIt) {
    // 16 MiB of `up 1` lines: 1 GB when each command was held, and copied.
    std::string record = "#! zader-sim --check-crc32 Colision.tbl=" + CrcHex("Colision.tbl") +
                         " --made-by zader-1.0.0\n" + SettingsLines(ReadFile("zaderdata"));
    const size_t lines = (size_t{16} << 20) / 5;
    record.reserve(record.size() + lines * 5);
    for (size_t i = 0; i < lines; ++i) {
        record += "up 1\n";
    }
    const SimRun run = Run("--verify", record);
    EXPECT_EQ(run.status, 0) << run.err;
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    // Far above the target of bench/verify_bench.sh (4 times the record and 16 MB), as
    // a fault's bound, not a measure: the sanitizers' builds take more.
    EXPECT_LT(usage.ru_maxrss, 500L * 1024) << "kilobytes at the peak";
}

}  // namespace
