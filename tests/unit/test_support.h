// Shared test fixtures: a fresh machine, game state and headless clock per test, and
// the helpers the test files share: a player driving the program from its waits,
// screen snapshots, the random seed, the seven controls, the game's files, and
// readable names for the cases of a table.
//
// Sections: fixture | player | screen | random | controls | files | case names
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/headless/headless.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/driver.h"
#include "machine/machine.h"
#include "platform/phase.h"
#include "platform/runtime.h"
#include "platform/vga.h"

// ---------------------------------------------------------------- fixture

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

// ---------------------------------------------------------------- player

// Plays the program from inside its waits: `onFrame` runs at every frame end,
// `onKeyWait` whenever a key wait polls with no key held. A key that is down when a
// key wait polls is released first, so that each press there is one stroke.
class Player : public MachineDriver {
public:
    void OnWait(WaitReason reason) override {
        if (++waits > kMaxWaits) {
            throw std::runtime_error("the program does not end");
        }
        if (reason != WaitReason::Key) {
            return;
        }
        for (int code = 0; code < 256; ++code) {
            if (keyDown[code] != 0) {
                HeadlessKey(static_cast<uint8_t>(code), false);
                return;
            }
        }
        keyWaitPhases.push_back(CurrentPhase());
        if (onKeyWait) {
            onKeyWait(*this);
        }
    }

    void OnFrameEnd() override {
        ++frames;
        phases.push_back(CurrentPhase());
        if (onFrame) {
            onFrame(*this);
        }
    }

    static constexpr int kMaxWaits = 200000;
    std::function<void(Player&)> onFrame;
    std::function<void(Player&)> onKeyWait;
    int waits = 0;
    int frames = 0;
    std::vector<Phase> phases;         // at each frame end: phases[0] is frame 1's
    std::vector<Phase> keyWaitPhases;  // at each key wait with no key held
};

// ---------------------------------------------------------------- screen

// The screen's colour indices, row by row from the top left.
using Screen = std::vector<uint8_t>;

inline Screen Snapshot() {
    const uint8_t* first = &machine.pixels[0][0];
    return Screen(first, first + kScreenWidth * kScreenHeight);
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

// ---------------------------------------------------------------- random

// Seeds the random generator from this time of day, the same way each time, so that
// a test can draw the numbers a routine is about to draw.
inline void SeedRandom(uint32_t timeOfDay) {
    ResetHeadless(nullptr, timeOfDay);
    Randomize();
}

// ---------------------------------------------------------------- controls

// The seven controls, in the order of the settings file.
struct Controls {
    uint8_t rotateLeft, rotateRight, fire, thrust, hyperspace, nextShip, newGame;
};

inline void SetControls(const Controls& keys) {
    game.keyRotateLeft = keys.rotateLeft;
    game.keyRotateRight = keys.rotateRight;
    game.keyFire = keys.fire;
    game.keyThrust = keys.thrust;
    game.keyHyperspace = keys.hyperspace;
    game.keyNextShip = keys.nextShip;
    game.keyNewGame = keys.newGame;
}

// ---------------------------------------------------------------- files

// A fresh empty directory made current for the life of the object, then removed:
// the game reads and writes its files in the current directory.
class WorkDirectory {
public:
    explicit WorkDirectory(const std::string& prefix) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test != nullptr ? test->name() : "run";
        for (char& c : name) {
            if (c == '/') {
                c = '_';  // parameterised tests are named Test/case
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

    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

inline void WriteFile(const std::filesystem::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// The whole file, or nothing when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The text's lines, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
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

// ---------------------------------------------------------------- case names
// A case's name may hold only letters, digits and '_'.

// One word with its signs spelt out: "-3.5" gives "Minus3Point5".
inline std::string Spelt(std::string_view word) {
    std::string name;
    for (const char c : word) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (c == '-') {
            name += "Minus";
        } else if (c == '+') {
            name += "Plus";
        } else if (c == '.') {
            name += "Point";
        }
    }
    return name;
}

// A number as a name: -20 gives "Minus20", 0.5 "0Point5".
inline std::string Spelt(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return Spelt(std::string_view(text));
}

// A description as a name: "rounded once, not per term" gives "RoundedOnceNotPerTerm".
inline std::string CaseName(std::string_view words) {
    std::string name;
    size_t i = 0;
    while (i < words.size()) {
        const size_t end = std::min(words.find_first_of(" ,:;()/", i), words.size());
        std::string word = Spelt(words.substr(i, end - i));
        if (!word.empty()) {
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            name += word;
        }
        i = end + 1;
    }
    return name;
}
