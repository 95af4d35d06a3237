// The boulder field: starting a wave of large boulders, drifting and wrapping them
// once per frame, the pause between waves, and splitting a boulder a bullet has hit.
//
// Positions and speeds are in half-pixels, so that a boulder can drift as slowly as
// half a pixel per frame; a boulder's pixel centre is its position div 2.

#include "play/boulders.h"

#include "base/game_defs.h"
#include "base/game_state.h"
#include "graphics/outlines.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "play/debris.h"

namespace {

constexpr int16_t kPiecesPerLarge = 7;  // 1 large, 2 medium, 4 small

// The field is wider than the screen: a boulder leaving on the right vanishes about
// 15 pixels beyond the edge and comes back with its centre at the left edge.
constexpr int16_t kFieldRight = 1310;   // half-pixels; also the wrap distance in x
constexpr int16_t kFieldLeft = -20;     // half-pixels
constexpr int16_t kFieldBottom = 1000;  // half-pixels
constexpr int16_t kFieldTop = -20;      // half-pixels
constexpr int16_t kWrapY = 1040;        // half-pixels

// The pause between waves, in frames, before the next wave may start.
constexpr int16_t kWavePause = 200;

// A new wave keeps its boulders out of this rectangle around the ship's spawn point,
// in half-pixels, bounds strict: 120 < x < 500 and 80 < y < 380 in pixels.
constexpr int16_t kSpawnClearLeft = 240;
constexpr int16_t kSpawnClearRight = 1000;
constexpr int16_t kSpawnClearTop = 160;
constexpr int16_t kSpawnClearBottom = 760;

int16_t PixelOf(int16_t halfPixels) {
    return static_cast<int16_t>(halfPixels / 2);  // toward zero: -3 is pixel -1
}

void DrawSlot(int i) {
    DrawBoulder(game.boulderSize[i], PixelOf(game.boulderX[i]), PixelOf(game.boulderY[i]));
}

// A speed of 1 to limit - 1 half-pixels per frame, never 0.
int16_t RandomSpeed(int limit) {
    int16_t speed = 0;
    while (speed == 0) {
        speed = static_cast<int16_t>(Random(limit));
    }
    return speed;
}

}  // namespace

void StartWave() {
    int16_t n = static_cast<int16_t>(game.level / 2 + 4);
    if (n > 8) {
        n = 8;
    }
    game.boulderCount = n;
    game.bouldersLeft = static_cast<int16_t>(kPiecesPerLarge * n);
    game.saucerTimer = static_cast<int16_t>(-1000 - 200 * n);  // the next saucer's countdown
    for (int i = 1; i <= kBoulderSlots; ++i) {
        // Slots beyond the wave keep their stale position and speed; only the size
        // says they are empty.
        game.boulderSize[i] = 0;
        if (i > n) {
            continue;
        }
        game.boulderSize[i] = 1;
        game.boulderX[i] = 320;
        game.boulderY[i] = 240;
        // Keep clear of the rectangle around the ship's spawn point; the start value
        // lies inside it, so at least one pair is always drawn, x before y.
        while (kSpawnClearLeft < game.boulderX[i] && game.boulderX[i] < kSpawnClearRight &&
               kSpawnClearTop < game.boulderY[i] && game.boulderY[i] < kSpawnClearBottom) {
            game.boulderX[i] = static_cast<int16_t>(Random(1280));
            game.boulderY[i] = static_cast<int16_t>(Random(960));
        }
        // Slots 5 to 8 drift twice as fast in x; the directions alternate by slot.
        game.boulderVX[i] = static_cast<int16_t>((((i - 1) & 4) / 4 + 1) * ((i & 1) * 2 - 1));
        game.boulderVY[i] = static_cast<int16_t>((i & 2) - 1);
    }
}

void UpdateBoulders() {
    if (game.bouldersLeft <= 0) {
        // The pause between waves counts down below zero; no wave starts while a
        // saucer is on screen or waiting to enter.
        game.bouldersLeft = static_cast<int16_t>(game.bouldersLeft - 1);
        if (game.bouldersLeft < -kWavePause && game.saucerTimer < 0) {
            StartWave();
        }
        return;
    }
    const int16_t n = game.boulderCount;
    for (int i = 1; i <= n; ++i) {
        // Empty slots go through the same steps: they keep drifting, unseen.
        SetColor(0);
        DrawSlot(i);
        game.boulderX[i] = static_cast<int16_t>(game.boulderX[i] + game.boulderVX[i]);
        game.boulderY[i] = static_cast<int16_t>(game.boulderY[i] + game.boulderVY[i]);
        if (game.boulderX[i] > kFieldRight) {
            game.boulderX[i] = static_cast<int16_t>(game.boulderX[i] - kFieldRight);
        }
        if (game.boulderX[i] < kFieldLeft) {
            game.boulderX[i] = static_cast<int16_t>(game.boulderX[i] + kFieldRight);
        }
        // The two y tests interact: 1001 to 1019 drops below the top threshold and is
        // put back by the second test, so a boulder moving down wraps only from 1020.
        if (game.boulderY[i] > kFieldBottom) {
            game.boulderY[i] = static_cast<int16_t>(game.boulderY[i] - kWrapY);
        }
        if (game.boulderY[i] < kFieldTop) {
            game.boulderY[i] = static_cast<int16_t>(game.boulderY[i] + kWrapY);
        }
        SetColor(game.colorMode ? (i & 7) + 1 : 15);
        DrawSlot(i);
    }
}

void SplitBoulder(int16_t slot) {
    // The boulder was drawn earlier in this frame; it goes at once, and its pieces
    // first appear in the next frame's update.
    SetColor(0);
    DrawSlot(slot);
    if (game.soundEffect <= kSoundBoulderBroken) {  // restarts itself; louder ones play on
        game.soundEffect = kSoundBoulderBroken;
        game.soundTimer = 30;
    }
    SpawnDebris(PixelOf(game.boulderX[slot]), PixelOf(game.boulderY[slot]));
    game.boulderSize[slot] = static_cast<int16_t>((game.boulderSize[slot] + 1) & 3);
    if (game.boulderSize[slot] != 0) {
        game.boulderCount = static_cast<int16_t>(game.boulderCount + 1);
        const int16_t m = game.boulderCount;
        game.boulderSize[m] = game.boulderSize[slot];
        game.boulderX[m] = game.boulderX[slot];
        game.boulderY[m] = game.boulderY[slot];
        // The old speed plays no part: the kept piece always drifts right and down,
        // the new one exactly the other way. x is drawn before y.
        const int limit = game.boulderSize[slot] == 2 ? 7 : 9;
        game.boulderVX[slot] = RandomSpeed(limit);
        game.boulderVY[slot] = RandomSpeed(limit);
        game.boulderVX[m] = static_cast<int16_t>(-game.boulderVX[slot]);
        game.boulderVY[m] = static_cast<int16_t>(-game.boulderVY[slot]);
    }
    game.bouldersLeft = static_cast<int16_t>(game.bouldersLeft - 1);
    if (game.bouldersLeft == 0) {
        game.level = static_cast<int16_t>(game.level + 1);  // the wave is cleared
    }
}
