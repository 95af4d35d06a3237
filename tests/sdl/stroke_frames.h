// Frames of play as far as the window's picture sees them, for the present tests
// through SDL's surface and on X: short strokes drawn or erased in random places and
// colours, now and then a new colour, then the frame end; and the window sizes those
// tests change to, with where the picture goes in each.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>

#include "platform/ports.h"
#include "platform/vga.h"
#include "platform/wait.h"

// Where the picture lies in the window.
struct Place {
    int x, y, w, h;
};

class StrokeFrames {
public:
    explicit StrokeFrames(unsigned seed) : random_(seed) {}

    void Draw(int frame) {
        const int strokes = RandomBelow(10);
        for (int s = 0; s < strokes; ++s) {
            SetColor(RandomBelow(3) == 0 ? 0 : RandomBelow(16));
            const int x = RandomBelow(kScreenWidth + 40) - 20;
            const int y = RandomBelow(kScreenHeight + 40) - 20;
            Line(static_cast<int16_t>(x), static_cast<int16_t>(y),
                 static_cast<int16_t>(x + RandomBelow(41) - 20),
                 static_cast<int16_t>(y + RandomBelow(41) - 20));
        }
        if (frame % 17 == 0) {
            PortOut(0x3C8, static_cast<uint8_t>(RandomBelow(16)));
            for (int c = 0; c < 3; ++c) {
                PortOut(0x3C9, static_cast<uint8_t>(RandomBelow(64)));
            }
        }
        FrameEnd();
    }

private:
    int RandomBelow(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    std::mt19937 random_;
};

struct ResizeCase {
    const char* name;
    int width, height;
    Place place;
};

inline void PrintTo(const ResizeCase& c, std::ostream* out) {
    *out << c.name;
}

// Whole scales, the column table, bars on either pair of sides, a window smaller than
// the picture, and one of 3.5 times (on X more tiles than one column of slots holds).
inline constexpr ResizeCase kResizes[] = {
    {"Twice", 1280, 960, {0, 0, 1280, 960}},
    {"WideWithBarsLeftAndRight", 1000, 600, {100, 0, 800, 600}},
    {"TallWithBarsAboveAndBelow", 700, 900, {0, 187, 700, 525}},
    {"SmallerThanThePicture", 333, 251, {0, 1, 333, 249}},
    {"ThreeAndAHalfTimes", 2240, 1680, {0, 0, 2240, 1680}},
};
