// The built-in window icon: the desktop icon's polylines drawn with round pens,
// their edges smoothed by how much of each pixel the pen covers.

#include "backends/sdl/icon.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace {

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies. A segment of no length would divide
    // by zero, so it counts as its first point.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    // Past an end, the end itself is nearest: for (0, 0)-(10, 0) and the point (13, 4), t drops
    // from 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// Built on the first call and kept. Order matters, as later strokes are painted over earlier ones;
// an outline closes only by repeating its first point.
const std::vector<IconStroke>& IconStrokes() {
    static const std::vector<IconStroke> kStrokes = {
        {0x28ff28,
         -24,
         -26,
         0.75,
         2,
         {{-25, -18},
          {0, -35},
          {15, -20},
          {25, -22},
          {29, 0},
          {20, 15},
          {25, 25},
          {10, 35},
          {-18, 32},
          {-20, 20},
          {-29, 5},
          {-25, -18}}},
        {0xffffff,
         22,
         18,
         1.5,
         2,
         {{-10, 10}, {0, -18}, {10, 10}, {8, 8}, {4, 6}, {0, 5}, {-4, 6}, {-8, 8}, {-10, 10}}},
        {0xffffff, 22, 18, 1.5, 2, {{-5, 7}, {0, 20}, {5, 7}}},
    };
    return kStrokes;
}

std::vector<uint32_t> IconPixels() {
    std::vector<uint32_t> pixels(kIconSize * kIconSize, 0xff000000u);
    for (const IconStroke& stroke : IconStrokes()) {
        // The pen's radius after scaling: 2 * 0.75 / 2 = 0.75 for the first stroke.
        const double half = stroke.width * stroke.scale / 2;
        for (int y = 0; y < kIconSize; ++y) {
            for (int x = 0; x < kIconSize; ++x) {
                // The pixel's centre in the view box's coordinates.
                const double px = x + 0.5 - kIconSize / 2.0;
                // Row 0 lies at -63.5 and row 127 at 63.5, with y growing downwards as in the SVG.
                const double py = y + 0.5 - kIconSize / 2.0;
                double nearest = 1e9;
                // Taking the nearest of all segments rounds the joints and blends a pixel once per
                // stroke, even where two segments meet.
                for (size_t i = 1; i < stroke.points.size(); ++i) {
                    const auto [ax, ay] = stroke.points[i - 1];
                    const auto [bx, by] = stroke.points[i];
                    nearest = std::min(
                        nearest, SegmentDistance(px, py, stroke.translateX + ax * stroke.scale,
                                                 stroke.translateY + ay * stroke.scale,
                                                 stroke.translateX + bx * stroke.scale,
                                                 stroke.translateY + by * stroke.scale));
                }
                // The edge fades over one pixel: with a radius of 0.75, cover is 1 up to a
                // distance of 0.25, 0.5 at 0.75 and 0 from 1.25.
                const double cover = std::clamp(half + 0.5 - nearest, 0.0, 1.0);
                if (cover <= 0) {
                    continue;
                }
                uint32_t& out = pixels[y * kIconSize + x];
                uint32_t mixed = 0xff000000u;
                // Blends blue, green and red in turn; alpha stays 0xff. Green 0xff over black at
                // half cover gives 128.
                for (int shift = 0; shift < 24; shift += 8) {
                    const double under = (out >> shift) & 0xff;
                    const double over = (stroke.rgb >> shift) & 0xff;
                    mixed |= static_cast<uint32_t>(std::lround(under + (over - under) * cover))
                             << shift;
                }
                out = mixed;
            }
        }
    }
    return pixels;
}

void SetWindowIcon(SDL_Window* window) {
    // The surface made below uses this memory without copying it, so the vector must outlive the
    // surface.
    std::vector<uint32_t> pixels = IconPixels();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                           kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    // Without a surface the window simply keeps the icon it had.
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}
