// The help screen: its texts, the ship row and the keys that change the ships per
// game, the redefinition of the controls in prompt order, the save, and what it puts
// back on leaving.

#include "screens/help.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/frame_clock.h"
#include "graphics/font.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

using Screen = std::array<uint8_t, kScreenWidth * kScreenHeight>;

Screen CopyScreen() {
    Screen screen;
    std::memcpy(screen.data(), machine.pixels, screen.size());
    return screen;
}

// What the help screen shows while it waits for a key.
struct Snapshot {
    Screen screen;
    int shipsPerGame;
    double shipSin, shipCos;
    uint16_t speakerHz;
    Phase phase;
};

// The help screen's player: whenever the screen waits for a key with none down, it
// takes a snapshot and presses the next key of the script; with the script used up,
// Escape closes the screen.
class KeyScript : public Player {
public:
    explicit KeyScript(std::vector<uint8_t> keys) : keys_(std::move(keys)) {
        onKeyWait = [this](Player&) { NextKey(); };
    }

    std::vector<Snapshot> snapshots;
    int overrun = 0;

private:
    void NextKey() {
        snapshots.push_back(Snapshot{CopyScreen(), game.shipsPerGame, game.shipSin, game.shipCos,
                                     machine.speakerHz, CurrentPhase()});
        if (next_ < keys_.size()) {
            HeadlessKey(keys_[next_++], true);
            return;
        }
        if (++overrun > 20) {
            throw std::runtime_error("the help screen does not close");
        }
        HeadlessKey(kKeyEscape, true);
    }

    std::vector<uint8_t> keys_;
    size_t next_ = 0;
};

class HelpTest : public GameTest {
protected:
    // Opens the help screen as the main loop does, with F1 still held, and plays
    // `keys` on it.
    void Play(std::vector<uint8_t> keys) {
        player_ = std::make_unique<KeyScript>(std::move(keys));
        ResetHeadless(player_.get(), 0);
        Press(kKeyF1);
        HelpScreen();
    }

    const std::vector<Snapshot>& Snapshots() const { return player_->snapshots; }

    // Is the nose of ship i (1..8) of the row lit?
    static bool NoseLit(const Screen& screen, int i) {
        return screen[192 * kScreenWidth + 180 + 30 * i] == 15;
    }

    static int WhiteShips(const Screen& screen) {
        int white = 0;
        for (int i = 1; i <= 8; ++i) {
            white += NoseLit(screen, i);
        }
        return white;
    }

    // The pixels of a box of the screen.
    static std::vector<uint8_t> Box(const Screen& screen, int x0, int y0, int x1, int y1) {
        std::vector<uint8_t> box;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                box.push_back(screen[y * kScreenWidth + x]);
            }
        }
        return box;
    }

    // The prompt line of the redefinition, and what it would hold showing `text` alone.
    static std::vector<uint8_t> PromptBox(const Screen& screen) {
        return Box(screen, 325, 380, 639, 400);
    }
    static std::vector<uint8_t> PromptBoxShowing(std::string_view text) {
        ClearDevice();
        SetColor(15);
        DrawText(text, 325, 380);
        return PromptBox(CopyScreen());
    }

    std::unique_ptr<KeyScript> player_;
};

TEST_F(HelpTest, OpensSilentOnAClearedScreenWithItsTextsInTheirColours) {
    PutPixel(630, 470, 15);  // a leftover of the playing field
    Sound(440);
    SetPhase(Phase::GameOver);
    Play({});
    ASSERT_FALSE(Snapshots().empty());
    const Snapshot& shown = Snapshots().front();
    EXPECT_EQ(shown.speakerHz, 0);
    EXPECT_EQ(shown.phase, Phase::Help);
    struct Mark {
        int x, y, colour;
    };
    // A pixel of the first letter of each text.
    const Mark marks[] = {
        {194, 0, 15}, {180, 40, 1}, {180, 70, 4},  {183, 100, 4}, {180, 130, 4},
        {54, 260, 2}, {96, 290, 7}, {180, 320, 7}, {138, 455, 6}, {630, 470, 0},
    };
    for (const Mark& m : marks) {
        EXPECT_EQ(shown.screen[m.y * kScreenWidth + m.x], m.colour) << m.x << "," << m.y;
    }
    // The three blanks before "escape" are empty cells.
    for (uint8_t pixel : Box(shown.screen, 96, 455, 137, 475)) {
        ASSERT_EQ(pixel, 0);
    }
    // Leaving clears the screen; the loop that opened it sets its own phase again.
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_EQ(CurrentPhase(), Phase::Help);
}

TEST_F(HelpTest, EscapeClosesOnlyAfterItsRelease) {
    Play({});
    EXPECT_EQ(player_->overrun, 1);
    EXPECT_FALSE(keyboard.IsDown(kKeyEscape));  // the loop's own Escape test sees nothing
    EXPECT_FALSE(keyboard.IsDown(kKeyF1));
    // The F1 that opened it was taken at its release and only redrew the row: the
    // screen then waited once, for the Escape.
    EXPECT_EQ(Snapshots().size(), 1u);
}

