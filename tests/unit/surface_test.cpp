// The drawing surface: end points, direction independence, clipping of far lines,
// the current position, and the DAC and colour registers.

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/ports.h"
#include "tests/unit/test_support.h"

namespace {

using SurfaceTest = GameTest;

struct Segment {
    int x1, y1, x2, y2;
};

// Lines of every octant, degenerate ones, and lines reaching far off the screen.
const Segment kSegments[] = {
    {10, 10, 10, 10},
    {10, 10, 50, 10},
    {10, 10, 10, 60},
    {10, 10, 50, 30},
    {10, 10, 30, 50},
    {50, 10, 10, 30},
    {30, 10, 10, 50},
    {0, 0, 639, 479},
    {639, 0, 0, 479},
    {100, 100, 101, 103},
    {-300, 240, 900, 250},
    {320, -30000, 330, 30000},
    {-32768, -32768, 32767, 32767},
    {-32768, 479, 32767, 0},
    {-20, -20, 5, 700},
    {600, 470, 700, 500},
};

class LineTest : public GameTest, public ::testing::WithParamInterface<Segment> {};

TEST_P(LineTest, SetsTheSamePixelsInEitherDirection) {
    const Segment s = GetParam();
    SetColor(15);
    Line(s.x1, s.y1, s.x2, s.y2);
    const PixelSet forward = LitSet();
    ClearDevice();
    Line(s.x2, s.y2, s.x1, s.y1);
    EXPECT_EQ(LitSet(), forward);
}

TEST_P(LineTest, EraseInColourZeroRemovesExactlyWhatWasDrawn) {
    const Segment s = GetParam();
    SetColor(15);
    Line(s.x1, s.y1, s.x2, s.y2);
    SetColor(0);
    Line(s.x2, s.y2, s.x1, s.y1);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_P(LineTest, IsConnectedAndIncludesVisibleEndPoints) {
    const Segment s = GetParam();
    SetColor(15);
    Line(s.x1, s.y1, s.x2, s.y2);
    auto onScreen = [](int x, int y) {
        return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
    };
    if (onScreen(s.x1, s.y1)) {
        EXPECT_EQ(PixelAt(s.x1, s.y1), 15);
    }
    if (onScreen(s.x2, s.y2)) {
        EXPECT_EQ(PixelAt(s.x2, s.y2), 15);
    }
    // One pixel per step of the major axis: neighbours differ by at most one in each
    // coordinate, and the pixel count is the major extent (clipped) plus one.
    const PixelSet lit = LitSet();
    std::vector<std::pair<int, int>> sorted(lit.begin(), lit.end());
    const bool xMajor = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
    std::sort(sorted.begin(), sorted.end(), [xMajor](auto a, auto b) {
        return xMajor ? a.first < b.first : a.second < b.second;
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(std::abs(sorted[i].first - sorted[i - 1].first), 1);
        EXPECT_LE(std::abs(sorted[i].second - sorted[i - 1].second), 1);
    }
    if (sorted.empty()) {
        return;
    }
    const auto major = [xMajor](std::pair<int, int> p) { return xMajor ? p.first : p.second; };
    EXPECT_EQ(static_cast<int>(sorted.size()), major(sorted.back()) - major(sorted.front()) + 1)
        << "one pixel for each step of the major axis";
    if (onScreen(s.x1, s.y1) && onScreen(s.x2, s.y2)) {
        const int extent = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1));
        EXPECT_EQ(static_cast<int>(sorted.size()), extent + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(, LineTest, ::testing::ValuesIn(kSegments), [](const auto& info) {
    const Segment& s = info.param;
    return "From" + Spelt(s.x1) + "x" + Spelt(s.y1) + "To" + Spelt(s.x2) + "x" + Spelt(s.y2);
});

// The clipped part of a line is the same set of pixels as the unclipped line would
// set on a larger screen: compare a long line with its on-screen piece computed
// from the same two end points.
TEST_F(SurfaceTest, ClippedLineMatchesTheIdealPixelsOnScreen) {
    const int x1 = -1000, y1 = -200, x2 = 1500, y2 = 700;  // x-major, crosses the screen
    SetColor(15);
    Line(x1, y1, x2, y2);
    const int64_t dx = x2 - x1, dy = y2 - y1;
    int expected = 0;
    for (int64_t i = 0; i <= dx; ++i) {
        const int x = static_cast<int>(x1 + i);
        const int y = static_cast<int>(y1 + (2 * i * dy + dx) / (2 * dx));
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
            EXPECT_EQ(PixelAt(x, y), 15) << x << "," << y;
            ++expected;
        }
    }
    EXPECT_EQ(LitPixels(), expected);
}

TEST_F(SurfaceTest, LinesEntirelyOffScreenDrawNothing) {
    SetColor(15);
    Line(-32768, -5, 32767, -1);
    Line(700, 0, 700, 479);
    Line(-1, -1, -1, 480);
    Line(640, 480, 32767, 32767);
    Line(-100, 100, 100, -100);  // touches only the corner region outside
    EXPECT_EQ(LitPixels(), 1);   // (0, 0) lies on that diagonal
    EXPECT_EQ(PixelAt(0, 0), 15);
}

TEST_F(SurfaceTest, LineToMovesTheCurrentPositionAndLineDoesNot) {
    SetColor(15);
    MoveTo(10, 10);
    LineTo(20, 10);
    Line(100, 100, 110, 100);
    LineTo(20, 20);  // continues from (20, 10)
    EXPECT_EQ(PixelAt(20, 15), 15);
    EXPECT_EQ(PixelAt(10, 10), 15);
    EXPECT_EQ(PixelAt(105, 100), 15);
}

TEST_F(SurfaceTest, PutPixelIgnoresOffScreenAndClearBlanksEverything) {
    PutPixel(-1, 0, 15);
    PutPixel(640, 0, 15);
    PutPixel(0, 480, 15);
    EXPECT_TRUE(ScreenIsBlack());
    PutPixel(639, 479, 7);
    EXPECT_EQ(PixelAt(639, 479), 7);
    ClearDevice();
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(SurfaceTest, DacTakesIndexThenRedGreenBlueAndAdvances) {
    PortOut(0x3C8, 4);
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) {
        PortOut(0x3C9, v);
    }
    EXPECT_EQ(machine.dac[4][0], 1);
    EXPECT_EQ(machine.dac[4][2], 3);
    EXPECT_EQ(machine.dac[5][0], 4);
    EXPECT_EQ(machine.dac[5][2], 6);
    EXPECT_EQ(PaletteRgb(4), 0x04080Cu);  // 6-bit levels widened to 8 bits
}

}  // namespace
