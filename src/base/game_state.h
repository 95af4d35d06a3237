// The one global record of all game variables. Every field is zero at program start;
// the routines of the game read and write the fields directly. The keyboard monitor,
// the other global of the game, belongs to the input layer.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "base/game_defs.h"

// A fixed array indexed First..Last, as the game's tables are (boulder slots from 1,
// debris particles and hit-table rows from 0).
template <typename T, int First, int Last>
struct IndexedArray {
    static constexpr int kFirst = First;
    static constexpr int kLast = Last;
    static constexpr int kSize = Last - First + 1;
    T items[kSize];

    T& operator[](int index) {
        assert(index >= First && index <= Last);
        return items[index - First];
    }
    const T& operator[](int index) const {
        assert(index >= First && index <= Last);
        return items[index - First];
    }
};

// Seven decimal digits, [1] the most significant: 1,234,560 is 1 2 3 4 5 6 0.
using ScoreDigits = IndexedArray<uint8_t, 1, 7>;

constexpr int kBoulderSlots = 100;
constexpr int kDebrisParticles = 64;  // kBulletSlots: see game_defs.h

// Integers are 16-bit and wrap like the original's: C++20 defines the narrowing
// back to int16_t as modulo 2^16, so `x = x + y` wraps exactly.
struct GameState {
    int16_t flameFlicker;   // 0..3, advanced by every draw of the intact ship
    int16_t shipExplosion;  // 0 intact, 1..119 frame of the explosion
    int16_t soundEffect;    // kSoundNone, kSoundThrust, ... (game_defs.h)
    int16_t soundTimer;
    double soundPitch;  // hertz, for the shot and the sirens
    bool soundKeyReleased;
    bool soundOn;
    uint8_t shipsPerGame;
    uint8_t keyRotateLeft;
    uint8_t keyRotateRight;
    uint8_t keyFire;
    uint8_t keyThrust;
    uint8_t keyHyperspace;
    uint8_t keyNextShip;
    uint8_t keyNewGame;
    int16_t saucerX;  // whole pixels; 700 when removed
    int16_t saucerVX;
    int16_t saucerY;
    int16_t saucerVY;
    int16_t saucerTimer;  // < 0 counting down, 0 waiting for a clear row, 1 in play
    int16_t saucerSize;   // 1 large, 2 small
    IndexedArray<int16_t, 0, 70> hitLeft1;
    IndexedArray<int16_t, 0, 70> hitRight1;
    IndexedArray<int16_t, 0, 40> hitLeft2;
    IndexedArray<int16_t, 0, 40> hitRight2;
    IndexedArray<int16_t, 0, 20> hitLeft3;
    IndexedArray<int16_t, 0, 20> hitRight3;
    IndexedArray<int16_t, 0, 20> hitLeftSaucer1;
    IndexedArray<int16_t, 0, 20> hitRightSaucer1;
    IndexedArray<int16_t, 0, 10> hitLeftSaucer2;
    IndexedArray<int16_t, 0, 10> hitRightSaucer2;
    int16_t boulderCount;  // slots 1..boulderCount in use; below 1: none
    int16_t bouldersLeft;  // > 0 pieces to destroy; <= 0 the pause between waves
    bool shipAbsent;
    bool colorMode;
    double shipSin;
    double shipCos;
    ScoreDigits score;
    ScoreDigits highScore;
    int16_t shipsLeft;  // reserve ships; -1 ends the game
    IndexedArray<int16_t, 0, 63> debrisX;
    IndexedArray<int16_t, 0, 63> debrisY;
    IndexedArray<int16_t, 0, 63> debrisAge;  // alive while below 20
    int16_t debrisNext;
    IndexedArray<int16_t, 1, kBoulderSlots> boulderX;     // half-pixels
    IndexedArray<int16_t, 1, kBoulderSlots> boulderY;     // half-pixels
    IndexedArray<int16_t, 1, kBoulderSlots> boulderVX;    // half-pixels per frame
    IndexedArray<int16_t, 1, kBoulderSlots> boulderVY;    // half-pixels per frame
    IndexedArray<int16_t, 1, kBoulderSlots> boulderSize;  // 0 empty, 1..3 large..small
    double shipAngle;  // radians, counter-clockwise from +x; 1.57 nose up
    double shipX;
    double shipY;
    double shipVX;
    double shipVY;
    double shipDrag;
    double flameLength;
    double flameDrawn;
    bool fireHeld;
    int16_t playerBullets;
    IndexedArray<bool, 1, kBulletSlots> bulletLive;
    IndexedArray<double, 1, kBulletSlots> bulletX;
    IndexedArray<double, 1, kBulletSlots> bulletY;
    IndexedArray<double, 1, kBulletSlots> bulletVX;
    IndexedArray<double, 1, kBulletSlots> bulletVY;
    IndexedArray<int16_t, 1, kBulletSlots> bulletAge;
    int16_t level;
    int16_t hudDigit;
    uint8_t lastTick;  // the tick byte as last seen by the frame wait
    bool scoreShown;
    bool highShown;
    bool shipHit;
    int16_t hyperTimer;  // frames left in hyperspace
};

// The index ranges every loop over the tables is written for.
static_assert(decltype(GameState::boulderX)::kFirst == 1 &&
              decltype(GameState::boulderX)::kLast == 100);
static_assert(decltype(GameState::bulletLive)::kFirst == 1 &&
              decltype(GameState::bulletLive)::kLast == 5);
static_assert(decltype(GameState::debrisAge)::kFirst == 0 &&
              decltype(GameState::debrisAge)::kLast == 63);
static_assert(decltype(GameState::hitLeft1)::kLast == 70 &&
              decltype(GameState::hitLeft2)::kLast == 40 &&
              decltype(GameState::hitLeft3)::kLast == 20 &&
              decltype(GameState::hitLeftSaucer1)::kLast == 20 &&
              decltype(GameState::hitRightSaucer2)::kLast == 10);
static_assert(ScoreDigits::kFirst == 1 && ScoreDigits::kLast == 7);

// The counters have the original's widths, and wrap as said above.
static_assert(std::is_same_v<decltype(GameState::saucerX), int16_t> &&
              std::is_same_v<decltype(GameState::bouldersLeft), int16_t> &&
              std::is_same_v<decltype(GameState::shipsPerGame), uint8_t>);
static_assert(static_cast<int16_t>(int16_t{32767} + 1) == -32768 &&
              static_cast<int16_t>(int16_t{-32768} - 1) == 32767 &&
              static_cast<uint8_t>(uint8_t{255} + 1) == 0);

extern GameState game;

// Sets every field to zero, as at program start (tests start from here too).
void ClearGameState();