struct ShipsCase {
    int start;
    std::vector<uint8_t> keys;
    int end;
};

TEST_F(HelpTest, MinusAndPlusChangeTheShipsPerGameAndTheRowShowsThem) {
    const ShipsCase cases[] = {
        {4, {}, 4},
        {4, {kKeyMinus}, 3},
        {4, {kKeyEquals, kKeyEquals, kKeyEquals, kKeyEquals, kKeyEquals}, 9},
        {1, {kKeyMinus}, 1},
        {0, {kKeyMinus}, 0},
        {0, {kKeyEquals}, 1},
        {255, {kKeyEquals}, 0},
        {255, {kKeyEquals, kKeyMinus}, 0},
        {255, {kKeyEquals, kKeyMinus, kKeyEquals}, 1},
        {8, {kKeyMinus, kKeyMinus, kKeyMinus, kKeyMinus, kKeyMinus, kKeyMinus, kKeyMinus}, 1},
        {5, {74, 78, 30, 2}, 5},  // keypad minus and plus, A, 1: only the row is redrawn
    };
    for (const ShipsCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " and " << c.keys.size() << " keys");
        ClearGameState();
        game.shipsPerGame = static_cast<uint8_t>(c.start);
        game.shipSin = 0.6;  // the ship of play points elsewhere
        game.shipCos = 0.8;
        Play(c.keys);
        EXPECT_EQ(game.shipsPerGame, c.end);
        ASSERT_EQ(Snapshots().size(), c.keys.size() + 1);
        for (size_t i = 0; i < Snapshots().size(); ++i) {
            const Snapshot& s = Snapshots()[i];
            const int shown = std::min(s.shipsPerGame, 8);
            EXPECT_EQ(WhiteShips(s.screen), shown) << "wait " << i;
            for (int ship = 1; ship <= shown; ++ship) {
                EXPECT_TRUE(NoseLit(s.screen, ship)) << "wait " << i << " ship " << ship;
            }
            EXPECT_EQ(s.shipSin, 0.6);  // put back before each key wait
            EXPECT_EQ(s.shipCos, 0.8);
        }
        EXPECT_EQ(game.shipSin, 0.6);
        EXPECT_EQ(game.shipCos, 0.8);
    }
}

TEST_F(HelpTest, RowOfFourShipsStandsNoseUpAtItsPlaces) {
    game.shipsPerGame = 4;
    Play({});
    const Screen& screen = Snapshots().front().screen;
    for (int i = 1; i <= 4; ++i) {
        const int x = 180 + 30 * i;
        SCOPED_TRACE(x);
        EXPECT_EQ(screen[192 * kScreenWidth + x], 15);       // nose
        EXPECT_EQ(screen[220 * kScreenWidth + x - 10], 15);  // tail corners
        EXPECT_EQ(screen[220 * kScreenWidth + x + 10], 15);
        EXPECT_EQ(screen[215 * kScreenWidth + x], 15);  // the notch
    }
    EXPECT_EQ(screen[192 * kScreenWidth + 330], 0);
}

TEST_F(HelpTest, RedefinitionAsksTheSevenControlsInPromptOrder) {
    Play({kKeyR, 57, 200, 203, 205, 208, 49, 28});
    EXPECT_EQ(game.keyFire, 57);
    EXPECT_EQ(game.keyThrust, 200);
    EXPECT_EQ(game.keyRotateLeft, 203);
    EXPECT_EQ(game.keyRotateRight, 205);
    EXPECT_EQ(game.keyHyperspace, 208);
    EXPECT_EQ(game.keyNextShip, 49);
    EXPECT_EQ(game.keyNewGame, 28);
    // Waits: the row, the seven prompts, the row again.
    ASSERT_EQ(Snapshots().size(), 9u);
    const char* prompts[] = {"fire",       "thrust",          "rotate left",   "rotate right",
                             "hyperspace", "force next ship", "start new game"};
    std::vector<std::vector<uint8_t>> shown;
    std::vector<std::vector<uint8_t>> heading;
    for (int i = 1; i <= 7; ++i) {
        shown.push_back(PromptBox(Snapshots()[i].screen));
        heading.push_back(Box(Snapshots()[i].screen, 130, 380, 311, 400));
    }
    const std::vector<uint8_t> afterwards = Box(Snapshots()[8].screen, 130, 380, 639, 400);
    ClearDevice();
    SetColor(4);
    DrawText("choose key to", 130, 380);
    const std::vector<uint8_t> choose = Box(CopyScreen(), 130, 380, 311, 400);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(prompts[i]);
        EXPECT_EQ(shown[i], PromptBoxShowing(prompts[i]));  // alone: the last one erased
        EXPECT_EQ(heading[i], choose);
    }
    for (uint8_t pixel : afterwards) {
        ASSERT_EQ(pixel, 0);  // heading and prompt erased
    }
}

