// Shared fixture of the bullet, collision and saucer tests: a known random sequence,
// hand-made hit tables, boulders and a saucer placed by hand, and a ship in the field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime.h"
#include "tests/unit/test_support.h"

class CombatTest : public GameTest {
protected:
    static constexpr uint8_t kFire = 57;

    void SetUp() override {
        GameTest::SetUp();
        SeedRandom(12345);
        game.keyFire = kFire;
        game.level = 1;
        game.shipsLeft = 3;
        game.boulderCount = 0;
        game.saucerTimer = -1000;  // no saucer unless a test brings one in
        game.saucerX = 700;
        game.saucerSize = 1;
        game.saucerVX = 1;
        for (int i = 0; i < kDebrisParticles; ++i) {
            game.debrisAge[i] = 20;
        }
    }

    // Seeds the generator with the first time of day whose sequence starts as `wanted`
    // says (it draws from Random itself); the generator is left freshly seeded there.
    static uint32_t SeedWhere(const std::function<bool()>& wanted) {
        for (uint32_t timeOfDay = 1; timeOfDay < 10000000; ++timeOfDay) {
            SeedRandom(timeOfDay);
            if (wanted()) {
                SeedRandom(timeOfDay);
                return timeOfDay;
            }
        }
        ADD_FAILURE() << "no time of day gives the wanted random sequence";
        return 0;
    }

    // An intact ship in play, at rest, nose up.
    static void PlaceShip(double x, double y) {
        game.shipX = x;
        game.shipY = y;
        game.shipVX = 0.0;
        game.shipVY = 0.0;
        game.shipAngle = 1.57;
        game.shipSin = 1.0;
        game.shipCos = 0.0;
        game.shipAbsent = false;
        game.shipExplosion = 0;
    }

    // A saucer in play, flying right, level.
    static void PlaceSaucer(int16_t size, int16_t x, int16_t y) {
        game.saucerTimer = 1;
        game.saucerSize = size;
        game.saucerX = x;
        game.saucerY = y;
        game.saucerVX = 1;
        game.saucerVY = 0;
    }

    // Appends a boulder at rest with its centre at the pixel (x, y); returns its slot.
    static int16_t AddBoulder(int16_t size, int x, int y) {
        if (game.boulderCount < 1) {
            game.boulderCount = 0;
        }
        game.boulderCount = game.boulderCount + 1;
        const int16_t slot = game.boulderCount;
        game.boulderSize[slot] = size;
        game.boulderX[slot] = static_cast<int16_t>(2 * x);
        game.boulderY[slot] = static_cast<int16_t>(2 * y);
        game.boulderVX[slot] = 0;
        game.boulderVY[slot] = 0;
        return slot;
    }

    template <typename Table>
    static void FillRows(Table& left, Table& right, int16_t from, int16_t to) {
        for (int row = Table::kFirst; row <= Table::kLast; ++row) {
            left[row] = from;
            right[row] = to;
        }
    }

    // Every shape a solid rectangle as wide as its quick-rejection box lets through.
    static void UseBoxTables() {
        FillRows(game.hitLeft1, game.hitRight1, -30, 30);
        FillRows(game.hitLeft2, game.hitRight2, -20, 20);
        FillRows(game.hitLeft3, game.hitRight3, -10, 10);
        FillRows(game.hitLeftSaucer1, game.hitRightSaucer1, -20, 20);
        FillRows(game.hitLeftSaucer2, game.hitRightSaucer2, -14, 14);
    }

    // Every shape reduced to the one pixel at its centre, so that a hit tells exactly
    // which pixel was tested.
    static void UseDotTables() {
        FillRows(game.hitLeft1, game.hitRight1, 1, 0);
        FillRows(game.hitLeft2, game.hitRight2, 1, 0);
        FillRows(game.hitLeft3, game.hitRight3, 1, 0);
        FillRows(game.hitLeftSaucer1, game.hitRightSaucer1, 1, 0);
        FillRows(game.hitLeftSaucer2, game.hitRightSaucer2, 1, 0);
        game.hitLeft1[35] = game.hitRight1[35] = 0;
        game.hitLeft2[20] = game.hitRight2[20] = 0;
        game.hitLeft3[10] = game.hitRight3[10] = 0;
        game.hitLeftSaucer1[10] = game.hitRightSaucer1[10] = 0;
        game.hitLeftSaucer2[5] = game.hitRightSaucer2[5] = 0;
    }

    static std::string ScoreText() {
        std::string text;
        for (int i = 1; i <= 7; ++i) {
            text += static_cast<char>('0' + game.score[i]);
        }
        return text;
    }

    static void SetScore(const std::string& digits) {
        for (int i = 1; i <= 7; ++i) {
            game.score[i] = static_cast<uint8_t>(digits[i - 1] - '0');
        }
    }
};
