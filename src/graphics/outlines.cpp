// The fixed outlines of the three boulder sizes, the two saucer sizes and the small
// reserve-ship icon, drawn in the current colour around a centre the caller gives.

#include "graphics/outlines.h"

#include <cstddef>

#include "platform/vga.h"

namespace {

struct OutlineStep {
    bool move;  // a move-to starts a stroke; everything else is a line-to
    int16_t dx;
    int16_t dy;
};

// Each boulder is one closed stroke: its last point repeats its first.
constexpr OutlineStep kLargeBoulder[] = {
    {true, -25, -18}, {false, 0, -35},  {false, 15, -20}, {false, 25, -22},
    {false, 29, 0},   {false, 20, 15},  {false, 25, 25},  {false, 10, 35},
    {false, -18, 32}, {false, -20, 20}, {false, -29, 5},  {false, -25, -18},
};

constexpr OutlineStep kMediumBoulder[] = {
    {true, 0, -20}, {false, 10, -15}, {false, 5, -5},  {false, 13, -5},   {false, 20, 5},
    {false, 5, 20}, {false, -15, 15}, {false, -20, 0}, {false, -10, -15}, {false, 0, -20},
};

constexpr OutlineStep kSmallBoulder[] = {
    {true, 0, -10}, {false, 7, -5},  {false, 10, 5},   {false, 3, 10},
    {false, -8, 8}, {false, -10, 0}, {false, -5, -10}, {false, 0, -10},
};

// A saucer is a closed hull and an open dome whose two ends sit on the hull's top edge.
constexpr OutlineStep kLargeSaucer[] = {
    {true, -20, -1}, {false, 20, -1},  {false, 12, 10}, {false, -12, 10}, {false, -20, -1},
    {true, -12, -1}, {false, -5, -10}, {false, 5, -10}, {false, 12, -1},
};

constexpr OutlineStep kSmallSaucer[] = {
    {true, -10, -1}, {false, 10, -1}, {false, 6, 5},  {false, -6, 5}, {false, -10, -1},
    {true, -6, -1},  {false, -2, -5}, {false, 2, -5}, {false, 6, -1},
};

template <std::size_t N>
void DrawOutline(const OutlineStep (&steps)[N], int16_t x, int16_t y) {
    for (const OutlineStep& step : steps) {
        // The centre may lie anywhere in the 16-bit range; the points wrap with it.
        const int16_t px = static_cast<int16_t>(x + step.dx);
        const int16_t py = static_cast<int16_t>(y + step.dy);
        if (step.move) {
            MoveTo(px, py);
        } else {
            LineTo(px, py);
        }
    }
}

}  // namespace

void DrawBoulder(int16_t size, int16_t x, int16_t y) {
    switch (size) {
        case 1: DrawOutline(kLargeBoulder, x, y); break;
        case 2: DrawOutline(kMediumBoulder, x, y); break;
        case 3: DrawOutline(kSmallBoulder, x, y); break;
        default: break;  // an empty slot (size 0) draws nothing
    }
}

void DrawSaucer(int16_t size, int16_t x, int16_t y) {
    switch (size) {
        case 1: DrawOutline(kLargeSaucer, x, y); break;
        case 2: DrawOutline(kSmallSaucer, x, y); break;
        default: break;
    }
}

void DrawShipIcon(int16_t x, int16_t) {
    // The icons always stand on the top row of the screen, whatever the caller passes.
    const int16_t middle = static_cast<int16_t>(x + 5);
    const int16_t right = static_cast<int16_t>(x + 10);
    Line(middle, 0, x, 15);
    Line(middle, 0, right, 15);
    Line(right, 15, middle, 12);
    Line(middle, 12, x, 15);
}
