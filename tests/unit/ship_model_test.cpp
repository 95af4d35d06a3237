// The ship model: placement of ship-frame points with a single round-half-even, the
// intact outline and flame at several headings, the flame flicker, the explosion
// strokes, and erasing in colour 0 with the arguments of the drawing.

#include "graphics/ship_model.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/test_support.h"

namespace {

// Whole-pixel screen coordinates. They may lie off the screen, as the expected point (-40, 530)
// does, but Reference narrows them to int16_t, so they have to fit that range.
struct Pixel {
    int x, y;
};
using Stroke = std::vector<Pixel>;  // a move to the first point, lines to the others

// The picture that strokes between the given screen points make, drawn with the
// surface's own lines; the screen is left black.
Screen Reference(const std::vector<Stroke>& strokes) {
    // The screen is wiped here and the cursor moves below, so a test has to take its own snapshot
    // and check the cursor before it asks for a reference picture. The colour stays at 15
    // afterwards.
    ClearDevice();
    SetColor(15);
    for (const Stroke& stroke : strokes) {
        // The first point is read without a check, so a stroke needs at least one point. This is
        // why the intact test leaves out an empty flame stroke instead of passing it on.
        MoveTo(static_cast<int16_t>(stroke[0].x), static_cast<int16_t>(stroke[0].y));
        for (size_t i = 1; i < stroke.size(); ++i) {
            LineTo(static_cast<int16_t>(stroke[i].x), static_cast<int16_t>(stroke[i].y));
        }
    }
    Screen picture = Snapshot();
    ClearDevice();
    return picture;
}

// Counts the differing pixels and gives the place of the first one for the failure message. Both
// pictures must have the same size, because the loop runs over the size of the actual one. Equal
// pictures give a count of 0 and no position.
std::string Difference(const Screen& actual, const Screen& expected) {
    int differing = 0;
    std::string first;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            if (differing++ == 0) {
                // Pixels are held row after row, so the remainder is the column and the quotient
                // the row: index 2 * kScreenWidth + 5 is reported as (5, 2).
                first = " first at (" + std::to_string(i % kScreenWidth) + ", " +
                        std::to_string(i / kScreenWidth) + ")";
            }
        }
    }
    return std::to_string(differing) + " pixels differ" + first;
}

// Adds nothing to GameTest; it gives the tests without parameters a suite name of their own.
class ShipModelTest : public GameTest {};

// ------------------------------------------------------------ point placement

struct PointCase {
    const char* what;
    // The point lands at x + forward * cosTerm + left * sinTerm across and y + forward * sinTerm -
    // left * cosTerm down. The two terms are plain factors here and need not belong to one angle,
    // so some rows use 2 to make a single product stand out.
    double x, y, forward, left, sinTerm, cosTerm;
    int expectX, expectY;
};

// The whole sum is formed before it is rounded. In the row with all terms, 10 + 3 * 2 + 5 * 0.5 =
// 18.5 goes to 18, and 20 + 3 * 0.5 - 5 * 2 = 11.5 goes to 12. Rounding 320.3 and 0.3 separately
// would give 320, where the rounded sum 320.6 gives 321.
const PointCase kPointCases[] = {
    {"origin only", 320, 240, 0, 0, 0, 1, 320, 240},
    {"x half rounds down to even", 320.5, 240, 0, 0, 0, 1, 320, 240},
    {"x half rounds up to even", 321.5, 240, 0, 0, 0, 1, 322, 240},
    {"y halves round to even", 10, 240.5, 0, 0, 0, 1, 10, 240},
    {"y half rounds up to even", 10, 241.5, 0, 0, 0, 1, 10, 242},
    {"negative half rounds to even", -0.5, -1.5, 0, 0, 0, 1, 0, -2},
    {"rounded once, not per term", 320.3, 240.3, 0.3, 0, 1, 1, 321, 241},
    {"two quarters make an even half", 320.25, 240, 0.25, 0, 0, 1, 320, 240},
    {"cosTerm scales forward into x", 100, 50, 3, 0, 0, 2, 106, 50},
    {"sinTerm scales forward into y", 100, 50, 3, 0, 2, 0, 100, 56},
    {"sinTerm scales left into x", 100, 50, 0, 3, 2, 0, 106, 50},
    {"cosTerm takes left out of y", 100, 50, 0, 3, 0, 2, 100, 44},
    {"all terms with halves", 10, 20, 3, 5, 0.5, 2, 18, 12},
    {"far off the screen", -30, 530, 10, 0, 0, -1, -40, 530},
};

