// The player ship in its own frame of reference (forward along the heading, left to
// the pilot's left), its rotation onto the screen, and DrawShip: the intact outline
// with its flickering thrust flame, or the seven strokes of the exploding ship.

#include "graphics/ship_model.h"

#include <cstdint>

#include "base/game_defs.h"
#include "base/game_state.h"
#include "platform/vga.h"

namespace {

// A closed outline: the first point is a move, the other eight are lines. The tail is
// notched inwards to forward -5 on the axis.
constexpr ShipPoint kOutline[] = {
    {-10, 10}, {18, 0}, {-10, -10}, {-8, -8}, {-6, -4}, {-5, 0}, {-6, 4}, {-8, 8}, {-10, 10},
};
constexpr int kOutlinePoints = sizeof kOutline / sizeof kOutline[0];

void MoveOnShip(double x, double y, double forward, double left) {
    const ScreenPoint p = DrawnShipPoint(x, y, {forward, left});
    MoveTo(p.x, p.y);
}

void LineOnShip(double x, double y, double forward, double left) {
    const ScreenPoint p = DrawnShipPoint(x, y, {forward, left});
    LineTo(p.x, p.y);
}

void DrawIntactShip(double x, double y, double flame) {
    MoveOnShip(x, y, kOutline[0].forward, kOutline[0].left);
    for (int i = 1; i < kOutlinePoints; ++i) {
        LineOnShip(x, y, kOutline[i].forward, kOutline[i].left);
    }
    if (flame > 0 && game.flameFlicker != 0) {
        MoveOnShip(x, y, -7, 5);
        LineOnShip(x, y, -10 - flame, 0);
        LineOnShip(x, y, -7, -5);
    }
    // Every intact drawing advances the flicker, the erase in black included: with
    // an erase and a draw per frame the flame shows on every other frame. The
    // counter is an unsigned 16-bit value; 65536 is a multiple of 4, so reducing
    // the wider sum gives the same result as the 16-bit one.
    game.flameFlicker = static_cast<int16_t>((static_cast<uint16_t>(game.flameFlicker) + 1) % 4);
}

void Stroke(double x, double y, ShipPoint from, ShipPoint to) {
    MoveOnShip(x, y, from.forward, from.left);
    LineOnShip(x, y, to.forward, to.left);
}

// The outline broken into seven strokes that drift apart and turn as s grows; at s
// near 0 they lie on the ship's sides, across its tail and at its tail corners.
void DrawExplodingShip(double x, double y) {
    const double s = game.shipExplosion / 10.0;
    Stroke(x, y, {s - 10, s - 10}, {s - 8, s - 7});
    Stroke(x, y, {-10 - s, 10 - s}, {-8 - 1.01 * s, 7 - s});
    Stroke(x, y, {2 * s - 7, 7 - s}, {1.8 * s - 7, s - 7});
    Stroke(x, y, {-10, s + 10}, {4, 1.5 * s + 5});
    Stroke(x, y, {s + 4, s + 5}, {s + 18, 2 * s});
    Stroke(x, y, {4, 0.2 * s - 5}, {0.2 * s + 18, -s});
    Stroke(x, y, {-10 - 0.2 * s, -10 - s}, {4 - s, -5 - s});
}

}  // namespace

ScreenPoint ShipScreenPoint(double x, double y, ShipPoint point, double sinTerm, double cosTerm) {
    // Rounded once, from the full real sum: a point rounded in pieces would wobble by
    // a pixel as the ship turns.
    return {RoundToPixel((x + cosTerm * point.forward) + sinTerm * point.left),
            RoundToPixel((y + sinTerm * point.forward) - cosTerm * point.left)};
}

ScreenPoint DrawnShipPoint(double x, double y, ShipPoint point) {
    // The heading comes from the game's fields at every call: the help screen turns its
    // ships nose up for a moment and puts the game's heading back afterwards.
    return ShipScreenPoint(x, y, point, -game.shipSin, game.shipCos);
}

void ShipMoveTo(double x, double y, double forward, double left, double sinTerm, double cosTerm) {
    const ScreenPoint p = ShipScreenPoint(x, y, {forward, left}, sinTerm, cosTerm);
    MoveTo(p.x, p.y);
}

void ShipLineTo(double x, double y, double forward, double left, double sinTerm, double cosTerm) {
    const ScreenPoint p = ShipScreenPoint(x, y, {forward, left}, sinTerm, cosTerm);
    LineTo(p.x, p.y);
}

void DrawShip(double x, double y, double flame) {
    if (game.shipExplosion == 0) {
        DrawIntactShip(x, y, flame);
    } else {
        DrawExplodingShip(x, y);
    }
}
