// Shared test fixtures: a fresh machine, game state and headless clock per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/game_state.h"

// Every test starts at program start: all fields zero, a black screen in graphics
// mode, the keyboard monitor installed, no driver on the headless clock.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMachine();
        ResetHeadless(nullptr, 12345);
        ClearGameState();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0);
        keyboard.Init();
    }

    void TearDown() override { keyboard.Done(); }

    static void Press(uint8_t code) { HeadlessKey(code, true); }
    static void Release(uint8_t code) { HeadlessKey(code, false); }

    static uint8_t PixelAt(int x, int y) { return machine.pixels[y][x]; }

    // Number of pixels of the screen that are not colour 0.
    static int LitPixels() {
        int lit = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                lit += machine.pixels[y][x] != 0;
            }
        }
        return lit;
    }

    static bool ScreenIsBlack() { return LitPixels() == 0; }
};

// A fresh empty directory made current for the life of the object, then removed:
// the game reads and writes its files in the current directory.
class WorkDirectory {
public:
    explicit WorkDirectory(const std::string& prefix) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test != nullptr ? test->name() : "run";
        for (char& c : name) {
            if (c == '/') {
                c = '_';  // parameterised tests are named Suite/Test/N
            }
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("zader-" + prefix + "-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~WorkDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in the current directory, sorted.
inline std::vector<std::string> NamesInCurrentDirectory() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using PixelSet = std::set<std::pair<int, int>>;

// The (x, y) of every pixel of the screen that is not colour 0.
inline PixelSet LitSet() {
    PixelSet lit;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (machine.pixels[y][x] != 0) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

// A polyline: a move to its first point, then a line to each further point.
using Polyline = std::vector<std::pair<int, int>>;

// Reads "(x,y) (x,y); (x,y) ..." as polylines separated by ";", as the tables of
// letters and outlines are written in the tests.
inline std::vector<Polyline> ParsePolylines(const std::string& text) {
    std::vector<Polyline> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ';') {
            lines.emplace_back();
        } else if (text[i] == '(') {
            int dx = 0;
            int dy = 0;
            char comma = 0;
            std::istringstream in(text.substr(i + 1));
            in >> dx >> comma >> dy;
            lines.back().push_back({dx, dy});
        }
    }
    return lines;
}
