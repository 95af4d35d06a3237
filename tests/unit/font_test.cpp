// The stroke font and the seven-segment digits: every letter's polylines, the empty
// cells of other characters, text spacing, and which digit lines each value lights.

#include "graphics/font.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/test_support.h"

namespace {

// The glyph table written out as the letters were designed: points as (dx,dy),
// polylines separated by ";".
struct GlyphCase {
    // Also names the generated test, so each letter may stand in the table only once.
    char letter;
    // Offsets from the cell's top left corner, 0 to 10 across and 0 to 20 down. The order of the
    // points matters as well as the shape, because the last one is where the cursor must end.
    const char* polylines;
};

const GlyphCase kGlyphCases[] = {
    {'a', "(0,20) (0,5) (3,0) (7,0) (10,5) (10,20); (0,12) (10,12)"},
    {'b', "(8,10) (10,12) (10,18) (8,20) (0,20) (0,0) (8,0) (10,2) (10,8) (8,10) (0,10)"},
    {'c', "(10,0) (3,0) (0,3) (0,17) (3,20) (10,20)"},
    {'d', "(0,0) (6,0) (10,4) (10,16) (6,20) (0,20) (0,0)"},
    {'e', "(10,0) (0,0) (0,20) (10,20); (0,10) (7,10)"},
    {'f', "(10,0) (0,0) (0,20); (0,10) (7,10)"},
    {'g', "(10,0) (0,0) (0,20) (10,20) (10,10) (5,10)"},
    {'h', "(0,0) (0,20); (10,0) (10,20); (0,10) (10,10)"},
    {'i', "(0,0) (10,0); (5,0) (5,20); (0,20) (10,20)"},
    {'j', "(10,0) (10,20) (0,20) (0,15)"},
    {'k', "(0,0) (0,20); (0,10) (5,10) (10,0); (5,10) (10,20)"},
    {'l', "(0,0) (0,20) (10,20)"},
    {'m', "(0,20) (0,0) (5,10) (10,0) (10,20)"},
    {'n', "(0,20) (0,0) (10,20) (10,0)"},
    {'o', "(0,0) (10,0) (10,20) (0,20) (0,0)"},
    {'p', "(0,20) (0,0) (10,0) (10,10) (0,10)"},
    {'q', "(0,0) (10,0) (10,12) (5,20) (0,20) (0,0); (6,12) (10,20)"},
    {'r', "(0,20) (0,0) (10,0) (10,10) (0,10); (5,10) (10,20)"},
    {'s', "(10,0) (0,0) (0,10) (10,10) (10,20) (0,20)"},
    {'t', "(0,0) (10,0); (5,0) (5,20)"},
    {'u', "(0,0) (0,20) (10,20) (10,0)"},
    {'v', "(0,0) (5,20); (10,0) (5,20)"},
    {'w', "(0,0) (0,20) (5,10) (10,20) (10,0)"},
    {'x', "(0,0) (10,20); (10,0) (0,20)"},
    {'y', "(5,20) (5,10) (0,0); (5,10) (10,0)"},
    {'z', "(0,0) (10,0) (0,20) (10,20)"},
};

// Each row of the table runs as a test of its own on the fixture's screen, so a wrong letter fails
// without hiding the others.
class GlyphTest : public GameTest, public ::testing::WithParamInterface<GlyphCase> {};

// The expected pixels come from the same line routines, fed from the table, and are then compared
// with what DrawGlyph lights. For 'a' at (300,200) the last point (10,12) puts the cursor at
// (310,212).
TEST_P(GlyphTest, DrawsExactlyItsPolylinesAndEndsAtTheLastPoint) {
    const GlyphCase c = GetParam();
    const int16_t x = 300;
    const int16_t y = 200;
    SetColor(15);
    const std::vector<Polyline> lines = ParsePolylines(c.polylines);
    for (const Polyline& line : lines) {
        // Each polyline starts with a move, so no stroke joins it to the one before; the line loop
        // therefore begins at point 1.
        MoveTo(x + line.front().first, y + line.front().second);
        for (size_t i = 1; i < line.size(); ++i) {
            LineTo(x + line[i].first, y + line[i].second);
        }
    }
    // Must be taken before the screen is cleared, as it is the only record of the reference
    // drawing.
    const PixelSet expected = LitSet();
    ClearDevice();

    // Differs from the 15 of the reference drawing, so a glyph that chose its own colour would be
    // noticed. The set comparison looks only at which pixels are lit, hence the separate colour
    // check.
    SetColor(6);
    DrawGlyph(c.letter, x, y);
    EXPECT_EQ(LitSet(), expected);
    for (const auto& [px, py] : expected) {
        ASSERT_EQ(PixelAt(px, py), 6) << "a glyph draws in the caller's colour";
    }
    EXPECT_EQ(machine.colour, 6);
    EXPECT_EQ(machine.cursorX, x + lines.back().back().first);
    EXPECT_EQ(machine.cursorY, y + lines.back().back().second);
}

INSTANTIATE_TEST_SUITE_P(, GlyphTest, ::testing::ValuesIn(kGlyphCases),
                         [](const auto& info) { return std::string(1, info.param.letter); });

class FontTest : public GameTest {};

TEST_F(FontTest, EveryOtherCharacterDrawsNothing) {
    SetColor(15);
    MoveTo(7, 9);
    // The counter is an int because a char could not reach 256 and the loop would not end. Where
    // char is signed, codes 128 to 255 reach DrawGlyph as negative values.
    for (int code = 0; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        if (ch >= 'a' && ch <= 'z') {
            continue;
        }
        DrawGlyph(ch, 100, 100);
        ASSERT_TRUE(ScreenIsBlack()) << "character code " << code;
        // The cursor still stands where it was put before the loop, so an undrawn character must
        // not even move to its cell.
        ASSERT_EQ(machine.cursorX, 7);
        ASSERT_EQ(machine.cursorY, 9);
    }
}

TEST_F(FontTest, TextAdvancesFourteenPixelsAndLeavesEmptyCells) {
    // Capitals, digits, spaces and punctuation keep their place but stay empty.
    SetColor(15);
    // The character at index i has its cell at 100 + 14 * i: 'd' is the fourth, at 142, and 'y'
    // the eighth, at 198.
    DrawText("ab dZ9.y", 100, 50);
    const PixelSet text = LitSet();
    ClearDevice();
    DrawGlyph('a', 100, 50);
    DrawGlyph('b', 114, 50);
    DrawGlyph('d', 142, 50);
    DrawGlyph('y', 198, 50);
    EXPECT_EQ(text, LitSet());

    // Starts below every row of the screen, so a text that lit nothing would fail the final check
    // instead of passing it.
    int top = kScreenHeight;
    for (const auto& [px, py] : text) {
        top = std::min(top, py);
        // The first range is the cell of the blank at index 2; the second runs from the cell of
        // 'Z' at 156 to the end of the one of '.' at 184 + 10, gaps included.
        const bool inEmptyCell = (px >= 128 && px <= 138) || (px >= 156 && px <= 194);
        EXPECT_FALSE(inEmptyCell) << px << "," << py;
    }
    EXPECT_EQ(top, 50);
}

TEST_F(FontTest, EmptyTextDrawsNothingAndColourZeroErasesAText) {
    SetColor(15);
    DrawText("", 100, 50);
    EXPECT_TRUE(ScreenIsBlack());
    DrawText("saving", 260, 230);
    // Without this the last check would also pass if the text had never been drawn.
    EXPECT_GT(LitPixels(), 0);
    SetColor(0);
    DrawText("saving", 260, 230);
    EXPECT_TRUE(ScreenIsBlack());
}

// ---------------------------------------------------------------- digits

enum DigitLine {
    // The values index kDigitLineEnds, so both must keep the same order. kLeft and kRight span the
    // full height of the cell, the four after them half of it.
    kTop,
    kMiddle,
    kBottom,
    kLeft,
    kRight,
    kUpperLeft,
    kLowerLeft,
    kUpperRight,
    kLowerRight
};

// The end points of each line of a digit cell, in the order of DigitLine.
constexpr int kDigitLineEnds[9][4] = {
    {0, 0, 10, 0}, {0, 10, 10, 10}, {0, 20, 10, 20}, {0, 0, 0, 20},    {10, 0, 10, 20},
    {0, 0, 0, 10}, {0, 10, 0, 20},  {10, 0, 10, 10}, {10, 10, 10, 20},
};

// Takes the cell's top left corner: kLowerRight at (400,100) uses the row {10, 10, 10, 20} and
// draws from (410,110) to (410,120).
void DrawDigitLine(DigitLine line, int x, int y) {
    const int* e = kDigitLineEnds[line];
    Line(x + e[0], y + e[1], x + e[2], y + e[3]);
}

struct DigitCase {
    int16_t d;
    // Lines may overlap, as kRight and kLowerRight do for 9, since the test compares sets of
    // pixels.
    std::vector<DigitLine> lit;
};

// Values outside 0 to 9 are covered too: those above 9 light the same lines as 3, and negative
// ones only the three horizontal lines.
const DigitCase kDigitCases[] = {
    {0, {kRight, kTop, kBottom, kLeft}},
    {1, {kRight}},
    {2, {kTop, kMiddle, kBottom, kUpperRight, kLowerLeft}},
    {3, {kRight, kTop, kMiddle, kBottom}},
    {4, {kRight, kMiddle, kUpperLeft, kLowerRight}},
    {5, {kTop, kMiddle, kBottom, kUpperLeft, kLowerRight}},
    {6, {kTop, kMiddle, kBottom, kLeft, kUpperLeft, kLowerRight}},
    {7, {kRight, kTop}},
    {8, {kRight, kTop, kMiddle, kBottom, kLeft}},
    {9, {kRight, kTop, kMiddle, kBottom, kUpperLeft, kLowerRight}},
    {10, {kRight, kTop, kMiddle, kBottom}},
    {32767, {kRight, kTop, kMiddle, kBottom}},
    {-1, {kTop, kMiddle, kBottom}},
    {-32768, {kTop, kMiddle, kBottom}},
};

class DigitTest : public GameTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(DigitTest, LightsExactlyItsLinesOverAnyEarlierFigure) {
    const DigitCase c = GetParam();
    const int16_t x = 400;
    const int16_t y = 100;
    SetColor(15);
    for (DigitLine line : c.lit) {
        DrawDigitLine(line, x, y);
    }
    const PixelSet expected = LitSet();
    ClearDevice();

