// The window's replay driver on the headless machine, for every committed record of
// tests/records: replayed as zader --replay RECORD --game K shows it (the last game, what
// comes before it at full speed), it ends with the program, in the state zader-sim's
// replay ends in and the record's final dump holds, all but the clock's ms and lastTick.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "machine/machine.h"
#include "machine/textfile_overlay.h"
#include "session/record.h"
#include "session/replay.h"
#include "session/runner.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> CommittedRecords() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(ZADER_SOURCE_DIR) / "tests/records")) {
        if (entry.path().extension() == ".rec") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A dump without what follows the wall clock where the record was made.
std::string SameState(const std::string& dump) {
    static const std::regex kClock(R"("ms":[0-9.]+,|"lastTick":[0-9]+,)");
    return std::regex_replace(dump, kClock, "");
}

// Standard output of zader-sim replaying `record` in the current directory.
std::string SimOutput(const fs::path& record) {
    const std::string command = "'" ZADER_SIM_PATH "' '" + record.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    if (pipe == nullptr) {
        return out;
    }
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

class WindowReplay : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        fs::copy_file(fs::path(ZADER_SOURCE_DIR) / "data" / "Colision.tbl", "Colision.tbl");
        fs::copy_file(fs::path(ZADER_SOURCE_DIR) / "data" / "zaderdata", "zaderdata");
    }
    void TearDown() override {
        ResetMachine();
        ResetHeadless(nullptr, 0);
        ClearGameState();
        ClearTextFileOverlay();
    }

    WorkDirectory work_{"window-replay"};
};

TEST_P(WindowReplay, ShowingTheLastGameEndsWhereZaderSimAndTheRecordEnd) {
    const fs::path record = fs::path(ZADER_SOURCE_DIR) / "tests/records" / (GetParam() + ".rec");
    const std::vector<std::string> recordLines = Lines(ReadFile(record));
    ASSERT_FALSE(recordLines.empty());
    ASSERT_EQ(recordLines.back().rfind("# final {", 0), 0u);
    const std::string finalDump = recordLines.back().substr(8);
    const int games = static_cast<int>(
        std::count_if(recordLines.begin(), recordLines.end(),
                      [](const std::string& line) { return line.rfind("# game ", 0) == 0; }));
    ASSERT_GT(games, 0);

    const std::vector<std::string> simLines = Lines(SimOutput(record));
    ASSERT_GE(simLines.size(), 2u);

    ResetMachine();
    ClearGameState();
    ResetHeadless(nullptr, 0);
    std::string error;
    ASSERT_TRUE(StartReplay(record.string(), games, error)) << error;
    ::testing::internal::CaptureStdout();
    const RunEnd end = RunProgram();
    EndSession(end.code, end.byScript);
    const std::vector<std::string> replayLines = Lines(::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(end.byScript);
    EXPECT_EQ(end.code, 0);
    ASSERT_GE(replayLines.size(), 2u);
    EXPECT_EQ(replayLines.back().rfind("{\"end\":\"exit\",\"code\":0,", 0), 0u)
        << replayLines.back();
    const std::string replayed = SameState(replayLines[replayLines.size() - 2]);
    EXPECT_EQ(replayed, SameState(simLines[simLines.size() - 2]))
        << "another state than zader-sim's";
    EXPECT_EQ(replayed, SameState(finalDump)) << "not the record's final dump";
}

INSTANTIATE_TEST_SUITE_P(, WindowReplay, ::testing::ValuesIn(CommittedRecords()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