class ShipModelPointTest : public GameTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(ShipModelPointTest, MoveToPlacesTheCurrentPosition) {
    const PointCase c = GetParam();
    ShipMoveTo(c.x, c.y, c.forward, c.left, c.sinTerm, c.cosTerm);
    EXPECT_EQ(machine.cursorX, c.expectX) << c.what;
    EXPECT_EQ(machine.cursorY, c.expectY) << c.what;
    // A move must leave no mark, even when its target is on the screen.
    EXPECT_TRUE(ScreenIsBlack()) << c.what;
}

TEST_P(ShipModelPointTest, LineToDrawsFromTheCurrentPositionToThePoint) {
    const PointCase c = GetParam();
    SetColor(15);
    // The line needs a known start, which the reference stroke below repeats.
    MoveTo(5, 7);
    ShipLineTo(c.x, c.y, c.forward, c.left, c.sinTerm, c.cosTerm);
    const Screen drawn = Snapshot();
    EXPECT_EQ(machine.cursorX, c.expectX) << c.what;
    EXPECT_EQ(machine.cursorY, c.expectY) << c.what;
    // The reference uses the same line routine, so a mismatch points to a wrong end point or start
    // rather than to the way lines are rasterised.
    const Screen expected = Reference({{{5, 7}, {c.expectX, c.expectY}}});
    EXPECT_TRUE(drawn == expected) << c.what << ": " << Difference(drawn, expected);
}

// GoogleTest wants unique test names made of letters, digits and underscores, so the names are
// built from the descriptions, which must therefore differ within a table.
INSTANTIATE_TEST_SUITE_P(, ShipModelPointTest, ::testing::ValuesIn(kPointCases),
                         [](const auto& info) { return CaseName(info.param.what); });

// ------------------------------------------------------------ intact ship

struct IntactCase {
    const char* what;
    // The heading counts upwards as positive while screen y grows downwards, so the sine enters
    // negated. With shipSin 1 the nose, 18 ahead of the centre, is drawn at 240 - 18 = 222; with
    // shipCos 1 it is at 100.5 + 18 = 118.5, which rounds to 118.
    double x, y, shipSin, shipCos, flame;
    int16_t flicker;
    Stroke outline;      // nine points, the first and last the same
    Stroke flameStroke;  // empty when no flame is drawn
    // The counter runs 0, 1, 2, 3 and back to 0, so a row that starts at 3 ends at 0.
    int16_t flickerAfter;
};

// One case a row, its points laid out as they are drawn.
// clang-format off
const IntactCase kIntactCases[] = {
    {"nose up at the centre with a flame", 320, 240, 1, 0, 10, 1,
     {{310, 250}, {320, 222}, {330, 250}, {328, 248}, {324, 246}, {320, 245}, {316, 246},
      {312, 248}, {310, 250}},
     {{315, 247}, {320, 260}, {325, 247}}, 2},
    {"nose right, halves rounding to even", 100.5, 50.25, 0, 1, 10, 2,
     {{90, 40}, {118, 50}, {90, 60}, {92, 58}, {94, 54}, {96, 50}, {94, 46}, {92, 42},
      {90, 40}},
     {{94, 45}, {80, 50}, {94, 55}}, 3},
    {"nose down", 100.5, 50.25, -1, 0, 10, 3,
     {{110, 40}, {100, 68}, {90, 40}, {92, 42}, {96, 44}, {100, 45}, {104, 44}, {108, 42},
      {110, 40}},
     {{106, 43}, {100, 30}, {96, 43}}, 0},
    {"turned up and right, no flame", 100.5, 50.25, 0.6, 0.8, 0, 1,
     {{86, 48}, {115, 39}, {98, 64}, {99, 61}, {98, 57}, {96, 53}, {93, 51}, {89, 49},
      {86, 48}},
     {}, 2},
    {"turned, with the flame", 100.5, 50.25, 0.6, 0.8, 10, 1,
     {{86, 48}, {115, 39}, {98, 64}, {99, 61}, {98, 57}, {96, 53}, {93, 51}, {89, 49},
      {86, 48}},
     {{92, 50}, {84, 62}, {98, 58}}, 2},
};
// clang-format on

