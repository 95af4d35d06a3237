// The stroke font of 26 block letters and the seven-segment digits: every letter
// and number of the game is drawn with lines, never with the library's own text.

#include "graphics/font.h"

#include "platform/vga.h"

namespace {

// One point of a glyph as an offset from its top-left corner; kBreak ends a
// polyline, so the next point is a move rather than a line.
struct GlyphPoint {
    int8_t dx, dy;
};

constexpr GlyphPoint kBreak = {-1, -1};
constexpr int kMaxGlyphPoints = 14;

struct Glyph {
    int count;
    GlyphPoint points[kMaxGlyphPoints];
};

// The letters "a" to "z", capitals in shape, in a 10 x 20 cell.
// clang-format off
constexpr Glyph kGlyphs[26] = {
    {9, {{0, 20}, {0, 5}, {3, 0}, {7, 0}, {10, 5}, {10, 20}, kBreak, {0, 12}, {10, 12}}},
    {11,
     {{8, 10}, {10, 12}, {10, 18}, {8, 20}, {0, 20}, {0, 0}, {8, 0}, {10, 2}, {10, 8}, {8, 10},
      {0, 10}}},
    {6, {{10, 0}, {3, 0}, {0, 3}, {0, 17}, {3, 20}, {10, 20}}},
    {7, {{0, 0}, {6, 0}, {10, 4}, {10, 16}, {6, 20}, {0, 20}, {0, 0}}},
    {7, {{10, 0}, {0, 0}, {0, 20}, {10, 20}, kBreak, {0, 10}, {7, 10}}},
    {6, {{10, 0}, {0, 0}, {0, 20}, kBreak, {0, 10}, {7, 10}}},
    {6, {{10, 0}, {0, 0}, {0, 20}, {10, 20}, {10, 10}, {5, 10}}},
    {8, {{0, 0}, {0, 20}, kBreak, {10, 0}, {10, 20}, kBreak, {0, 10}, {10, 10}}},
    {8, {{0, 0}, {10, 0}, kBreak, {5, 0}, {5, 20}, kBreak, {0, 20}, {10, 20}}},
    {4, {{10, 0}, {10, 20}, {0, 20}, {0, 15}}},
    {9, {{0, 0}, {0, 20}, kBreak, {0, 10}, {5, 10}, {10, 0}, kBreak, {5, 10}, {10, 20}}},
    {3, {{0, 0}, {0, 20}, {10, 20}}},
    {5, {{0, 20}, {0, 0}, {5, 10}, {10, 0}, {10, 20}}},
    {4, {{0, 20}, {0, 0}, {10, 20}, {10, 0}}},
    {5, {{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}}},
    {5, {{0, 20}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    {9, {{0, 0}, {10, 0}, {10, 12}, {5, 20}, {0, 20}, {0, 0}, kBreak, {6, 12}, {10, 20}}},
    {8, {{0, 20}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, kBreak, {5, 10}, {10, 20}}},
    {6, {{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 20}, {0, 20}}},
    {5, {{0, 0}, {10, 0}, kBreak, {5, 0}, {5, 20}}},
    {4, {{0, 0}, {0, 20}, {10, 20}, {10, 0}}},
    {5, {{0, 0}, {5, 20}, kBreak, {10, 0}, {5, 20}}},
    {5, {{0, 0}, {0, 20}, {5, 10}, {10, 20}, {10, 0}}},
    {5, {{0, 0}, {10, 20}, kBreak, {10, 0}, {0, 20}}},
    {6, {{5, 20}, {5, 10}, {0, 0}, kBreak, {5, 10}, {10, 0}}},
    {4, {{0, 0}, {10, 0}, {0, 20}, {10, 20}}},
};
// clang-format on

constexpr int16_t kTextAdvance = 14;  // pixels per character: a 4-pixel gap between cells

// The nine lines of a digit cell: seven segments and the two full-height sides,
// each side being the upper and lower segment of that side in one line.
void DigitTop(int16_t x, int16_t y) {
    Line(x, y, x + 10, y);
}
void DigitMiddle(int16_t x, int16_t y) {
    Line(x, y + 10, x + 10, y + 10);
}
void DigitBottom(int16_t x, int16_t y) {
    Line(x, y + 20, x + 10, y + 20);
}
void DigitLeft(int16_t x, int16_t y) {
    Line(x, y, x, y + 20);
}
void DigitRight(int16_t x, int16_t y) {
    Line(x + 10, y, x + 10, y + 20);
}
void DigitUpperLeft(int16_t x, int16_t y) {
    Line(x, y, x, y + 10);
}
void DigitLowerLeft(int16_t x, int16_t y) {
    Line(x, y + 10, x, y + 20);
}
void DigitUpperRight(int16_t x, int16_t y) {
    Line(x + 10, y, x + 10, y + 10);
}
void DigitLowerRight(int16_t x, int16_t y) {
    Line(x + 10, y + 10, x + 10, y + 20);
}

}  // namespace

void DrawGlyph(char ch, int16_t x, int16_t y) {
    if (ch < 'a' || ch > 'z') {
        return;  // capitals, digits, spaces and punctuation leave an empty cell
    }
    const Glyph& glyph = kGlyphs[ch - 'a'];
    bool startPolyline = true;
    for (int i = 0; i < glyph.count; ++i) {
        const GlyphPoint p = glyph.points[i];
        if (p.dx == kBreak.dx && p.dy == kBreak.dy) {
            startPolyline = true;
            continue;
        }
        const int16_t px = static_cast<int16_t>(x + p.dx);
        const int16_t py = static_cast<int16_t>(y + p.dy);
        if (startPolyline) {
            MoveTo(px, py);
            startPolyline = false;
        } else {
            LineTo(px, py);
        }
    }
}

void DrawText(std::string_view s, int16_t x, int16_t y) {
    for (size_t i = 0; i < s.size(); ++i) {
        DrawGlyph(s[i], static_cast<int16_t>(x + kTextAdvance * static_cast<int16_t>(i)), y);
    }
}

void DrawDigit(int16_t d, int16_t x, int16_t y) {
    // Blank the lines any figure can have lit; the two sides cover the four short
    // segments, and pixels of the cell off these lines are left alone.
    SetColor(0);
    DigitTop(x, y);
    DigitLeft(x, y);
    DigitRight(x, y);
    DigitMiddle(x, y);
    DigitBottom(x, y);

    // Values outside 0..9 fall through the same rules: above 9 shows the figure of
    // 3, below 0 only the three bars.
    SetColor(15);
    if (d == 0 || d == 1 || d == 3 || d == 4 || d > 6) {
        DigitRight(x, y);
    }
    if (d != 1 && d != 4) {
        DigitTop(x, y);
    }
    if (d != 0 && d != 1 && d != 7) {
        DigitMiddle(x, y);
    }
    if (d != 1 && d != 4 && d != 7) {
        DigitBottom(x, y);
    }
    if (d == 0 || d == 6 || d == 8) {
        DigitLeft(x, y);
    }
    if (d == 2) {
        DigitUpperRight(x, y);
        DigitLowerLeft(x, y);
    }
    if (d == 4 || d == 5 || d == 6 || d == 9) {
        DigitUpperLeft(x, y);
        DigitLowerRight(x, y);
    }
}
