// Scripts from strangers (tests/strangers/cases.txt): zader-sim refuses each that would
// crash the game, write outside a plain file of its directory or read what is no
// script, with exit 64 and a message naming the line or the problem, and plays the
// others through to their end. The wasm zader-sim runs the same table
// (tests/web/strangers.sh).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Each row of cases.txt becomes one parameterised test. ReadCases splits the row into the five
// fields below, and the fixture calls CopyGameFiles on a fresh directory before the test body
// runs. The body puts the named script, or whatever the arrange field asks for, in place, runs the
// simulator through the shell with its output sent to files there, and compares exit status,
// standard error and last output line with the row. Whatever was planted beside the script must
// still be what it was.
struct StrangerCase {
    std::string name;
    std::string arrange;
    int status = 0;
    std::string stderrHolds;  // "-": nothing asked
    std::string lastLine;     // how the last line of standard output begins; "-": none
};

// Strips spaces only; tabs stay. A text of nothing but spaces gives the empty string, where substr
// would throw on npos.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

fs::path CasesDir() {
    return fs::path(ZADER_SOURCE_DIR) / "tests" / "strangers";
}

std::vector<StrangerCase> ReadCases() {
    std::vector<StrangerCase> cases;
    std::ifstream in(CasesDir() / "cases.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> parts;
        // The separator is a bar with a space on each side, so a bare bar stays inside its field.
        // "a | b" has it at 1, so the next field starts at 4. After the last field find gives
        // npos, which substr takes as "to the end".
        for (size_t at = 0;;) {
            const size_t bar = line.find(" | ", at);
            parts.push_back(Trimmed(line.substr(at, bar == std::string::npos ? bar : bar - at)));
            if (bar == std::string::npos) {
                break;
            }
            at = bar + 3;
        }
        if (parts.size() == 5) {
            cases.push_back({parts[0], parts[1], std::atoi(parts[2].c_str()), parts[3], parts[4]});
        } else {
            ADD_FAILURE() << "cases.txt: not five parts: " << line;
        }
    }
    return cases;
}

class Strangers : public ::testing::TestWithParam<StrangerCase> {
protected:
    Strangers() { CopyGameFiles(dir_.Path()); }

    WorkDirectory dir_{"strangers"};
};

TEST_P(Strangers, EndAsTheTableSays) {
    const StrangerCase& c = GetParam();
    const fs::path dir = dir_.Path();
    const fs::path source = CasesDir() / (c.name + ".sim");
    std::string script = "script.sim";
    std::string input = "/dev/null";
    const std::string& arrange = c.arrange;
    // A colon marks a row that plants something beside a real script; the other words put their
    // own thing in the script's place.
    if (arrange == "-" || arrange.find(':') != std::string::npos) {
        fs::copy_file(source, dir / script);
    }
    if (arrange == "directory") {
        fs::create_directory(dir / script);
    } else if (arrange == "device") {
        script = "/dev/zero";
    } else if (arrange == "fifo") {
        ASSERT_EQ(mkfifo((dir / script).c_str(), 0600), 0);
    } else if (arrange == "huge") {
        WriteFile(dir / script, "frames 1\n");
        // The file grows to 68,157,440 bytes, all zero after the one line of text.
        fs::resize_file(dir / script, (65u << 20));
    } else if (arrange == "zero-stdin") {
        script.clear();
        input = "/dev/zero";
    } else if (arrange.rfind("link:", 0) == 0) {
        WriteFile(dir / "victim", "untouched");
        fs::create_symlink("victim", dir / arrange.substr(5));
    } else if (arrange.rfind("fifo:", 0) == 0) {
        ASSERT_EQ(mkfifo((dir / arrange.substr(5)).c_str(), 0600), 0);
    } else {
        ASSERT_EQ(arrange, "-") << "unknown ARRANGE";
    }
    // The command runs inside the directory, so relative names in a script resolve there. A hang
    // ends after 120 seconds with timeout's own status, 124.
    const std::string command = "cd '" + dir.string() + "' && timeout 120 '" ZADER_SIM_PATH "' " +
                                (script.empty() ? "" : "'" + script + "'") + " <" + input +
                                " >sim.stdout 2>sim.stderr";
    const int wait = std::system(command.c_str());
    ASSERT_TRUE(wait != -1 && WIFEXITED(wait)) << "zader-sim did not exit by itself";
    const std::string out = ReadFile(dir / "sim.stdout");
    const std::string err = ReadFile(dir / "sim.stderr");
    EXPECT_EQ(WEXITSTATUS(wait), c.status) << err;
    if (c.stderrHolds != "-") {
        EXPECT_NE(err.find(c.stderrHolds), std::string::npos) << err;
    }
    // The search starts before a closing newline, which would otherwise leave an empty last line:
    // for "a\nb\n" it starts at 2, finds 1 and gives "b\n". Outputs under two characters start at
    // 0, since size minus 2 would wrap.
    const size_t lastStart = out.rfind('\n', out.size() < 2 ? 0 : out.size() - 2);
    const std::string last = out.substr(lastStart == std::string::npos ? 0 : lastStart + 1);
    if (c.lastLine == "-") {
        EXPECT_EQ(out.find("{\"end\":"), std::string::npos) << "a refusal has no end line";
    } else {
        EXPECT_EQ(last.rfind(c.lastLine, 0), 0u) << out;
    }
    if (fs::exists(dir / "victim")) {
        EXPECT_EQ(ReadFile(dir / "victim"), "untouched");
        // The link itself is looked at, because replacing it by a file would leave the victim
        // untouched too.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / arrange.substr(5))));
    }
    if (arrange.rfind("fifo:", 0) == 0) {
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / arrange.substr(5))));
    }
    // Nothing was written outside the run's directory.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "victim.txt"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "victim.raw"));
}

INSTANTIATE_TEST_SUITE_P(, Strangers, ::testing::ValuesIn(ReadCases()), [](const auto& info) {
    std::string words = info.param.name;
    // CaseName starts a new capital at a space but drops '_': "bad_count" becomes "BadCount", not
    // "Badcount".
    std::replace(words.begin(), words.end(), '_', ' ');
    return CaseName(words);
});

}  // namespace
