// The numbers and helpers the routines of every layer share, beside the game state
// record: the sound effects, the bullet slots and the age that retires a bullet, and
// the rounding of a real to a whole pixel.
#pragma once

#include <cmath>
#include <cstdint>

// Sound effects, the values of soundEffect. A routine requests one by plain
// assignment, and only while the current effect is below a level of its own, so a
// higher number mostly wins: the explosion overrides everything, a siren the thrust,
// shot and boulder sounds. 4, 5, 6 and 9 are never requested.
constexpr int16_t kSoundNone = 0;
constexpr int16_t kSoundThrust = 1;
constexpr int16_t kSoundShot = 2;
constexpr int16_t kSoundBoulderBroken = 3;
constexpr int16_t kSoundLargeSiren = 7;  // the small saucer's is the next number
constexpr int16_t kSoundSmallSiren = 8;
constexpr int16_t kSoundExplosion = 10;
static_assert(kSoundSmallSiren == kSoundLargeSiren + 1, "the siren is 6 + saucerSize");

// Bullet slots 1..kBulletSlots: 1..4 the player's, the last one the saucer's.
constexpr int kBulletSlots = 5;
constexpr int kLastPlayerSlot = 4;
constexpr int kSaucerSlot = 5;
static_assert(kSaucerSlot == kBulletSlots && kLastPlayerSlot == kSaucerSlot - 1,
              "the saucer's slot follows the player's four");

// A bullet ends in the update in which its age exceeds its life. A hit sets the
// retire age instead of ending the bullet at once: it stays drawn for the rest of the
// frame and its next update retires it.
constexpr int16_t kBulletLife = 110;  // frames
constexpr int16_t kBulletRetireAge = 160;
static_assert(kBulletRetireAge > kBulletLife, "a hit bullet goes at its next update");

// Drawing coordinates from reals: the nearest whole pixel, halves to the even one
// (320.5 is 320, 321.5 is 322), taken once from the full sum.
inline int16_t RoundToPixel(double value) {
    return static_cast<int16_t>(std::nearbyint(value));
}
