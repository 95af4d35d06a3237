// The player ship in its own frame (forward, left), the one rotation of a ship-frame
// point onto the screen, and the ship's rotated drawing.
#pragma once

#include <cstdint>

// A point of the ship in its own frame, in pixels: forward along the heading, left to
// the pilot's left. The ship's position is the origin.
struct ShipPoint {
    double forward;
    double left;
};

// A pixel of the screen.
struct ScreenPoint {
    int16_t x;
    int16_t y;
};

// The pixel of ship-frame `point` for a ship at (x, y):
// (x + cosTerm forward + sinTerm left, y + sinTerm forward - cosTerm left), each
// coordinate rounded once from the full sum.
ScreenPoint ShipScreenPoint(double x, double y, ShipPoint point, double sinTerm, double cosTerm);

// The pixel on which DrawShip puts ship-frame `point` of a ship at (x, y): the heading
// is read from shipSin and shipCos at every call.
ScreenPoint DrawnShipPoint(double x, double y, ShipPoint point);

// Moves the current position to the screen point of ship-frame (forward, left).
void ShipMoveTo(double x, double y, double forward, double left, double sinTerm, double cosTerm);

// Draws a line from the current position to the screen point of (forward, left).
void ShipLineTo(double x, double y, double forward, double left, double sinTerm, double cosTerm);

// Draws the ship at (x, y) with heading (shipCos, -shipSin): intact with a flame of
// length `flame`, or exploding while shipExplosion is not 0. Advances flameFlicker
// on every intact drawing.
void DrawShip(double x, double y, double flame);
