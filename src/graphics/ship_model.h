// The player ship in its own frame (forward, left) and its rotated drawing.
#pragma once

#include <cstdint>

// Moves the current position to the screen point of ship-frame (forward, left).
void ShipMoveTo(double x, double y, double forward, double left, double sinTerm, double cosTerm);

// Draws a line from the current position to the screen point of (forward, left).
void ShipLineTo(double x, double y, double forward, double left, double sinTerm, double cosTerm);

// Draws the ship at (x, y) with heading (shipCos, -shipSin): intact with a flame of
// length `flame`, or exploding while shipExplosion is not 0. Advances flameFlicker
// on every intact drawing.
void DrawShip(double x, double y, double flame);
