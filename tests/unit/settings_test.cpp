// The settings file: how zaderdata is read (blanks, signs, hexadecimal, wrap, short
// files, ^Z, the errors), the byte-exact save, and failed saves that leave the old
// file as it was.

#include "screens/settings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/frame_clock.h"
#include "platform/keyboard_port.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Loads and saves zaderdata through the real file system and compares the settings, the file's
// bytes and the error reports with what is expected. Load tests write a file, call LoadSettings
// and read the game's globals, in one case table through Current. Run-time errors arrive as a
// ProgramExit exception, which ExitCodeOf turns into a code and the text from standard error. Save
// tests also list the directory, so that a leftover temporary file shows up. The file is named by
// a relative path, so the tests need the fresh directory that SettingsTest provides.
constexpr const char* kExample = "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n";

// Runs each test in a fresh empty directory, as the game runs in its own.
class SettingsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Created after the base set-up and released before the base tear-down, so the two nest.
        dir_.emplace("settings");
    }

    void TearDown() override {
        dir_.reset();
        GameTest::TearDown();
    }

    std::optional<WorkDirectory> dir_;

    // The exit code of a run-time error raised by `body`, with its report in `report`;
    // -1 when the body returns.
    template <typename Body>
    static int ExitCodeOf(Body body, std::string& report) {
        ::testing::internal::CaptureStderr();
        int code = -1;
        try {
            body();
        } catch (const ProgramExit& exit) {
            code = exit.code;
        }
        // Ends the capture begun above. googletest allows one capture of standard error at a time,
        // so the next call depends on this one.
        report = ::testing::internal::GetCapturedStderr();
        return code;
    }
};

struct Loaded {
    int keys[7];  // the file's order: left, right, fire, thrust, hyperspace, next, new game
    int shipsPerGame;
    bool colorMode;
};

// The keys are listed in the order of the file's lines because the tests compare them by position:
// keys[i] comes from line i + 1.
Loaded Current() {
    return Loaded{{game.keyRotateLeft, game.keyRotateRight, game.keyFire, game.keyThrust,
                   game.keyHyperspace, game.keyNextShip, game.keyNewGame},
                  game.shipsPerGame,
                  game.colorMode};
}

struct LoadCase {
    const char* what;
    std::string file;
    Loaded expected;
};

// Fills the first eight values for cases where just the ninth varies. It must stand before
// kLoadCases, which reads it during its own initialisation.
const std::string kEightLines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";

