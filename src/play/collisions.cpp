// The two tests that destroy the ship: five points of its outline against the boulders
// and the saucer, and the saucer's bullet against the ship's shape in its own frame.

#include "play/collisions.h"

#include <cmath>

#include "base/game_defs.h"
#include "base/game_state.h"
#include "graphics/ship_model.h"
#include "platform/vga.h"
#include "play/hit_tables.h"
#include "play/saucer.h"

namespace {

// Right tail corner, middle of the left side, middle of the right side, left tail
// corner, nose: the order in which they are tested.
constexpr ShipPoint kCollisionPoints[] = {
    {-10.0, -10.0}, {4.0, 5.0}, {4.0, -5.0}, {-10.0, 10.0}, {18.0, 0.0},
};

constexpr double kShotBoxHalf = 20.0;  // pixels; a quick rejection before the real shape
constexpr double kWreckSpeedKept = 0.2;

void DestroyShip() {
    SetColor(0);
    DrawShip(game.shipX, game.shipY, game.flameLength);
    game.shipExplosion = 1;
    game.shipVX = game.shipVX * kWreckSpeedKept;
    game.shipVY = game.shipVY * kWreckSpeedKept;
    game.soundEffect = kSoundExplosion;
    game.soundTimer = 0;
}

}  // namespace

void CheckShipCollision() {
    if (game.shipAbsent || game.shipExplosion != 0) {
        return;
    }
    game.shipHit = false;
    // Every point is tested even after a hit, so a ship touching the saucer takes it
    // with it whichever of its points met a boulder first.
    for (const ShipPoint& point : kCollisionPoints) {
        // The pixel on which the drawn outline has this point.
        const ScreenPoint p = DrawnShipPoint(game.shipX, game.shipY, point);
        // Flying into a boulder leaves the boulder as it was.
        if (BoulderHitTest(p.x, p.y) > 0) {
            game.shipHit = true;
        }
        if (SaucerHitTest(p.x, p.y)) {
            game.shipHit = true;
            DestroySaucer();
        }
    }
    if (game.shipHit) {
        DestroyShip();
    }
}

void CheckSaucerShot() {
    const double dx = game.shipX - game.bulletX[kSaucerSlot];
    const double dy = game.shipY - game.bulletY[kSaucerSlot];
    if (std::fabs(dx) >= kShotBoxHalf || std::fabs(dy) >= kShotBoxHalf) {
        return;
    }
    // u: how far ahead of the ship's reference point the bullet lies; v: how far from
    // the ship's axis. The first bound is the line from the nose (18, 0) to the tail
    // corners (-10, +-10), the second the line from the bottom of the tail notch (-5, 0)
    // to the same corners; a bullet on either line misses.
    const double u = -game.shipCos * dx + game.shipSin * dy;
    const double v = std::fabs(game.shipSin * dx + game.shipCos * dy);
    if (v < 6.42857 - 0.35714 * u && v > -2.0 * u - 10.0) {
        DestroyShip();
        game.bulletAge[kSaucerSlot] = kBulletRetireAge;
    }
}
