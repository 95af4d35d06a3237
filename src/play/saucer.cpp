// The saucer: the countdown to its next crossing, its appearance when its row is clear,
// its five shots per crossing, its drift, its departure and re-arming, its collisions
// with boulders, and its destruction.
//
// Sections: crossing | shots | boulders | destruction

#include "play/saucer.h"

#include <cmath>

#include "base/game_defs.h"
#include "base/game_state.h"
#include "graphics/outlines.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "play/debris.h"
#include "play/hit_tables.h"

// ---------------------------------------------------------------- crossing

namespace {

constexpr int16_t kRemovedX = 700;  // pixels, off screen: departs at the next update
constexpr int16_t kRowHalfHeight = 80;
constexpr int16_t kClearLeft = 150;  // half-pixels, see the clear-row test
constexpr int16_t kClearRight = 500;

// The row is blocked by a live boulder towards either side whose y is near the saucer's.
// The units are mixed on purpose: the boulder coordinates are taken as stored, in
// half-pixels, and compared with the limits and with saucerY, which is in pixels. This
// is the rule that decides when a saucer comes in; converting the units would change
// when saucers appear.
bool SaucerRowIsClear() {
    const int16_t rowTop = static_cast<int16_t>(game.saucerY - kRowHalfHeight);
    const int16_t rowBottom = static_cast<int16_t>(game.saucerY + kRowHalfHeight);
    bool clear = true;
    for (int i = 1; i <= game.boulderCount; ++i) {
        if (game.boulderSize[i] > 0 &&
            (game.boulderX[i] < kClearLeft || game.boulderX[i] > kClearRight) &&
            rowTop < game.boulderY[i] && game.boulderY[i] < rowBottom) {
            clear = false;
        }
    }
    return clear;
}

// Chooses the next crossing. The random numbers are drawn in a fixed order: the wait,
// the size, the row, the vertical step, the side.
void RearmSaucer() {
    if (game.soundEffect <= kSoundSmallSiren) {
        game.soundEffect = kSoundNone;  // ends the siren; an explosion sound keeps running
    }
    game.saucerTimer = static_cast<int16_t>(-600 - Random(500));
    game.saucerSize = 1;
    if (Random(static_cast<int16_t>(game.level + 3)) > 3) {
        game.saucerSize = 2;
    }
    game.saucerY = static_cast<int16_t>(Random(400) + 40);
    game.saucerVY = static_cast<int16_t>(Random(3) - 1);
    game.saucerX = 600;
    game.saucerVX = -1;
    if (Random(2) == 0) {
        game.saucerX = -20;
        game.saucerVX = 1;
    }
}

}  // namespace

void UpdateSaucer() {
    if (game.saucerTimer < 0) {
        game.saucerTimer = game.saucerTimer + 1;
    }
    if (game.saucerTimer == 0 && SaucerRowIsClear()) {
        game.saucerTimer = 1;
        if (game.soundEffect < kSoundLargeSiren) {
            // The large saucer's siren, or the small one's.
            game.soundEffect = static_cast<int16_t>(kSoundLargeSiren - 1 + game.saucerSize);
        }
    }
    if (game.saucerTimer <= 0) {
        return;
    }

    // Every 128 pixels of the crossing, taken before the move: x = 63, 191, 319, 447 and
    // 575, five shots on every complete crossing from either side.
    if ((game.saucerX & 127) == 63) {
        AimSaucerShot();
    }
    SetColor(0);
    DrawSaucer(game.saucerSize, game.saucerX, game.saucerY);
    game.saucerX = game.saucerX + game.saucerVX;
    game.saucerY = game.saucerY + game.saucerVY;
    SetColor(15);
    DrawSaucer(game.saucerSize, game.saucerX, game.saucerY);

    if (game.saucerY > 460 || game.saucerY < 20) {
        game.saucerVY = 0;
    }
    if (Random(100) == 4) {
        game.saucerVY = static_cast<int16_t>(Random(3) - 1);
        if (game.saucerY > 400) {
            game.saucerVY = -1;
        }
        if (game.saucerY < 80) {
            game.saucerVY = 1;
        }
    }

    // The departing saucer is not erased: its last outline, at x = 661 or -21, is off
    // the screen.
    if (game.saucerX > 660 || game.saucerX < -20) {
        RearmSaucer();
    }
}

// ---------------------------------------------------------------- shots

namespace {

// The speed of the saucer's shot as its aim measures it: the sum of the absolute
// components, in pixels per frame.
double ShotSpeed() {
    return std::fabs(game.bulletVX[kSaucerSlot]) + std::fabs(game.bulletVY[kSaucerSlot]);
}

}  // namespace

