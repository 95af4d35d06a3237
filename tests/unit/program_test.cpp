// The whole program on the headless machine: the loops take their phase back after
// the help screen, and every way out (Escape, a closed window, a run-time error, a
// failed save) puts the machine back the same one way.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/keyboard_port.h"
#include "platform/runtime.h"
#include "shell/zader.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

static void PrintTo(Phase phase, std::ostream* out) {
    const char* const names[] = {"Title", "Play", "GameOver", "Help"};
    *out << names[static_cast<int>(phase)];
}

namespace {

// One run of the program in a directory of its own holding the shipped data files,
// from a machine at power-on. The exit code and the report on standard error are kept.
class ProgramRun {
public:
    ProgramRun() {
        const fs::path data = fs::path(ZADER_SOURCE_DIR) / "data";
        for (const char* name : {"Colision.tbl", "zaderdata"}) {
            fs::copy_file(data / name, name);
        }
        ResetMachine();
        ClearGameState();
        biosHandler = GetKeyboardVector();
    }
    ~ProgramRun() {
        ResetMachine();
        ResetHeadless(nullptr, 0);
        ClearGameState();
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void Run(Player& player) {
        ResetHeadless(&player, 360000);
        ::testing::internal::CaptureStderr();
        try {
            code = ZaderMain();
        } catch (const ProgramExit& exit) {
            code = exit.code;
        }
        report = ::testing::internal::GetCapturedStderr();
    }

    // The keyboard handler, the window and the timer rate as the program found them.
    void ExpectMachinePutBack() const {
        EXPECT_EQ(GetKeyboardVector(), biosHandler);
        EXPECT_FALSE(machine.graphicsOpen);
        EXPECT_EQ(machine.pitDivisor, 0);
    }

    WorkDirectory dir{"program"};
    InterruptHandler biosHandler = nullptr;
    int code = -1;
    std::string report;
};

TEST(Program, LoopsTakeTheirPhaseBackAfterTheHelpScreen) {
    ProgramRun run;
    Player player;
    player.onFrame = [](Player& p) {
        if (p.frames == 10 || p.frames == 30) {
            HeadlessKey(kKeyF1, true);  // the help screen, from play and from game over
        }
        if (p.frames == 20) {
            game.shipsLeft = -1;  // the last ship is lost: game over
            game.shipExplosion = 0;
        }
        if (p.frames == 40) {
            HeadlessKey(kKeyEscape, true);
        }
    };
    player.onKeyWait = [](Player&) { HeadlessKey(kKeyEscape, true); };
    run.Run(player);
    EXPECT_EQ(run.code, 0);
    ASSERT_EQ(player.frames, 40);
    EXPECT_EQ(player.keyWaitPhases, std::vector<Phase>(2, Phase::Help));
    EXPECT_EQ(player.phases[9], Phase::Play);
    EXPECT_EQ(player.phases[10], Phase::Play) << "the first frame after the help screen";
    EXPECT_EQ(player.phases[20], Phase::GameOver);
    EXPECT_EQ(player.phases[30], Phase::GameOver) << "the first frame after the help screen";
    run.ExpectMachinePutBack();
}

// A way out of the program, and what it leaves.
struct WayOut {
    const char* name;
    void (*arrange)();  // in the program's directory, before it starts
    void (*onFrame)(Player&);
    void (*onKeyWait)(Player&);
    int code;
    const char* report;
};

void PrintTo(const WayOut& way, std::ostream* out) {
    *out << way.name;
}

void Nothing() {}
void NoFrame(Player&) {}
void NoKey(Player&) {}
void HelpAtFrameFive(Player& p) {
    if (p.frames == 5) {
        HeadlessKey(kKeyF1, true);
    }
}

const WayOut kWaysOut[] = {
    {"EscapeHeldIntoTheGameOverDisplay", Nothing,
     [](Player& p) {
         if (p.frames == 5) {
             HeadlessKey(kKeyEscape, true);
         }
     },
     NoKey, 0, ""},
    {"ClosedWindowInPlay", Nothing,
     [](Player& p) {
         if (p.frames == 5) {
             throw ProgramExit{0};
         }
     },
     NoKey, 0, ""},
    {"ClosedWindowOnTheHelpScreen", Nothing, HelpAtFrameFive, [](Player&) { throw ProgramExit{0}; },
     0, ""},
    {"FailedSave", Nothing, HelpAtFrameFive,
     [](Player&) {
         // Loaded at start-up, then replaced by a directory: the new file cannot take
         // its place.
         fs::remove("zaderdata");
         fs::create_directories("zaderdata/kept");
         HeadlessKey(kKeyS, true);
     },
     5, "Runtime error 5: cannot write zaderdata: file access denied; zaderdata is unchanged\n"},
    {"MissingHitTables", [] { fs::remove("Colision.tbl"); }, NoFrame, NoKey, 2,
     "Runtime error 2: cannot open Colision.tbl: file not found\n"},
    {"MalformedSettings", [] { WriteFile("zaderdata", "75\r\n7x\r\n"); }, NoFrame, NoKey, 106,
     "Runtime error 106: cannot read zaderdata, line 2: '7x' is not a whole number\n"},
};

class ProgramWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(ProgramWayOut, PutsTheMachineBack) {
    const WayOut& way = GetParam();
    ProgramRun run;
    way.arrange();
    Player player;
    player.onFrame = way.onFrame;
    player.onKeyWait = way.onKeyWait;
    run.Run(player);
    EXPECT_EQ(run.code, way.code);
    EXPECT_EQ(run.report, way.report);
    run.ExpectMachinePutBack();
    if (way.onFrame == NoFrame) {
        EXPECT_EQ(player.waits, 0) << "stopped before the title";
    }
    for (const std::string& name : NamesInCurrentDirectory()) {
        EXPECT_TRUE(name == "Colision.tbl" || name == "zaderdata") << name << " is left";
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramWayOut, ::testing::ValuesIn(kWaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
