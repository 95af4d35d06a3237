// Scan-converts the boulder and saucer outlines into the per-row bounds of
// Colision.tbl. Each shape is drawn with the game's own routines on the screen, the
// outside is flooded from the edges of a box around it, and every pixel the flood
// does not reach (the outline and all it encloses) counts as inside. For a saucer
// that takes in the area under the dome, which the dome and the hull's top edge close.

#include "tools/hit_table_maker.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/outlines.h"
#include "machine/machine.h"
#include "platform/vga.h"

namespace {

struct Shape {
    bool saucer;
    int16_t size;
    int rows;    // rows of the section, the shape's full height
    int offset;  // row of a point = dy + offset
};

// In file order.
constexpr Shape kShapes[] = {
    {false, 1, 71, 35}, {false, 2, 41, 20}, {false, 3, 21, 10}, {true, 1, 21, 10}, {true, 2, 11, 5},
};

constexpr int kCentreX = 320;
constexpr int kCentreY = 240;
constexpr int kMargin = 40;  // pixels from the centre to the edge of the flooded box
constexpr int kBoxSide = 2 * kMargin + 1;

// Marks the pixels of the box that are reachable from its edges through unlit pixels.
// Steps go only sideways and up or down: a drawn line is closed to such a walk even
// where its pixels touch only at their corners.
std::vector<bool> FloodOutside() {
    std::vector<bool> outside(kBoxSide * kBoxSide, false);
    std::vector<int> pending;
    auto visit = [&](int bx, int by) {
        if (bx < 0 || bx >= kBoxSide || by < 0 || by >= kBoxSide) {
            return;
        }
        const int at = by * kBoxSide + bx;
        const int x = kCentreX - kMargin + bx;
        const int y = kCentreY - kMargin + by;
        if (outside[at] || machine.pixels[y][x] != 0) {
            return;
        }
        outside[at] = true;
        pending.push_back(at);
    };
    for (int k = 0; k < kBoxSide; ++k) {
        visit(k, 0);
        visit(k, kBoxSide - 1);
        visit(0, k);
        visit(kBoxSide - 1, k);
    }
    while (!pending.empty()) {
        const int at = pending.back();
        pending.pop_back();
        const int bx = at % kBoxSide;
        const int by = at / kBoxSide;
        visit(bx - 1, by);
        visit(bx + 1, by);
        visit(bx, by - 1);
        visit(bx, by + 1);
    }
    return outside;
}

std::string SectionOf(const Shape& shape) {
    ClearDevice();
    SetColor(15);
    if (shape.saucer) {
        DrawSaucer(shape.size, kCentreX, kCentreY);
    } else {
        DrawBoulder(shape.size, kCentreX, kCentreY);
    }
    const std::vector<bool> outside = FloodOutside();
    std::string text;
    for (int r = 0; r < shape.rows; ++r) {
        const int by = r - shape.offset + kMargin;
        int left = kMargin + 1;
        int right = -kMargin - 1;
        for (int bx = 0; bx < kBoxSide; ++bx) {
            if (!outside[by * kBoxSide + bx]) {
                left = std::min(left, bx - kMargin);
                right = std::max(right, bx - kMargin);
            }
        }
        if (left > right) {
            throw std::logic_error("an outline row holds no pixel");
        }
        text += std::to_string(left) + " " + std::to_string(right) + "\n";
    }
    return text;
}

}  // namespace

std::string MakeHitTables() {
    std::string text;
    for (const Shape& shape : kShapes) {
        text += SectionOf(shape);
    }
    ClearDevice();
    return text;
}