TEST_F(HelpTest, AnyKeyIsTakenForEveryControlEvenEscape) {
    game.shipsPerGame = 3;
    Play({kKeyR, kKeyEscape, kKeyEscape, kKeyEscape, kKeyEscape, kKeyEscape, kKeyEscape, kKeyEscape,
          kKeyMinus});
    const uint8_t keys[] = {game.keyFire,        game.keyThrust,     game.keyRotateLeft,
                            game.keyRotateRight, game.keyHyperspace, game.keyNextShip,
                            game.keyNewGame};
    for (uint8_t key : keys) {
        EXPECT_EQ(key, kKeyEscape);
    }
    // Still open after the seven answers: the minus afterwards counts.
    EXPECT_EQ(game.shipsPerGame, 2);
    EXPECT_EQ(player_->overrun, 1);
}

TEST_F(HelpTest, RowFollowsTheExplosionCounter) {
    game.shipsPerGame = 8;
    game.shipExplosion = 60;
    game.flameFlicker = 2;
    Play({});
    // The explosion form draws no nose and leaves the flicker counter alone.
    EXPECT_EQ(WhiteShips(Snapshots().front().screen), 0);
    EXPECT_EQ(game.flameFlicker, 2);
}

class HelpSaveTest : public HelpTest {
protected:
    void SetUp() override {
        HelpTest::SetUp();
        dir_.emplace("help");
    }
    void TearDown() override {
        dir_.reset();
        HelpTest::TearDown();
    }
    std::optional<WorkDirectory> dir_;
};

// Watches the save from inside its waits: the time, the tick byte, the notice on the
// screen, whether the new file is there yet and the timer; the keys are the player's.
class SaveWatcher : public KeyScript {
public:
    struct Poll {
        WaitReason reason;
        uint64_t clock;
        uint8_t tick;
        uint8_t noticePixel;
        bool saved;
        uint16_t divisor;
        uint8_t picMask;
    };
    using KeyScript::KeyScript;
    void OnWait(WaitReason reason) override {
        polls.push_back(Poll{reason, HeadlessClock(), ReadTickByte(), machine.pixels[380][264],
                             fs::exists("zaderdata"), machine.pitDivisor, machine.picMask});
        KeyScript::OnWait(reason);
    }
    std::vector<Poll> polls;
};

TEST_F(HelpSaveTest, SavingNoticeStaysOneTickPlus90AtTheBiosRate) {
    SaveWatcher watcher({kKeyS});
    ResetHeadless(&watcher, 0);
    SetFastClock();
    WriteTickByte(37);
    game.lastTick = 12;
    Press(kKeyF1);
    HelpScreen();
    using Poll = SaveWatcher::Poll;
    const std::vector<Poll>& polls = watcher.polls;
    const auto timed = [](const Poll& poll) { return poll.reason == WaitReason::Timed; };
    const auto first = std::find_if(polls.begin(), polls.end(), timed);
    const auto after = std::find_if_not(first, polls.end(), timed);
    ASSERT_NE(first, polls.end());
    ASSERT_NE(after, polls.end());
    EXPECT_TRUE(std::none_of(after, polls.end(), timed));
    // One whole tick first (the timer restarts its count when it is reloaded), then
    // 90 counted from 0; no time passes before the help screen waits for its next key.
    EXPECT_EQ(after->clock - first->clock, 91u * 65536u);
    EXPECT_EQ(game.lastTick, first->tick);  // the byte as noted before the first wait
    ASSERT_GE(after - first, 91);
    EXPECT_FALSE(first->saved);  // the file comes after the first tick
    EXPECT_TRUE((after - 1)->saved);
    for (auto poll = first; poll != after; ++poll) {
        EXPECT_EQ(poll->noticePixel, 15);  // "saving" stays up through both waits
        EXPECT_EQ(poll->divisor, 0);       // at the BIOS rate
    }
    EXPECT_EQ((after - 1)->tick, 89);
    EXPECT_EQ(after->tick, 90);
    // The notice is erased, and the game's rate is back with the timer unmasked.
    EXPECT_EQ(after->noticePixel, 0);
    EXPECT_EQ(after->divisor, 15360);
    EXPECT_EQ(after->picMask & 1, 0);
}

TEST_F(HelpSaveTest, SSavesTheSettingsAndTheScreenWaitsForTheNextKey) {
    SetControls({75, 77, 57, 72, 80, 49, 28});
    game.shipsPerGame = 3;
    game.colorMode = true;
    Play({kKeyEquals, kKeyS, kKeyMinus});
    EXPECT_EQ(ReadFile("zaderdata"), "75\r\n77\r\n57\r\n72\r\n80\r\n49\r\n28\r\n4\r\n1\r\n");
    EXPECT_EQ(game.shipsPerGame, 3);  // the minus after the save was taken
    ASSERT_EQ(Snapshots().size(), 4u);
    for (int x = 264; x < 264 + 6 * 14; ++x) {
        for (int y = 380; y <= 400; ++y) {
            ASSERT_EQ(Snapshots()[2].screen[y * kScreenWidth + x], 0);  // "saving" gone
        }
    }
}

}  // namespace
