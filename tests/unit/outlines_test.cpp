// The boulder, saucer and ship-icon outlines: exactly their strokes, in the caller's
// colour, nothing for other sizes, the current position left at the last point.

#include "graphics/outlines.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/test_support.h"

namespace {

using Stroke = Polyline;

// The outlines as they were designed: points as (dx,dy), strokes separated by ";".
struct OutlineCase {
    const char* name;
    bool saucer;
    int16_t size;
    // The first stroke is the closed hull; a saucer's second stroke is its open dome. The order
    // matters, as the last point of the last stroke is where the current position must end.
    const char* strokes;
};

const OutlineCase kOutlineCases[] = {
    {"LargeBoulder", false, 1,
     "(-25,-18) (0,-35) (15,-20) (25,-22) (29,0) (20,15) (25,25) (10,35) (-18,32) (-20,20)"
     " (-29,5) (-25,-18)"},
    {"MediumBoulder", false, 2,
     "(0,-20) (10,-15) (5,-5) (13,-5) (20,5) (5,20) (-15,15) (-20,0) (-10,-15) (0,-20)"},
    {"SmallBoulder", false, 3, "(0,-10) (7,-5) (10,5) (3,10) (-8,8) (-10,0) (-5,-10) (0,-10)"},
    {"LargeSaucer", true, 1,
     "(-20,-1) (20,-1) (12,10) (-12,10) (-20,-1); (-12,-1) (-5,-10) (5,-10) (12,-1)"},
    {"SmallSaucer", true, 2,
     "(-10,-1) (10,-1) (6,5) (-6,5) (-10,-1); (-6,-1) (-2,-5) (2,-5) (6,-1)"},
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages in
// place of the raw bytes.
void PrintTo(const OutlineCase& c, std::ostream* out) {
    *out << c.name;
}

void DrawCase(const OutlineCase& c, int16_t x, int16_t y) {
    if (c.saucer) {
        DrawSaucer(c.size, x, y);
    } else {
        DrawBoulder(c.size, x, y);
    }
}

class OutlinesStrokeTest : public GameTest, public ::testing::WithParamInterface<OutlineCase> {};

// Draws the strokes with MoveTo and LineTo as a reference picture, then compares the whole screen
// with what the outline routine draws, so a missing pixel and an extra one both fail.
TEST_P(OutlinesStrokeTest, DrawsExactlyItsStrokesAndEndsAtTheLastPoint) {
    const OutlineCase c = GetParam();
    const std::vector<Stroke> strokes = ParsePolylines(c.strokes);
    // In the middle of the screen, and at a centre near the left edge where part of
    // the outline lies off the screen: nothing wraps around.
    const std::pair<int16_t, int16_t> centres[] = {{300, 200}, {10, 30}, {635, 470}};
    for (const auto& [x, y] : centres) {
        ClearDevice();
        SetColor(6);
        for (const Stroke& stroke : strokes) {
            MoveTo(x + stroke.front().first, y + stroke.front().second);
            for (size_t i = 1; i < stroke.size(); ++i) {
                LineTo(x + stroke[i].first, y + stroke[i].second);
            }
        }
        const Screen expected = Snapshot();
        ClearDevice();

        SetColor(6);
        DrawCase(c, x, y);
        EXPECT_TRUE(Snapshot() == expected) << "centre " << x << "," << y;
        EXPECT_EQ(machine.colour, 6);
        // The position is not clipped to the screen: LargeBoulder at centre 10, 30 ends at -15,
        // 12.
        EXPECT_EQ(machine.cursorX, x + strokes.back().back().first);
        EXPECT_EQ(machine.cursorY, y + strokes.back().back().second);
    }
}

TEST_P(OutlinesStrokeTest, ClosedHullsEndWhereTheyStartAndColourZeroErases) {
    const OutlineCase c = GetParam();
    const Stroke hull = ParsePolylines(c.strokes).front();
    EXPECT_EQ(hull.front(), hull.back());
    SetColor(15);
    DrawCase(c, 200, 150);
    EXPECT_GT(LitPixels(), 0);
    // The second drawing must cover the same pixels as the first, or some would stay lit.
    SetColor(0);
    DrawCase(c, 200, 150);
    EXPECT_TRUE(ScreenIsBlack());
}

INSTANTIATE_TEST_SUITE_P(, OutlinesStrokeTest, ::testing::ValuesIn(kOutlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class OutlinesTest : public GameTest {};

TEST_F(OutlinesTest, OtherSizesDrawNothingAndKeepThePosition) {
    const int16_t boulderSizes[] = {0, 4, -1, 100};
    const int16_t saucerSizes[] = {0, 3, -1};
    SetColor(15);
    MoveTo(77, 88);
    // Cleared after the setup calls, so that a change seen later can come from the draw calls
    // alone.
    machine.screenChanged = false;
    for (int16_t size : boulderSizes) {
        DrawBoulder(size, 300, 200);
    }
    for (int16_t size : saucerSizes) {
        DrawSaucer(size, 300, 200);
    }
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_FALSE(machine.screenChanged) << "not a single drawing call";
    EXPECT_EQ(machine.cursorX, 77);
    EXPECT_EQ(machine.cursorY, 88);
}

// The reference lines are for x = 42, the left end of the icon: its tip is at x + 5 and its right
// end at x + 10. The same picture is expected for each y.
TEST_F(OutlinesTest, ShipIconIsFourLinesOnTheTopRowWhateverY) {
    SetColor(15);
    Line(47, 0, 42, 15);
    Line(47, 0, 52, 15);
    Line(52, 15, 47, 12);
    Line(47, 12, 42, 15);
    const Screen expected = Snapshot();
    ClearDevice();

    for (int16_t y : {0, 300, -50}) {
        ClearDevice();
        SetColor(4);
        // A position away from the icon, so that a moved cursor would be noticed.
        MoveTo(5, 6);
        DrawShipIcon(42, y);
        Screen drawn = Snapshot();
        for (uint8_t& pixel : drawn) {
            // The icon is drawn in colour 4 and the reference in 15. Turning each lit pixel into
            // 15 compares the shapes alone; the colour is checked at the four corners below.
            pixel = pixel != 0 ? 15 : 0;
        }
        EXPECT_TRUE(drawn == expected) << "y " << y;
        EXPECT_EQ(PixelAt(47, 0), 4);
        EXPECT_EQ(PixelAt(42, 15), 4);
        EXPECT_EQ(PixelAt(52, 15), 4);
        EXPECT_EQ(PixelAt(47, 12), 4);
        EXPECT_EQ(machine.cursorX, 5) << "the line operation keeps the current position";
        EXPECT_EQ(machine.cursorY, 6);
    }
}

}  // namespace