// Keys are kept modulo 256: -1 gives 255, 300 gives 44 and -255 gives 1. Values that a short file
// lacks count as 0. The ninth value means colour only if its low 16 bits are exactly 1, so 65537
// does and 2 does not. Some literals are split after a control character because a hexadecimal
// escape would otherwise take in the digits that follow it.
const std::vector<LoadCase> kLoadCases = {
    {"the example", kExample, {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"lone line feeds",
     "75\n77\n57\n72\n80\n49\n28\n4\n1\n",
     {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"lone returns", "75\r77\r57\r72\r80\r49\r28\r4\r1", {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"hexadecimal",
     "$4B\r\n$4d\r\n$39\r\n+$48\r\n$0050\r\n$31\r\n$1C\r\n$4\r\n$1\r\n",
     {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"signs and wrap modulo 256",
     "+57\r\n-1\r\n256\r\n-256\r\n300\r\n-255\r\n$7FFFFFFF\r\n-2147483648\r\n1\r\n",
     {{57, 255, 0, 0, 44, 1, 255}, 0, true}},
    {"blanks, tabs, control characters and empty lines before values",
     "\r\n\r\n   75\r\n\t77\r\n\x01\x02 57\r\n\r\n\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n",
     {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"text after a value is ignored",
     "75 rotate left\r\n77\tright\r\n57 fire 99\r\n72\x01"
     "3\r\n80\r\n49\r\n28\r\n4 ships\r\n1 colour\r\n",
     {{75, 77, 57, 72, 80, 49, 28}, 4, true}},
    {"eight lines: black and white",
     "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n",
     {{75, 77, 57, 72, 80, 49, 28}, 4, false}},
    {"seven lines: no ships either",
     "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n",
     {{75, 77, 57, 72, 80, 49, 28}, 0, false}},
    {"an empty file", "", {{0, 0, 0, 0, 0, 0, 0}, 0, false}},
    {"^Z ends the file",
     "75\r\n77\r\n\x1a"
     "57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n",
     {{75, 77, 0, 0, 0, 0, 0}, 0, false}},
    {"^Z ends a value and the file",
     "75\r\n77\x1a"
     "57\r\n72\r\n",
     {{75, 77, 0, 0, 0, 0, 0}, 0, false}},
    {"a ninth value of 2", kEightLines + "2\r\n", {{1, 2, 3, 4, 5, 6, 7}, 8, false}},
    {"a ninth value of 0", kEightLines + "0\r\n", {{1, 2, 3, 4, 5, 6, 7}, 8, false}},
    {"a ninth value of -1", kEightLines + "-1\r\n", {{1, 2, 3, 4, 5, 6, 7}, 8, false}},
    {"only the low 16 bits of the ninth value count",
     kEightLines + "65537\r\n",
     {{1, 2, 3, 4, 5, 6, 7}, 8, true}},
    {"a hexadecimal ninth value", kEightLines + "$10001\r\n", {{1, 2, 3, 4, 5, 6, 7}, 8, true}},
    {"a value of more than 32 characters is cut at 32",
     "00000000000000000000000000000000123\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n1\r\n",
     {{0, 2, 3, 4, 5, 6, 7}, 8, true}},
};

TEST_F(SettingsTest, LoadReadsEveryKindOfFile) {
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous file loaded, so every case starts from the same state.
        ClearGameState();
        game.colorMode = true;  // must be cleared when the ninth value is not 1
        WriteFile("zaderdata", c.file);
        LoadSettings();
        const Loaded got = Current();
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(got.keys[i], c.expected.keys[i]) << "line " << i + 1;
        }
        EXPECT_EQ(got.shipsPerGame, c.expected.shipsPerGame);
        EXPECT_EQ(got.colorMode, c.expected.colorMode);
    }
}

struct ErrorCase {
    std::string file;
    int code;
    const char* report;
};

const std::vector<ErrorCase> kErrorCases = {
    {"75\r\n77\r\n12a\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 3: '12a' is not a whole number\n"},
    {"1.5\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '1.5' is not a whole number\n"},
    {"\r\n\r\n\r\n  7x fire\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 4: '7x' is not a whole number\n"},
    {"1\n2\r3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n2147483648\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 9: '2147483648' does not fit in 32 bits\n"},
    {"-2147483649\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '-2147483649' does not fit in 32 bits\n"},
    {"$80000000\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '$80000000' does not fit in 32 bits\n"},
    {"+\r\n", 106, "Runtime error 106: cannot read zaderdata, line 1: '+' is not a whole number\n"},
    {"$\r\n", 106, "Runtime error 106: cannot read zaderdata, line 1: '$' is not a whole number\n"},
    {"$1g\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '$1g' is not a whole number\n"},
    {"--1\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '--1' is not a whole number\n"},
    {"1$\r\n", 106,
     "Runtime error 106: cannot read zaderdata, line 1: '1$' is not a whole number\n"},
};

TEST_F(SettingsTest, MalformedValuesStopTheProgramWithError106) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.file);
        WriteFile("zaderdata", c.file);
        std::string report;
        EXPECT_EQ(ExitCodeOf(LoadSettings, report), c.code);
        EXPECT_EQ(report, c.report);
    }
}

TEST_F(SettingsTest, MissingFileStopsTheProgramWithError2) {
    std::string report;
    // The fresh directory holds no zaderdata. The report goes to standard error and the game's
    // screen stays untouched.
    EXPECT_EQ(ExitCodeOf(LoadSettings, report), 2);
    EXPECT_EQ(report, "Runtime error 2: cannot open zaderdata: file not found\n");
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsAccessDenied) {
    // The name exists but is no file, which has to give 5 and not the 2 of a missing file.
    fs::create_directory("zaderdata");
    std::string report;
    EXPECT_EQ(ExitCodeOf(LoadSettings, report), 5);
    EXPECT_EQ(report, "Runtime error 5: cannot open zaderdata: file access denied\n");
}

TEST_F(SettingsTest, UnreadableFileStopsTheProgramWithError100) {
    // Reading a process's own memory at address 0 opens, and then fails.
    fs::create_symlink("/proc/self/mem", "zaderdata");
    std::string report;
    // Code 100 stands for a read that fails after the file was opened; 2 and 5 come from the
    // opening itself.
    EXPECT_EQ(ExitCodeOf(LoadSettings, report), 100);
    EXPECT_EQ(report, "Runtime error 100: cannot read zaderdata: disk read error\n");
}

TEST_F(SettingsTest, SaveWritesBackTheLoadedFileByteForByteAndNothingElse) {
    WriteFile("zaderdata", kExample);
    LoadSettings();
    SetFastClock();
    // Read just before the save, so that any wait inside it would show up as a difference.
    const uint64_t start = HeadlessClock();
    SaveSettings();
    const std::string saved = ReadFile("zaderdata");
    EXPECT_EQ(saved, kExample);
    // Seven lines of two digits take 4 bytes each and two lines of one digit take 3, so 28 + 6 =
    // 34.
    EXPECT_EQ(saved.size(), 34u);
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"zaderdata"});
    // The notice and its timing are the help screen's: the save itself draws nothing,
    // waits for nothing and leaves the timer alone.
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_EQ(HeadlessClock(), start);
    EXPECT_EQ(machine.pitDivisor, 15360);
}

