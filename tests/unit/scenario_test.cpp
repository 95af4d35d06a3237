// Runs every tests/scenarios/<name>.sim through zader-sim, in a fresh directory
// holding the shipped data files, and compares standard output with <name>.expected.
// A "# seed N" line in the script chooses the seed (default 1). Set
// ZADER_UPDATE_SCENARIOS=1 to write the .expected files from the current output.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/sim_support.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Turns each script in tests/scenarios into a test of its own: the file stems are collected when
// the tests are registered, and each comes back through GetParam. The test takes the seed from the
// script, runs the simulator in a scratch directory, and checks the exit status against
// StatusOfEndLine before it compares the output with the expected file.
std::vector<std::string> ScenarioNames() {
    std::vector<std::string> names;
    const fs::path dir = fs::path(ZADER_SOURCE_DIR) / "tests" / "scenarios";
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".sim") {
                names.push_back(entry.path().stem().string());
            }
        }
    }
    // directory_iterator promises no order, so sorting keeps the tests in the same order on every
    // machine.
    std::sort(names.begin(), names.end());
    return names;
}

std::string SeedOf(const std::string& script) {
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# seed ", 0) == 0) {
            return line.substr(7);
        }
    }
    return "1";
}

// The exit status that the run's last line announces.
int StatusOfEndLine(const std::string& output) {
    const size_t at = output.rfind("{\"end\":");
    if (at == std::string::npos) {
        // The test has already ruled out -1 as a run status, so output without an end line fails
        // the comparison.
        return -1;
    }
    const std::string end = output.substr(at);
    if (end.rfind("{\"end\":\"exit\",\"code\":", 0) == 0) {
        return std::atoi(end.c_str() + 22);
    }
    return end.rfind("{\"end\":\"stuck\"", 0) == 0 ? 65 : 0;
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesExpectedOutput) {
    const fs::path source = fs::path(ZADER_SOURCE_DIR);
    const fs::path script = source / "tests" / "scenarios" / (GetParam() + ".sim");
    const fs::path expected = source / "tests" / "scenarios" / (GetParam() + ".expected");
    const fs::path work = fs::temp_directory_path() /
                          ("zader-scenario-" + GetParam() + "-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    CopyGameFiles(work);
    const SimRun run = RunSim(work, script, SeedOf(ReadFile(script)));
    // Done before the ASSERT below, which returns on failure and would leave the directory behind.
    fs::remove_all(work);
    ASSERT_NE(run.status, -1) << "zader-sim did not exit";
    EXPECT_EQ(run.status, StatusOfEndLine(run.out)) << "exit status and end line differ";
    // Update mode keeps the status check above but writes the file instead of comparing it.
    if (std::getenv("ZADER_UPDATE_SCENARIOS") != nullptr) {
        std::ofstream(expected, std::ios::binary) << run.out;
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected << " is missing";
    EXPECT_EQ(run.out, ReadFile(expected));
}

INSTANTIATE_TEST_SUITE_P(, Scenario, ::testing::ValuesIn(ScenarioNames()),
                         [](const auto& info) { return info.param; });

// Without this, googletest reports a failure when ScenarioNames finds no scripts.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Scenario);

}  // namespace
