// The top row: one position per frame, leading zeros left blank, position 7 always
// shown, and at most seven reserve-ship icons that the display never erases.

#include "screens/display.h"

#include <string>

#include "graphics/font.h"
#include "tests/unit/test_support.h"

namespace {

class DisplayTest : public GameTest {
protected:
    static void SetDigits(ScoreDigits& digits, const char* seven) {
        for (int i = 1; i <= 7; ++i) {
            digits[i] = static_cast<uint8_t>(seven[i - 1] - '0');
        }
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateDisplay();
        }
    }

    static bool CellIsBlank(int x) {
        for (int y = 0; y <= 20; ++y) {
            for (int dx = 0; dx <= 10; ++dx) {
                if (PixelAt(x + dx, y) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    // The figure shown in the digit cell at (x, 0), read from the middle pixel of
    // each of its seven segments; ' ' for a blank cell, '?' for no figure.
    static char ShownDigit(int x) {
        if (CellIsBlank(x)) {
            return ' ';
        }
        const int segments = (PixelAt(x + 5, 0) == 15) << 6 | (PixelAt(x + 5, 10) == 15) << 5 |
                             (PixelAt(x + 5, 20) == 15) << 4 | (PixelAt(x, 5) == 15) << 3 |
                             (PixelAt(x, 15) == 15) << 2 | (PixelAt(x + 10, 5) == 15) << 1 |
                             (PixelAt(x + 10, 15) == 15);
        // top middle bottom upper-left lower-left upper-right lower-right
        const int figures[10] = {0b1011111, 0b0000011, 0b1110110, 0b1110011, 0b0101011,
                                 0b1111001, 0b1111101, 0b1000011, 0b1111111, 0b1111011};
        for (int d = 0; d < 10; ++d) {
            if (segments == figures[d]) {
                return static_cast<char>('0' + d);
            }
        }
        return '?';
    }

    static std::string ShownScore() {
        std::string shown;
        for (int i = 1; i <= 7; ++i) {
            shown += ShownDigit(480 + 14 * i);
        }
        return shown;
    }

    static std::string ShownHighScore() {
        std::string shown;
        for (int i = 1; i <= 7; ++i) {
            shown += ShownDigit(220 + 14 * i);
        }
        return shown;
    }

    // Icon k has its apex at (14 k + 5, 0).
    static int IconsShown() {
        int icons = 0;
        for (int k = 1; k <= 9; ++k) {
            icons += PixelAt(14 * k + 5, 0) != 0;
        }
        return icons;
    }
};

struct NumberCase {
    const char* digits;
    const char* shown;
};

const NumberCase kNumberCases[] = {
    {"0000000", "      0"}, {"0001230", "   1230"}, {"0010305", "  10305"},
    {"9999999", "9999999"}, {"1000000", "1000000"}, {"0000007", "      7"},
};

class DisplayNumberTest : public DisplayTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(DisplayNumberTest, ShowsDigitsFromTheFirstNonZeroOneOn) {
    SetDigits(game.score, GetParam().digits);
    SetDigits(game.highScore, GetParam().digits);
    Frames(7);
    EXPECT_EQ(ShownScore(), GetParam().shown);
    EXPECT_EQ(ShownHighScore(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(, DisplayNumberTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.digits); });

TEST_F(DisplayTest, ScoreAndHighScoreAreSuppressedIndependently) {
    SetDigits(game.score, "0001230");
    SetDigits(game.highScore, "0000000");
    Frames(7);
    EXPECT_EQ(ShownScore(), "   1230");
    EXPECT_EQ(ShownHighScore(), "      0");
    // The digits sit at x 536..578 and the lone high-score 0 at 318.
    EXPECT_EQ(ShownDigit(536), '1');
    EXPECT_EQ(ShownDigit(578), '0');
    EXPECT_EQ(ShownDigit(318), '0');
}

TEST_F(DisplayTest, RefreshesOnePositionPerFrameAndWrapsAfterSeven) {
    SetDigits(game.score, "1234567");
    SetDigits(game.highScore, "7654321");
    for (int frame = 1; frame <= 7; ++frame) {
        UpdateDisplay();
        EXPECT_EQ(game.hudDigit, frame);
        EXPECT_EQ(ShownScore(),
                  std::string("1234567").substr(0, frame) + std::string(7 - frame, ' '));
        EXPECT_EQ(ShownHighScore(),
                  std::string("7654321").substr(0, frame) + std::string(7 - frame, ' '));
    }
    UpdateDisplay();
    EXPECT_EQ(game.hudDigit, 1);
}

TEST_F(DisplayTest, EachCycleStartsTheLeadingZeroRuleAfresh) {
    // A cycle that met a nonzero digit keeps drawing to position 7; the next cycle
    // must not inherit that and draw leading zeros.
    SetDigits(game.score, "0500000");
    Frames(7);
    EXPECT_TRUE(game.scoreShown);
    EXPECT_TRUE(game.highShown);  // position 7 is always shown
    UpdateDisplay();
    EXPECT_EQ(game.hudDigit, 1);
    EXPECT_FALSE(game.scoreShown);
    EXPECT_FALSE(game.highShown);
    EXPECT_EQ(ShownScore(), " 500000");
}

TEST_F(DisplayTest, NewDigitsAppearWhenTheCycleReachesThem) {
    SetDigits(game.score, "0000990");
    Frames(7);
    EXPECT_EQ(ShownScore(), "    990");
    SetDigits(game.score, "0001000");
    Frames(3);
    EXPECT_EQ(ShownScore(), "    990");  // positions 1 to 3 have nothing to draw
    Frames(1);
    EXPECT_EQ(ShownScore(), "   1990");
    Frames(3);
    EXPECT_EQ(ShownScore(), "   1000");
}

TEST_F(DisplayTest, RebuildsTheRowWithinSevenFramesAfterAClear) {
    SetDigits(game.score, "0004560");
    SetDigits(game.highScore, "0123456");
    game.shipsLeft = 2;
    Frames(10);
    ClearDevice();
    Frames(7);
    EXPECT_EQ(ShownScore(), "   4560");
    EXPECT_EQ(ShownHighScore(), " 123456");
    EXPECT_EQ(IconsShown(), 2);
}

struct ShipsCase {
    int16_t shipsLeft;
    int icons;
};

class DisplayShipsTest : public DisplayTest, public ::testing::WithParamInterface<ShipsCase> {};

TEST_P(DisplayShipsTest, ShowsOneIconPerReserveShipUpToSeven) {
    game.shipsLeft = GetParam().shipsLeft;
    SetColor(4);
    Frames(14);
    EXPECT_EQ(IconsShown(), GetParam().icons);
    for (int k = 1; k <= GetParam().icons; ++k) {
        EXPECT_EQ(PixelAt(14 * k + 5, 0), 15) << "icon " << k;
    }
}

const ShipsCase kShipsCases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {7, 7}, {9, 7}, {300, 7}};

INSTANTIATE_TEST_SUITE_P(, DisplayShipsTest, ::testing::ValuesIn(kShipsCases),
                         [](const auto& info) {
                             const int n = info.param.shipsLeft;
                             return n < 0 ? "minus" + std::to_string(-n) : std::to_string(n);
                         });

TEST_F(DisplayTest, IconsAreDrawnOnlyWhenTheCycleReachesThemAndNeverErased) {
    game.shipsLeft = 3;
    Frames(2);
    EXPECT_EQ(IconsShown(), 2);
    Frames(5);
    EXPECT_EQ(IconsShown(), 3);
    // The ship update erases an icon when its ship comes into play; fewer reserve
    // ships alone change nothing on the screen.
    game.shipsLeft = 1;
    Frames(14);
    EXPECT_EQ(IconsShown(), 3);
}

}  // namespace
