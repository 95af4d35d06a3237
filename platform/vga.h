// The VGA drawing surface: one 640 x 480 page of 16 colour indices, with the line
// operations the game draws everything with. Every change is visible at once.
#pragma once

#include <cstdint>
#include <string>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Enters the graphics mode. Returns 0 on success; otherwise a non-zero code with a
// readable reason in `message`. Called once by InitGraphics at start-up.
int GraphStart(std::string& message);

// Leaves the graphics mode (closes the window). Called at shutdown.
void GraphClose();

// The whole screen becomes colour 0.
void ClearDevice();

// `colour` (0..15) becomes the current colour of MoveTo/LineTo/Line.
void SetColor(int colour);

// (x, y) becomes the current position; nothing is drawn.
void MoveTo(int16_t x, int16_t y);

// A line in the current colour from the current position to (x, y), both end points
// included; (x, y) becomes the current position.
void LineTo(int16_t x, int16_t y);

// A line in the current colour; the current position does not change.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The pixel (x, y) takes colour `colour`; off-screen pixels are ignored.
void PutPixel(int16_t x, int16_t y, int colour);