    // Whatever the cell showed before is blanked (a full 8 lights every line),
    // but pixels of the cell that lie off its lines are left alone.
    SetColor(15);
    DrawDigitLine(kLeft, x, y);
    DrawDigitLine(kRight, x, y);
    DrawDigitLine(kTop, x, y);
    DrawDigitLine(kMiddle, x, y);
    DrawDigitLine(kBottom, x, y);
    // Lies between the top line at y and the middle line at y + 10, clear of both sides, so
    // blanking the lines must not touch it.
    PutPixel(x + 5, y + 5, 3);
    // DrawDigit, unlike DrawGlyph, ignores the caller's colour: its lines come out in 15 and 15 is
    // left as the current colour.
    SetColor(4);
    DrawDigit(c.d, x, y);

    EXPECT_EQ(PixelAt(x + 5, y + 5), 3);
    // The marker is not part of the expected figure, so it has to go before the sets are compared.
    PutPixel(x + 5, y + 5, 0);
    EXPECT_EQ(LitSet(), expected);
    for (const auto& [px, py] : expected) {
        ASSERT_EQ(PixelAt(px, py), 15);
    }
    EXPECT_EQ(machine.colour, 15);
}

INSTANTIATE_TEST_SUITE_P(, DigitTest, ::testing::ValuesIn(kDigitCases), [](const auto& info) {
    const int d = info.param.d;
    // Test names cannot hold a minus sign, so -1 becomes "minus1". The value is an int, in which
    // negating -32768 does not overflow.
    return d < 0 ? "minus" + std::to_string(-d) : std::to_string(d);
});

TEST_F(FontTest, DigitBlankingCutsAnOverlappingGlyph) {
    // An "o" drawn exactly over a digit cell loses its sides, top and bottom to the
    // blanking lines; the 1 then relights only the right-hand side.
    SetColor(15);
    DrawGlyph('o', 50, 60);
    DrawDigit(1, 50, 60);
    PixelSet expected;
    // The right side runs from 60 to 80 inclusive, 21 pixels at x = 50 + 10.
    for (int py = 60; py <= 80; ++py) {
        expected.insert({60, py});
    }
    EXPECT_EQ(LitSet(), expected);
}

}  // namespace
