// The settings file: how zaderdata is read (blanks, signs, hexadecimal, wrap, short
// files, ^Z, the errors), the byte-exact save, its timing, and failed saves that
// leave the old file as it was.

#include "screens/settings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard_port.h"
#include "platform/runtime.h"
#include "platform/timer.h"
#include "shell/frame_clock.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kExample = "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n";

// Runs each test in a fresh empty directory, as the game runs in its own.
class SettingsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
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
        report = ::testing::internal::GetCapturedStderr();
        return code;
    }
};

struct Loaded {
    int keys[7];  // the file's order: left, right, fire, thrust, hyperspace, next, new game
    int shipsPerGame;
    bool colorMode;
};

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

const std::string kEightLines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";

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
     "Runtime error 106: zaderdata line 3: '12a' is not a whole number\n"},
    {"1.5\r\n", 106, "Runtime error 106: zaderdata line 1: '1.5' is not a whole number\n"},
    {"\r\n\r\n\r\n  7x fire\r\n", 106,
     "Runtime error 106: zaderdata line 4: '7x' is not a whole number\n"},
    {"1\n2\r3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n2147483648\r\n", 106,
     "Runtime error 106: zaderdata line 9: '2147483648' does not fit in 32 bits\n"},
    {"-2147483649\r\n", 106,
     "Runtime error 106: zaderdata line 1: '-2147483649' does not fit in 32 bits\n"},
    {"$80000000\r\n", 106,
     "Runtime error 106: zaderdata line 1: '$80000000' does not fit in 32 bits\n"},
    {"+\r\n", 106, "Runtime error 106: zaderdata line 1: '+' is not a whole number\n"},
    {"$\r\n", 106, "Runtime error 106: zaderdata line 1: '$' is not a whole number\n"},
    {"$1g\r\n", 106, "Runtime error 106: zaderdata line 1: '$1g' is not a whole number\n"},
    {"--1\r\n", 106, "Runtime error 106: zaderdata line 1: '--1' is not a whole number\n"},
    {"1$\r\n", 106, "Runtime error 106: zaderdata line 1: '1$' is not a whole number\n"},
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
    EXPECT_EQ(ExitCodeOf(LoadSettings, report), 2);
    EXPECT_EQ(report, "Runtime error 2: zaderdata: file not found\n");
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(SettingsTest, UnreadableFileStopsTheProgramWithError100) {
    fs::create_directory("zaderdata");  // opens, but cannot be read
    std::string report;
    EXPECT_EQ(ExitCodeOf(LoadSettings, report), 100);
    EXPECT_EQ(report, "Runtime error 100: zaderdata line 1: disk read error\n");
}

TEST_F(SettingsTest, SaveWritesBackTheLoadedFileByteForByte) {
    WriteFile("zaderdata", kExample);
    LoadSettings();
    SaveSettings();
    const std::string saved = ReadFile("zaderdata");
    EXPECT_EQ(saved, kExample);
    EXPECT_EQ(saved.size(), 34u);
    EXPECT_FALSE(fs::exists("zaderdata.tmp"));
}

TEST_F(SettingsTest, SaveWritesDecimalLinesInFileOrderAndColourAsOneOrZero) {
    SetControls({203, 205, 0, 200, 255, 49, 156});
    game.shipsPerGame = 10;
    game.colorMode = false;
    WriteFile("zaderdata", "a longer file than the new one, which must not survive in it\r\n");
    SaveSettings();
    EXPECT_EQ(ReadFile("zaderdata"), "203\r\n205\r\n0\r\n200\r\n255\r\n49\r\n156\r\n10\r\n0\r\n");
    game.colorMode = true;
    SaveSettings();
    EXPECT_EQ(ReadFile("zaderdata"), "203\r\n205\r\n0\r\n200\r\n255\r\n49\r\n156\r\n10\r\n1\r\n");
}

// Watches the save from inside its waits: the time, the tick byte, the notice on the
// screen and whether the new file is there yet.
class SaveWatcher : public HeadlessDriver {
public:
    struct Poll {
        WaitReason reason;
        uint64_t clock;
        uint8_t tick;
        uint8_t noticePixel;
        bool saved;
    };
    void OnWait(WaitReason reason) override {
        polls.push_back(Poll{reason, HeadlessClock(), ReadTickByte(), machine.pixels[380][264],
                             fs::exists("zaderdata")});
    }
    std::vector<Poll> polls;
};