TEST_F(SettingsTest, SaveWritesDecimalLinesInFileOrderAndColourAsOneOrZero) {
    SetControls({203, 205, 0, 200, 255, 49, 156});
    game.shipsPerGame = 10;
    game.colorMode = false;
    // Writing over this text without cutting the file would leave its tail behind the nine lines.
    WriteFile("zaderdata", "a longer file than the new one, which must not survive in it\r\n");
    SaveSettings();
    EXPECT_EQ(ReadFile("zaderdata"), "203\r\n205\r\n0\r\n200\r\n255\r\n49\r\n156\r\n10\r\n0\r\n");
    game.colorMode = true;
    SaveSettings();
    EXPECT_EQ(ReadFile("zaderdata"), "203\r\n205\r\n0\r\n200\r\n255\r\n49\r\n156\r\n10\r\n1\r\n");
}

// Whatever someone left under the fixed name of an earlier temporary file is not in
// the save's way, and the save goes neither into it nor through it.
struct OldTemporaryCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*arrange)();
};

// googletest finds this through argument-dependent lookup. Without it the parameter would be
// printed as raw bytes, including pointers that can change between runs.
void PrintTo(const OldTemporaryCase& c, std::ostream* out) {
    *out << c.name;
}

// Writing through the links would change target, create it, or fail on /dev/full, where every
// write reports a full disk. The directory has an entry inside, so a plain removal of an empty
// directory would not clear it away.
const OldTemporaryCase kOldTemporaryCases[] = {
    {"Directory", [] { fs::create_directories("zaderdata.tmp/kept"); }},
    {"File", [] { WriteFile("zaderdata.tmp", "someone's"); }},
    {"LinkToAFile",
     [] {
         WriteFile("target", "someone's");
         fs::create_symlink("target", "zaderdata.tmp");
     }},
    {"LinkToNothing", [] { fs::create_symlink("target", "zaderdata.tmp"); }},
    {"LinkToAFullDevice", [] { fs::create_symlink("/dev/full", "zaderdata.tmp"); }},
};

// SettingsTest is not parameterised itself, so the parameter interface is added beside it.
class SettingsOldTemporary : public SettingsTest,
                             public ::testing::WithParamInterface<OldTemporaryCase> {};

TEST_P(SettingsOldTemporary, IsNeitherInTheWayNorWrittenTo) {
    WriteFile("zaderdata", kExample);
    LoadSettings();
    game.shipsPerGame = 9;
    GetParam().arrange();
    // Taken after arrange, so the old temporary is in the list. An extra name after the save would
    // be a leftover, or a target created through the link.
    const std::vector<std::string> before = NamesInCurrentDirectory();
    // symlink_status describes the link itself, where status would describe what it points to and
    // miss a link replaced by a file.
    const fs::file_status status = fs::symlink_status("zaderdata.tmp");
    const std::string target = fs::exists("target") ? ReadFile("target") : "";
    SaveSettings();
    EXPECT_EQ(ReadFile("zaderdata"), "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n9\r\n1\r\n");
    EXPECT_EQ(NamesInCurrentDirectory(), before);
    EXPECT_EQ(fs::symlink_status("zaderdata.tmp").type(), status.type());
    // Leaves out the directory and the links; reading through the link to /dev/full would give
    // zero bytes without end.
    if (fs::is_regular_file(fs::symlink_status("zaderdata.tmp"))) {
        EXPECT_EQ(ReadFile("zaderdata.tmp"), "someone's");
    }
    EXPECT_EQ(fs::exists("target") ? ReadFile("target") : "", target);
}

INSTANTIATE_TEST_SUITE_P(, SettingsOldTemporary, ::testing::ValuesIn(kOldTemporaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, FailedRenameLeavesNoTemporaryFile) {
    // A file cannot be renamed over a directory, so the save cannot put its new text in place.
    fs::create_directories("zaderdata/kept");  // a directory where the file should be
    std::string report;
    EXPECT_EQ(ExitCodeOf(SaveSettings, report), 5);
    EXPECT_EQ(report,
              "Runtime error 5: cannot write zaderdata: file access denied; zaderdata is "
              "unchanged\n");
    // Only the directory remains, so any temporary file the save made must be gone even though the
    // save failed.
    EXPECT_EQ(NamesInCurrentDirectory(), std::vector<std::string>{"zaderdata"});
    EXPECT_TRUE(fs::is_directory("zaderdata/kept"));
}

}  // namespace
