// The new-game and high-score routines of the main loop. What the record itself
// promises (zero bytes at start, index ranges, 16-bit wrap) is checked where it is
// declared, when it compiles.

#include "platform/speaker.h"
#include "shell/zader.h"
#include "tests/unit/test_support.h"

namespace {

using GameStateTest = GameTest;

// Every field is first given a value that StartNewGame would not leave by chance, so the checks
// tell fields that are set or cleared from those that must survive.
TEST_F(GameStateTest, StartNewGameSetsItsFieldsAndKeepsTheRest) {
    game.shipsPerGame = 4;
    game.shipAngle = 2.5;
    game.shipX = 123.0;
    game.highScore[3] = 7;
    game.boulderSize[7] = 2;
    game.soundOn = true;
    game.soundPitch = 47.5;
    game.bulletLive[5] = true;
    game.bulletX[2] = 9.0;
    game.score[6] = 4;
    game.level = 9;
    SetColor(15);
    // A lit screen and a sounding speaker make the blank screen and the silence below results of
    // the call.
    Line(0, 0, 639, 479);
    Sound(440);
    StartNewGame();
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_EQ(machine.speakerHz, 0);
    // Copied from shipsPerGame, set to 4 above.
    EXPECT_EQ(game.shipsLeft, 4);
    // The sine and cosine are set without the angle, so the two do not agree at this point.
    EXPECT_EQ(game.shipSin, 1.0);
    EXPECT_EQ(game.shipCos, 0.0);
    EXPECT_EQ(game.shipAngle, 2.5);  // until the ship spawns
    EXPECT_EQ(game.shipX, 123.0);
    EXPECT_EQ(game.flameFlicker, 1);
    EXPECT_TRUE(game.shipAbsent);
    EXPECT_EQ(game.boulderCount, -100);
    EXPECT_EQ(game.bouldersLeft, 0);
    EXPECT_EQ(game.level, 1);
    EXPECT_FALSE(game.bulletLive[5]);
    EXPECT_EQ(game.bulletX[2], 0.0);
    EXPECT_EQ(game.score[6], 0);
    EXPECT_EQ(game.highScore[3], 7);
    EXPECT_EQ(game.boulderSize[7], 2);
    EXPECT_TRUE(game.soundOn);
    EXPECT_EQ(game.soundPitch, 47.5);
    EXPECT_EQ(game.saucerX, 700);
    EXPECT_EQ(game.saucerVX, 1);
    EXPECT_EQ(game.saucerY, 99);
    EXPECT_EQ(game.saucerVY, 1);
    EXPECT_EQ(game.saucerSize, 1);
    EXPECT_EQ(game.saucerTimer, -1000);
}

struct HighScoreCase {
    // Seven digits, the most significant first; SetDigits reads exactly that many.
    const char* score;
    const char* high;
    const char* after;
};

const HighScoreCase kHighScoreCases[] = {
    {"0000000", "0000000", "0000000"},
    {"0001230", "0001230", "0001230"},  // equal: unchanged
    {"0001240", "0001230", "0001240"},
    {"0001220", "0001230", "0001230"},
    {"1000000", "0999990", "1000000"},
    {"0000005", "0000004", "0000005"},  // decided by the last digit
    {"0000004", "0000005", "0000005"},
};

// Digits are stored from index 1 and index 0 is left alone: "0001240" puts 1, 2, 4 and 0 in places
// 4 to 7.
void SetDigits(ScoreDigits& digits, const char* text) {
    for (int i = 1; i <= 7; ++i) {
        digits[i] = static_cast<uint8_t>(text[i - 1] - '0');
    }
}

// The first differing digit decides and the whole number is then taken: 1000000 against 0999990
// must give 1000000, where keeping the larger digit in each place would give 1999990.
TEST_F(GameStateTest, UpdateHighScoreComparesTheSevenDigitNumbers) {
    for (const HighScoreCase& c : kHighScoreCases) {
        // Both numbers are rewritten for each case, so the result of one does not reach the next.
        SetDigits(game.score, c.score);
        SetDigits(game.highScore, c.high);
        UpdateHighScore();
        ScoreDigits expected{};
        SetDigits(expected, c.after);
        for (int i = 1; i <= 7; ++i) {
            EXPECT_EQ(game.highScore[i], expected[i]) << c.score << " vs " << c.high;
        }
    }
}

}  // namespace
