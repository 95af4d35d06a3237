// The inputs the fuzzers kept (fuzz/corpus/<target>/) run through the loaders of
// Colision.tbl and zaderdata in the ordinary build: each must load, or stop with the
// invalid-number error, exactly as the reference reader of the file rules says. The
// scripts kept by the script target (the strangers' scripts among them) run as the
// target runs them, and must be refused naming a line or end as a run ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "fuzz/loaded_tables.h"
#include "fuzz/reference_readers.h"
#include "fuzz/script_run.h"
#include "platform/runtime.h"
#include "play/hit_tables.h"
#include "screens/settings.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusOf(const std::string& target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(ZADER_SOURCE_DIR) / "fuzz" / "corpus" / target;
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each input becomes the loader's file in a directory of the test's own.
class FuzzCorpus : public ::testing::Test {
protected:
    void SetUp() override { dir_.emplace("corpus"); }

    void TearDown() override {
        dir_.reset();
        ClearGameState();
    }

    std::optional<WorkDirectory> dir_;

    // Loads `bytes` as `fileName` with `load`; the run-time error code, or 0.
    template <typename Load>
    static int Run(const char* fileName, const std::string& bytes, Load load) {
        std::ofstream(fileName, std::ios::binary) << bytes;
        ClearGameState();
        ::testing::internal::CaptureStderr();  // the error reports are expected here
        int code = 0;
        try {
            load();
        } catch (const ProgramExit& exit) {
            code = exit.code;
        }
        ::testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(FuzzCorpus, HitTableInputsLoadAsTheFileRulesSay) {
    const std::vector<fs::path> corpus = CorpusOf("hit_tables");
    ASSERT_FALSE(corpus.empty()) << "fuzz/corpus/hit_tables is empty";
    for (const fs::path& input : corpus) {
        SCOPED_TRACE(input.filename().string());
        const std::string bytes = ReadFile(input.string());
        const int code = Run("Colision.tbl", bytes, LoadHitTables);
        const reference::HitTables expected = reference::ReadHitTables(bytes);
        ASSERT_EQ(code, expected.error);
        if (code != 0) {
            continue;
        }
        EXPECT_EQ(fuzz::LoadedHitBounds(), expected.bounds);
    }
}

TEST_F(FuzzCorpus, SettingsInputsLoadAsTheFileRulesSay) {
    const std::vector<fs::path> corpus = CorpusOf("settings");
    ASSERT_FALSE(corpus.empty()) << "fuzz/corpus/settings is empty";
    for (const fs::path& input : corpus) {
        SCOPED_TRACE(input.filename().string());
        const std::string bytes = ReadFile(input.string());
        const int code = Run("zaderdata", bytes, LoadSettings);
        const reference::Settings expected = reference::ReadSettings(bytes);
        ASSERT_EQ(code, expected.error);
        if (code != 0) {
            continue;
        }
        const std::vector<int> loaded = {game.keyRotateLeft, game.keyRotateRight, game.keyFire,
                                         game.keyThrust,     game.keyHyperspace,  game.keyNextShip,
                                         game.keyNewGame,    game.shipsPerGame};
        const std::vector<int> wanted(std::begin(expected.bytes), std::end(expected.bytes));
        EXPECT_EQ(loaded, wanted);
        EXPECT_EQ(game.colorMode, expected.colorMode);
    }
}

TEST_F(FuzzCorpus, ScriptInputsAreRefusedOrRunToAnEnd) {
    const std::vector<fs::path> corpus = CorpusOf("script");
    ASSERT_FALSE(corpus.empty()) << "fuzz/corpus/script is empty";
    for (const char* name : {"Colision.tbl", "zaderdata"}) {
        fs::copy_file(fs::path(ZADER_SOURCE_DIR) / "data" / name, name);
    }
    const std::string shippedSettings = ReadFile("zaderdata");
    for (const fs::path& input : corpus) {
        SCOPED_TRACE(input.filename().string());
        WriteFile("zaderdata", shippedSettings);  // a help screen's save may change it
        std::string refusal;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const fuzz::ScriptEnding ending = fuzz::RunScript(ReadFile(input), refusal);
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        if (ending == fuzz::ScriptEnding::Refused) {
            EXPECT_TRUE(refusal.rfind("line ", 0) == 0 ||
                        refusal.rfind("the script is larger", 0) == 0)
                << refusal;
        }
    }
}

// The reference readers themselves, on inputs whose results are known by hand, so
// that a mistake in them cannot hide one in the loaders.
TEST(ReferenceReaders, ReadKnownFiles) {
    const reference::Settings example =
        reference::ReadSettings("75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n");
    EXPECT_EQ(example.error, 0);
    EXPECT_EQ(std::vector<int>(std::begin(example.bytes), std::end(example.bytes)),
              (std::vector<int>{75, 77, 57, 72, 80, 49, 28, 4}));
    EXPECT_TRUE(example.colorMode);

    const reference::Settings odd = reference::ReadSettings(
        "\r\n  -1 left\n256\r$1F\r\n+7\n\n\n8\n9\n10\n$10001\x1a"
        "12a\r\n");
    EXPECT_EQ(odd.error, 0);
    EXPECT_EQ(std::vector<int>(std::begin(odd.bytes), std::end(odd.bytes)),
              (std::vector<int>{255, 0, 31, 7, 8, 9, 10, 1}));
    EXPECT_FALSE(odd.colorMode);  // the ninth number is cut off by the ^Z: 0
    EXPECT_EQ(reference::ReadSettings("1\r\n12a\r\n").error, 106);
    EXPECT_EQ(reference::ReadSettings("1\r\n1.5\r\n").error, 106);
    EXPECT_EQ(reference::ReadSettings("2147483648\r\n").error, 106);
    EXPECT_EQ(reference::ReadSettings("-2147483648\r\n").error, 0);
    // 33 digits: the number is the first 32, the last digit goes with its line.
    const reference::Settings longRun =
        reference::ReadSettings(std::string(31, '0') + "57" + "\r\n");
    EXPECT_EQ(longRun.error, 0);
    EXPECT_EQ(longRun.bytes[0], 5);

    const reference::HitTables tables = reference::ReadHitTables("-3 4 x\n\n5\n-6\n");
    EXPECT_EQ(tables.error, 0);
    ASSERT_EQ(tables.bounds.size(), 2u * reference::kHitTableRows);
    EXPECT_EQ(tables.bounds[0], -3);
    EXPECT_EQ(tables.bounds[1], 4);
    EXPECT_EQ(tables.bounds[2], 5);  // a row's two numbers may stand on two lines
    EXPECT_EQ(tables.bounds[3], -6);
    EXPECT_EQ(tables.bounds[4], 0);
    EXPECT_EQ(reference::ReadHitTables("1 $2\n").error, 106);
    EXPECT_EQ(reference::ReadHitTables("1 2a\n").error, 106);
    EXPECT_EQ(reference::ReadHitTables("65537 -65537\n").bounds[0], 1);
}

}  // namespace