TEST_F(SettingsTest, SaveHoldsTheNoticeForOneTickPlus90AtTheBiosRate) {
    SaveWatcher watcher;
    ResetHeadless(&watcher, 0);
    SetFastClock();
    WriteTickByte(37);
    game.lastTick = 12;
    const uint64_t start = HeadlessClock();
    SaveSettings();
    // One whole tick first (the timer restarts its count when it is reloaded), then
    // 90 counted from 0.
    EXPECT_EQ(HeadlessClock() - start, 91u * 65536u);
    EXPECT_EQ(game.lastTick, 37);  // the byte as noted before the first wait
    ASSERT_GE(watcher.polls.size(), 91u);
    EXPECT_FALSE(watcher.polls.front().saved);  // the file comes after the first tick
    EXPECT_TRUE(watcher.polls.back().saved);
    for (const SaveWatcher::Poll& poll : watcher.polls) {
        EXPECT_EQ(poll.reason, WaitReason::Timed);
        EXPECT_EQ(poll.noticePixel, 15);  // "saving" stays up through both waits
    }
    EXPECT_EQ(watcher.polls.back().tick, 89);
    EXPECT_EQ(ReadTickByte(), 90);
    // The notice is erased, and the game's rate is back with the timer unmasked.
    for (int x = 264; x < 264 + 6 * 14; ++x) {
        for (int y = 380; y <= 400; ++y) {
            ASSERT_EQ(PixelAt(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(machine.pitDivisor, 15360);
    EXPECT_EQ(machine.picMask & 1, 0);
}

// A failed save: the old file is untouched, nothing of the new one is left, the
// machine is put back and the error number is the exit code.
struct SaveFailure {
    const char* what;
    void (*arrange)();
    bool blockerStays;  // the thing in the way is the player's, not ours to remove
    int code;
    const char* report;
};

class SettingsSaveFailure : public SettingsTest,
                            public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SettingsSaveFailure, LeavesTheOldFileAndPutsTheMachineBack) {
    if (!GetParam().blockerStays && !fs::exists("/dev/full")) {
        GTEST_SKIP() << "no full device to write to";
    }
    WriteFile("zaderdata", kExample);
    LoadSettings();
    game.shipsPerGame = 9;
    SetFastClock();
    GetParam().arrange();
    std::string report;
    EXPECT_EQ(ExitCodeOf(SaveSettings, report), GetParam().code);
    EXPECT_EQ(report, GetParam().report);
    EXPECT_EQ(ReadFile("zaderdata"), kExample);
    EXPECT_EQ(fs::exists(fs::symlink_status("zaderdata.tmp")), GetParam().blockerStays);
    EXPECT_NE(GetKeyboardVector(), KeyboardInterrupt);
    EXPECT_FALSE(machine.graphicsOpen);
    EXPECT_EQ(machine.pitDivisor, 0);
}

INSTANTIATE_TEST_SUITE_P(
    , SettingsSaveFailure,
    ::testing::Values(
        SaveFailure{"a directory where the temporary file goes",
                    [] { fs::create_directory("zaderdata.tmp"); }, true, 5,
                    "Runtime error 5: zaderdata.tmp: file access denied; zaderdata is "
                    "unchanged\n"},
        SaveFailure{"a full disk", [] { fs::create_symlink("/dev/full", "zaderdata.tmp"); }, false,
                    101,
                    "Runtime error 101: zaderdata.tmp: disk write error; zaderdata is "
                    "unchanged\n"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(SettingsTest, FailedRenameRemovesTheTemporaryFile) {
    fs::create_directories("zaderdata/kept");  // a directory where the file should be
    std::string report;
    EXPECT_EQ(ExitCodeOf(SaveSettings, report), 5);
    EXPECT_EQ(report, "Runtime error 5: zaderdata: file access denied; zaderdata is unchanged\n");
    EXPECT_FALSE(fs::exists("zaderdata.tmp"));
    EXPECT_TRUE(fs::is_directory("zaderdata/kept"));
}

}  // namespace
