// The window's icon, built in: the desktop entry's icon (desktop/zader.svg), a large
// boulder's outline and the ship with its flame, drawn from the same polylines.
#pragma once

#include <SDL2/SDL_video.h>

#include <cstdint>
#include <vector>

// One polyline of the icon as the SVG has it: points in the shape's own pixels, then
// scaled and moved; the stroke is `width` wide before the scaling.
struct IconStroke {
    uint32_t rgb;
    double translateX, translateY, scale;
    double width;
    std::vector<std::pair<double, double>> points;
};

constexpr int kIconSize = 128;  // the SVG's view box, -64..64 both ways

const std::vector<IconStroke>& IconStrokes();

// The icon's 128 x 128 pixels as 0xAARRGGBB, row by row.
std::vector<uint32_t> IconPixels();

// Gives the window its icon.
void SetWindowIcon(SDL_Window* window);