void AimSaucerShot() {
    if (game.saucerSize == 1) {
        // Random directions, each component one of -2.0, -1.9, ..., 1.9, redrawn until
        // the shot is fast enough.
        game.bulletVX[kSaucerSlot] = 0.0;
        game.bulletVY[kSaucerSlot] = 0.0;
        while (ShotSpeed() < 2.5) {
            game.bulletVX[kSaucerSlot] = Random(40) / 10.0 - 2.0;
            game.bulletVY[kSaucerSlot] = Random(40) / 10.0 - 2.0;
        }
        game.bulletAge[kSaucerSlot] = 0;
        game.bulletX[kSaucerSlot] = game.saucerX + 4.0 * game.bulletVX[kSaucerSlot];
        game.bulletY[kSaucerSlot] = game.saucerY + 4.0 * game.bulletVY[kSaucerSlot];
        game.bulletLive[kSaucerSlot] = true;
    } else if (game.saucerSize == 2) {
        // Aimed where the ship will be after t frames, leading it by 0.9 t frames of its
        // present velocity; the slowest flight time of 150, 140, ..., 10 frames that
        // gives a fast enough shot is taken. The aim ignores the wrap of the field.
        constexpr double kAimStartTime = 160.0;  // frames, one step above the first tried
        double t = kAimStartTime;
        game.bulletVX[kSaucerSlot] = 0.0;
        game.bulletVY[kSaucerSlot] = 0.0;
        while (ShotSpeed() < 3.0 && t > 10.0) {
            t = t - 10.0;
            game.bulletVX[kSaucerSlot] = (game.shipX + game.shipVX * t * 0.9 - game.saucerX) / t;
            game.bulletVY[kSaucerSlot] = (game.shipY + game.shipVY * t * 0.9 - game.saucerY) / t;
        }
        game.bulletX[kSaucerSlot] = game.saucerX + 2.0 * game.bulletVX[kSaucerSlot];
        game.bulletY[kSaucerSlot] = game.saucerY + 2.0 * game.bulletVY[kSaucerSlot];
        game.bulletAge[kSaucerSlot] = 0;
        game.bulletLive[kSaucerSlot] = true;
    }
}

// ---------------------------------------------------------------- boulders

namespace {

// A point of the saucer's outline, as an offset in pixels from its reference point.
struct SaucerPoint {
    int16_t dx;
    int16_t dy;
};

// Tips of the hull, the two bottom corners and the two top corners of the dome.
constexpr SaucerPoint kLargeSaucerPoints[] = {
    {-20, -1}, {20, -1}, {-12, 10}, {12, 10}, {-5, -10}, {5, -10},
};
constexpr SaucerPoint kSmallSaucerPoints[] = {
    {-10, -1}, {10, -1}, {-6, 5}, {6, 5}, {-2, -5}, {2, -5},
};

}  // namespace

void CheckSaucerBoulders() {
    const SaucerPoint* points = nullptr;
    if (game.saucerSize == 1) {
        points = kLargeSaucerPoints;
    } else if (game.saucerSize == 2) {
        points = kSmallSaucerPoints;
    } else {
        return;
    }
    // The boulder is not harmed and nothing is scored.
    for (int i = 0; i < 6; ++i) {
        const int16_t x = static_cast<int16_t>(game.saucerX + points[i].dx);
        const int16_t y = static_cast<int16_t>(game.saucerY + points[i].dy);
        if (BoulderHitTest(x, y) > 0) {
            DestroySaucer();
            return;
        }
    }
}

// ---------------------------------------------------------------- destruction

void DestroySaucer() {
    SetColor(0);
    DrawSaucer(game.saucerSize, game.saucerX, game.saucerY);
    SpawnDebris(static_cast<int16_t>(game.saucerX - 15), static_cast<int16_t>(game.saucerY + 5));
    SpawnDebris(static_cast<int16_t>(game.saucerX - 3), static_cast<int16_t>(game.saucerY - 4));
    SpawnDebris(static_cast<int16_t>(game.saucerX + 6), static_cast<int16_t>(game.saucerY + 9));
    SpawnDebris(game.saucerX, game.saucerY);
    // saucerTimer stays 1: the next update moves the saucer on from here, off screen,
    // and re-arms it as if it had flown out of the field.
    game.saucerX = kRemovedX;
    // Destroying the saucer during the pause between waves brings the next wave on 151
    // frames later, however long the pause has already run.
    if (game.bouldersLeft < 0) {
        game.bouldersLeft = -50;
    }
    game.soundEffect = kSoundExplosion;
    game.soundTimer = 0;
}
