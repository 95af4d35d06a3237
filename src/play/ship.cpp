// Ship flight, one frame per call: waiting for a safe moment to spawn, the count-down
// through hyperspace and the re-entry, thrust with its flame, drag, turning, motion
// with wrap-around, the explosion counter, and the erase and redraw of the ship.

#include "play/ship.h"

#include <cstdint>

#include "base/exact_trig.h"
#include "base/game_defs.h"
#include "base/game_state.h"
#include "graphics/outlines.h"
#include "graphics/ship_model.h"
#include "input/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"

namespace {

constexpr double kSpawnX = 320;  // pixels: the middle of the screen
constexpr double kSpawnY = 240;
constexpr double kSpawnAngle = 1.57;  // radians, nose up

// The spawn area around the spawn point, in the boulders' half-pixels and with
// strict bounds: 160 < x < 480 and 110 < y < 380 in pixels.
constexpr int16_t kSpawnAreaLeft = 320;
constexpr int16_t kSpawnAreaRight = 960;
constexpr int16_t kSpawnAreaTop = 220;
constexpr int16_t kSpawnAreaBottom = 760;

constexpr int16_t kIconSpacing = 14;            // pixels between reserve-ship icons
constexpr int16_t kHyperspaceExitWidth = 600;   // re-entry x is 20..619
constexpr int16_t kHyperspaceExitHeight = 440;  // re-entry y is 20..459
constexpr int16_t kHyperspaceMargin = 20;       // pixels from the field's edges
constexpr int16_t kReentryOdds = 3;             // one re-entry in three blows up

constexpr double kThrust = 0.05;        // pixels per frame, added each frame
constexpr double kFlameGrowth = 0.5;    // pixels per frame of thrust
constexpr double kFlameLimit = 10;      // pixels
constexpr double kDragFactor = 0.0005;  // per (pixel per frame) squared
constexpr double kDragBase = 0.997;     // share of the speed kept per frame, nearly at rest
constexpr double kTurn = 0.05;          // radians per frame
// The full turn is the six-decimal value the game has always used, not 2 pi to
// full precision.
constexpr double kFullTurn = 6.283185;  // radians

constexpr int16_t kExplosionFrames = 120;  // the counter runs 1..119

// The field is the screen widened by 20 pixels on every side.
constexpr double kFieldLeft = -20;
constexpr double kFieldRight = 660;
constexpr double kFieldTop = -20;
constexpr double kFieldBottom = 500;
constexpr double kFieldWidth = 680;
constexpr double kFieldHeight = 520;

bool SpawnAreaHasBoulder() {
    bool blocked = false;
    for (int i = 1; i <= game.boulderCount; ++i) {
        if (game.boulderSize[i] > 0 && kSpawnAreaLeft < game.boulderX[i] &&
            game.boulderX[i] < kSpawnAreaRight && kSpawnAreaTop < game.boulderY[i] &&
            game.boulderY[i] < kSpawnAreaBottom) {
            blocked = true;
        }
    }
    return blocked;
}

// The ship is placed at the spawn point on every waiting frame and goes into play
// only once the saucer, its bullet and the boulders leave it room, or at once when
// the player forces the next ship.
void WaitToSpawn() {
    game.shipAbsent = false;
    game.shipX = kSpawnX;
    game.shipY = kSpawnY;
    game.shipVX = 0;
    game.shipVY = 0;
    game.shipAngle = kSpawnAngle;
    game.shipSin = 1;
    game.shipCos = 0;
    game.flameFlicker = 1;
    if (game.saucerTimer > 0 || game.bulletLive[kSaucerSlot]) {
        game.shipAbsent = true;
    }
    if (SpawnAreaHasBoulder()) {
        game.shipAbsent = true;
    }
    if (keyboard.IsDown(game.keyNextShip)) {
        game.shipAbsent = false;
    }
    if (!game.shipAbsent) {
        SetColor(0);
        DrawShipIcon(static_cast<int16_t>(game.shipsLeft * kIconSpacing), 0);
        game.shipsLeft = game.shipsLeft - 1;
    }
}

// The position is drawn before the fate of the jump: the random numbers come in
// the order x, y, blow-up.
void CountDownHyperspace() {
    game.hyperTimer = game.hyperTimer - 1;
    if (game.hyperTimer != 0) {
        return;
    }
    game.shipX = Random(kHyperspaceExitWidth) + kHyperspaceMargin;
    game.shipVX = 0;
    game.shipY = Random(kHyperspaceExitHeight) + kHyperspaceMargin;
    game.shipVY = 0;
    game.flameFlicker = 1;
    game.shipAbsent = false;
    if (Random(kReentryOdds) == 0) {
        game.shipExplosion = 1;
        game.soundEffect = kSoundExplosion;
        game.soundTimer = 0;
    }
}

// The thrust follows the heading of the previous frame: a turn made in this frame
// steers it from the next frame on.
void Thrust() {
    if (game.shipExplosion == 0 && keyboard.IsDown(game.keyThrust)) {
        game.shipVX = game.shipVX + game.shipCos * kThrust;
        game.shipVY = game.shipVY - game.shipSin * kThrust;
        if (game.flameLength < kFlameLimit) {
            game.flameLength = game.flameLength + kFlameGrowth;
        }
        if (game.soundEffect == kSoundNone) {  // a sound already running is left alone
            game.soundEffect = kSoundThrust;
            game.soundTimer = 1;
        }
    } else {
        game.flameLength = 0;
    }
}

void Drag() {
    game.shipDrag = (game.shipVX * game.shipVX + game.shipVY * game.shipVY) * kDragFactor;
    game.shipVX = game.shipVX * (kDragBase - game.shipDrag);
    game.shipVY = game.shipVY * (kDragBase - game.shipDrag);
}

void RunExplosion() {
    if (game.shipExplosion <= 0) {
        return;
    }
    // A counter set far beyond 119 wraps at 32767 to -32768 and stops there.
    game.shipExplosion = static_cast<int16_t>(game.shipExplosion + 1);
    if (game.shipExplosion == kExplosionFrames) {
        game.shipExplosion = 0;
        game.shipAbsent = true;
        if (game.shipsLeft == 0) {
            game.shipsLeft = -1;  // the last ship is gone: the game is over
        }
    }
}

// Both turns apply when both keys are held. The counter has just been run, so the
// frame in which an explosion ends already turns.
void Turn() {
    if (keyboard.IsDown(game.keyRotateLeft) && game.shipExplosion == 0) {
        game.shipAngle = game.shipAngle + kTurn;
        if (game.shipAngle > kFullTurn) {
            game.shipAngle = game.shipAngle - kFullTurn;
        }
    }
    if (keyboard.IsDown(game.keyRotateRight) && game.shipExplosion == 0) {
        game.shipAngle = game.shipAngle - kTurn;
        if (game.shipAngle < 0) {
            game.shipAngle = game.shipAngle + kFullTurn;
        }
    }
    // Correctly rounded, so that every build flies the same ship: C libraries differ in
    // the last bit of std::sin and std::cos for some of the headings reached.
    game.shipSin = ExactSin(game.shipAngle);
    game.shipCos = ExactCos(game.shipAngle);
}

void MoveAndWrap() {
    game.shipX = game.shipX + game.shipVX;
    game.shipY = game.shipY + game.shipVY;
    if (game.shipX > kFieldRight) {
        game.shipX = game.shipX - kFieldWidth;
    }
    if (game.shipX < kFieldLeft) {
        game.shipX = game.shipX + kFieldWidth;
    }
    if (game.shipY > kFieldBottom) {
        game.shipY = game.shipY - kFieldHeight;
    }
    if (game.shipY < kFieldTop) {
        game.shipY = game.shipY + kFieldHeight;
    }
}

void Fly() {
    Thrust();
    Drag();
    // Position, heading and explosion counter are still those of the last drawing,
    // so this blacks out exactly what the previous frame drew (after a spawn or a
    // re-entry, an outline that was never drawn).
    SetColor(0);
    DrawShip(game.shipX, game.shipY, game.flameDrawn);
    RunExplosion();
    Turn();
    MoveAndWrap();
    if (!game.shipAbsent) {
        SetColor(15);
        DrawShip(game.shipX, game.shipY, game.flameLength);
    }
    game.flameDrawn = game.flameLength;
}

}  // namespace

void UpdateShip() {
    if (!game.shipAbsent) {
        Fly();
        return;
    }
    // A ship that spawns or re-enters is first drawn in the next frame.
    if (game.hyperTimer == 0) {
        WaitToSpawn();
    } else if (game.hyperTimer > 0) {
        CountDownHyperspace();
    }
}