class ShipModelIntactTest : public GameTest, public ::testing::WithParamInterface<IntactCase> {};

TEST_P(ShipModelIntactTest, DrawsTheOutlineAndFlameAtTheirScreenPoints) {
    const IntactCase& c = GetParam();
    game.shipSin = c.shipSin;
    game.shipCos = c.shipCos;
    game.flameFlicker = c.flicker;
    SetColor(15);
    DrawShip(c.x, c.y, c.flame);
    const Screen drawn = Snapshot();
    // The flame is drawn after the outline, so the cursor rests on the flame's last point if there
    // is one and on the closing point of the outline otherwise. This pins the drawing order, which
    // the picture alone cannot show.
    const Pixel last = c.flameStroke.empty() ? c.outline.back() : c.flameStroke.back();
    EXPECT_EQ(machine.cursorX, last.x) << c.what;
    EXPECT_EQ(machine.cursorY, last.y) << c.what;
    EXPECT_EQ(game.flameFlicker, c.flickerAfter) << c.what;
    std::vector<Stroke> strokes = {c.outline};
    if (!c.flameStroke.empty()) {
        strokes.push_back(c.flameStroke);
    }
    const Screen expected = Reference(strokes);
    EXPECT_TRUE(drawn == expected) << c.what << ": " << Difference(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(, ShipModelIntactTest, ::testing::ValuesIn(kIntactCases),
                         [](const auto& info) { return CaseName(info.param.what); });

// The nose-up outline at (320, 240), shared by the tests that vary something other than the
// heading. It holds for shipSin 1 and shipCos 0 at that centre.
const Stroke kNoseUpOutline = {{310, 250}, {320, 222}, {330, 250}, {328, 248}, {324, 246},
                               {320, 245}, {316, 246}, {312, 248}, {310, 250}};
const Stroke kNoseUpFlame10 = {{315, 247}, {320, 260}, {325, 247}};

struct FlickerCase {
    int16_t flicker;
    double flame;
    // Whether the flame is expected in the picture. It is given by hand instead of being worked
    // out from the counter and the length, so the table states the rule independently of the code
    // under test.
    bool flameShown;
    int16_t flickerAfter;
};

// The flame needs a length above 0 and a counter other than 0; the counter advances
// on every call, shown or not.
const FlickerCase kFlickerCases[] = {
    {1, 10, true, 2}, {2, 10, true, 3}, {3, 10, true, 0},  {0, 10, false, 1}, {1, 0, false, 2},
    {0, 0, false, 1}, {3, 0, false, 0}, {2, -1, false, 3}, {1, 0.5, true, 2}, {1, 1e-9, true, 2},
};

class ShipModelFlickerTest : public GameTest, public ::testing::WithParamInterface<FlickerCase> {};

TEST_P(ShipModelFlickerTest, ShowsTheFlameOnlyWithLengthAndCounterAndAlwaysAdvances) {
    const FlickerCase c = GetParam();
    game.shipSin = 1;
    game.shipCos = 0;
    game.flameFlicker = c.flicker;
    SetColor(15);
    DrawShip(320, 240, c.flame);
    EXPECT_EQ(game.flameFlicker, c.flickerAfter);
    const Screen drawn = Snapshot();
    // Both branches expect the full outline, so hiding the flame must not disturb the ship itself.
    if (c.flameShown) {
        // The flame's tip lies at forward -10 - flame, rounded.
        const int tipY = static_cast<int>(std::nearbyint(240 + 10 + c.flame));
        // Only the tip depends on the length. A flame of 10 ends at y 260, while 0.5 gives 250.5,
        // which rounds to 250, the same row as for 1e-9. Even that tiny flame is drawn, because
        // its base lies at 247.
        const Screen expected = Reference({kNoseUpOutline, {{315, 247}, {320, tipY}, {325, 247}}});
        EXPECT_TRUE(drawn == expected) << Difference(drawn, expected);
    } else {
        const Screen expected = Reference({kNoseUpOutline});
        EXPECT_TRUE(drawn == expected) << Difference(drawn, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, ShipModelFlickerTest, ::testing::ValuesIn(kFlickerCases),
                         [](const auto& info) {
                             return "Counter" + std::to_string(info.param.flicker) + "Flame" +
                                    Spelt(info.param.flame);
                         });

// Erasing in colour 0 moves the counter on just as drawing does, here from 3 to 0. A frame that
// erases and redraws an intact ship therefore advances it by two.
TEST_F(ShipModelTest, FlickerAdvancesWhateverTheColour) {
    game.shipSin = 1;
    game.flameFlicker = 3;
    SetColor(0);
    DrawShip(320, 240, 10);
    EXPECT_EQ(game.flameFlicker, 0);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(ShipModelTest, HeadingIsReadAtEveryCall) {
    // Counter 0 and length 0 both keep the flame out, so the heading alone decides the picture.
    // The first drawing points right; had its heading been kept, the second would not match the
    // nose-up outline.
    game.flameFlicker = 0;
    SetColor(15);
    game.shipSin = 0;
    game.shipCos = 1;
    DrawShip(100.5, 50.25, 0);
    ClearDevice();
    game.shipSin = 1;
    game.shipCos = 0;
    DrawShip(320, 240, 0);
    const Screen drawn = Snapshot();
    const Screen expected = Reference({kNoseUpOutline});
    EXPECT_TRUE(drawn == expected) << Difference(drawn, expected);
}

// ------------------------------------------------------------ exploding ship

struct ExplosionCase {
    // A tenth of the counter is the spread s of the wreck. The third stroke starts at forward -7 +
    // 2 * s and left 7 - s. At 45, s is 4.5 and the start is (2, 2.5), on screen (317.5, 238),
    // rounded to (318, 238).
    int16_t counter;
    std::vector<Stroke> strokes;  // seven strokes of two points
};

// Nose up at (320, 240): screen x is 320 - left, screen y 240 - forward.
const ExplosionCase kExplosionCases[] = {
    {1,
     {{{330, 250}, {327, 248}},
      {{310, 250}, {313, 248}},
      {{313, 247}, {327, 247}},
      {{310, 250}, {315, 236}},
      {{315, 236}, {320, 222}},
      {{325, 236}, {320, 222}},
      {{330, 250}, {325, 236}}}},
    // s = 4.5 puts many ends on exact halves, which round to even.
    {45,
     {{{326, 246}, {322, 244}},
      {{314, 254}, {318, 253}},
      {{318, 238}, {322, 239}},
      {{306, 250}, {308, 236}},
      {{310, 232}, {311, 218}},
      {{324, 236}, {324, 221}},
      {{334, 251}, {330, 240}}}},
    // Stroke 3 runs from (16.8, -4.9) to (14.42, 4.9): its ends have crossed the axis.
    {119,
     {{{318, 238}, {315, 236}},
      {{322, 262}, {325, 260}},
      {{325, 223}, {315, 226}},
      {{298, 250}, {297, 236}},
      {{303, 224}, {296, 210}},
      {{323, 236}, {332, 220}},
      {{342, 252}, {337, 248}}}},
};

class ShipModelExplosionTest : public GameTest,
                               public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ShipModelExplosionTest, DrawsSevenStrokesAndIgnoresTheFlame) {
    const ExplosionCase& c = GetParam();
    // The reference is made once, before the loops, because it clears the screen. One picture
    // serves all six passes, since neither the counter of the flame nor its length may change the
    // wreck.
    const Screen expected = Reference(c.strokes);
    for (const int16_t flicker : {0, 1, 3}) {
        for (const double flame : {0.0, 10.0}) {
            ClearDevice();
            game.shipExplosion = c.counter;
            game.shipSin = 1;
            game.shipCos = 0;
            game.flameFlicker = flicker;
            SetColor(15);
            DrawShip(320, 240, flame);
            const Screen drawn = Snapshot();
            EXPECT_TRUE(drawn == expected) << "counter " << c.counter << " flame " << flame << ": "
                                           << Difference(drawn, expected);
            // Unlike the intact ship, the wreck leaves the flicker counter as it was.
            EXPECT_EQ(game.flameFlicker, flicker);
            // The cursor stops at the far end of the seventh stroke, which shows that nothing is
            // drawn after it.
            EXPECT_EQ(machine.cursorX, c.strokes.back().back().x);
            EXPECT_EQ(machine.cursorY, c.strokes.back().back().y);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ShipModelExplosionTest, ::testing::ValuesIn(kExplosionCases),
                         [](const auto& info) {
                             return "Counter" + std::to_string(info.param.counter);
                         });

// ------------------------------------------------------------ erasing

struct EraseCase {
    const char* what;
    double x, y, shipSin, shipCos, flame;
    // The second drawing sees the counter one higher. From 2 both drawings show the flame, and
    // from 0 only the black one does, so nothing remains. Starting an intact ship at 3 would show
    // the flame and then hide it at 0, leaving it on the screen. The explosion rows may use 1 and
    // 3 because the wreck ignores the counter.
    int16_t flicker;  // as the drawing sees it in flight: 2 or 0
    int16_t counter;
    bool visible;  // some of it lies on the screen
};

// The rows outside the screen must light nothing, so strokes past an edge may not reappear on the
// other side. Those across an edge check that a clipped line is erased pixel for pixel.
const EraseCase kEraseCases[] = {
    {"centre with flame", 320, 240, 1, 0, 10, 2, 0, true},
    {"centre, flame hidden", 320, 240, 1, 0, 10, 0, 0, true},
    {"odd heading", 123.456, 321.654, 0.7457052121767203, -0.6662760212798241, 7.5, 2, 0, true},
    {"top left corner of the field", -20, -20, 0.3, 0.95, 10, 2, 0, false},
    {"bottom right corner of the field", 660, 500, -0.95, -0.3, 10, 2, 0, false},
    {"across the top left corner", -4.5, -3.5, 0.3, 0.95, 10, 2, 0, true},
    {"across the bottom right corner", 645.5, 486.5, -0.95, -0.3, 10, 2, 0, true},
    {"across the left edge", 3.5, 240.5, 0, 1, 10, 2, 0, true},
    {"explosion begins", 320, 240, 1, 0, 0, 1, 1, true},
    {"explosion ends across an edge", 636.2, 2.7, 0.8, 0.6, 0, 3, 119, true},
    {"explosion off the field", -20, 500, 0.6, -0.8, 0, 3, 60, false},
};

class ShipModelEraseTest : public GameTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(ShipModelEraseTest, DrawingAgainInColourZeroLeavesTheScreenBlack) {
    const EraseCase c = GetParam();
    game.shipSin = c.shipSin;
    game.shipCos = c.shipCos;
    game.flameFlicker = c.flicker;
    game.shipExplosion = c.counter;
    SetColor(15);
    DrawShip(c.x, c.y, c.flame);
    // Checked before erasing: for a visible ship, a black screen afterwards would prove nothing if
    // the first drawing had left no pixels.
    EXPECT_EQ(LitPixels() > 0, c.visible) << c.what;
    SetColor(0);
    // Position, heading and flame length are the same as in the first drawing. A different value
    // could round some ends to other pixels and leave parts of the old lines behind.
    DrawShip(c.x, c.y, c.flame);
    EXPECT_TRUE(ScreenIsBlack()) << c.what << ": " << LitPixels() << " pixels left";
}

INSTANTIATE_TEST_SUITE_P(, ShipModelEraseTest, ::testing::ValuesIn(kEraseCases),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
