// Ship collisions: the five outline points against boulders and the saucer, the saucer
// bullet's hit region in the ship's frame, and what a destroyed ship leaves behind.

#include "play/collisions.h"

#include "graphics/ship_model.h"
#include "platform/vga.h"
#include "tests/unit/combat_support.h"

namespace {

// The tests call CheckShipCollision and CheckSaucerShot directly on state set by hand, with no
// movement in between, so the positions placed are the positions tested. Both checks destroy a
// ship in the same way, which ExpectShipDestroyed pins down.
class CollisionsTest : public CombatTest {
protected:
    static void ExpectShipDestroyed(double vxBefore, double vyBefore) {
        EXPECT_EQ(game.shipExplosion, 1);
        EXPECT_DOUBLE_EQ(game.shipVX, vxBefore * 0.2);
        EXPECT_DOUBLE_EQ(game.shipVY, vyBefore * 0.2);
        EXPECT_EQ(game.soundEffect, 10);
        EXPECT_EQ(game.soundTimer, 0);
    }

    // Sets no velocity, since no bullet update runs before the check. Age 30 is a marker: a hit
    // changes it to 160 and a miss leaves it.
    static void PlaceSaucerShot(double x, double y) {
        game.bulletLive[5] = true;
        game.bulletX[5] = x;
        game.bulletY[5] = y;
        game.bulletAge[5] = 30;
    }
};

// The screen pixels of the five collision points for two headings. These tests need the
// boulder hit test: each shape is a single pixel, so a hit names the tested pixel.
TEST_F(CollisionsTest, TheFiveOutlinePointsAreTheOnesTested) {
    UseDotTables();
    const struct {
        double x, y, sin, cos;
        // With sin 1 the nose is up: 18 ahead of (320, 240) is (320, 222), the tail corners are 10
        // back and 10 to each side, and the other two points are 4 ahead and 5 to each side. The
        // second heading turns the same shape to the right, so its nose is at 100 + 18 = 118.
        int points[5][2];
    } headings[] = {
        {320.0, 240.0, 1.0, 0.0, {{330, 250}, {315, 236}, {325, 236}, {310, 250}, {320, 222}}},
        {100.0, 100.0, 0.0, 1.0, {{90, 110}, {104, 95}, {104, 105}, {90, 90}, {118, 100}}},
    };
    // The point itself must hit and its four neighbours must miss, which fixes each point to the
    // pixel.
    const int offsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& heading : headings) {
        for (const auto& point : heading.points) {
            for (const auto& offset : offsets) {
                const int x = point[0] + offset[0];
                const int y = point[1] + offset[1];
                SCOPED_TRACE(testing::Message() << "boulder at " << x << "," << y);
                game.boulderCount = 0;
                AddBoulder(3, x, y);
                // Repeated for each offset, because a hit in the last round left the ship
                // exploding. The heading is set afterwards to replace the default one.
                PlaceShip(heading.x, heading.y);
                game.shipSin = heading.sin;
                game.shipCos = heading.cos;
                CheckShipCollision();
                EXPECT_EQ(game.shipExplosion, offset[0] == 0 && offset[1] == 0 ? 1 : 0);
            }
        }
    }
}

TEST_F(CollisionsTest, BoulderHitDestroysTheShipOnceAndLeavesTheBoulderAlone) {
    UseBoxTables();
    game.bouldersLeft = 7;
    const int16_t slot = AddBoulder(1, 320, 240);  // covers all five points
    game.boulderVX[slot] = 3;
    game.boulderVY[slot] = -2;
    SetScore("0001230");
    PlaceShip(320.0, 240.0);
    game.shipVX = 1.5;
    game.shipVY = -0.5;
    game.soundEffect = 2;
    game.soundTimer = 9;
    CheckShipCollision();
    ExpectShipDestroyed(1.5, -0.5);  // a fifth once, although every point hit
    EXPECT_EQ(game.boulderCount, 1);
    EXPECT_EQ(game.boulderSize[slot], 1);
    // Boulder positions are held at twice the pixel scale, so 320 and 240 read back as 640 and
    // 480.
    EXPECT_EQ(game.boulderX[slot], 640);
    EXPECT_EQ(game.boulderY[slot], 480);
    EXPECT_EQ(game.boulderVX[slot], 3);
    EXPECT_EQ(game.boulderVY[slot], -2);
    EXPECT_EQ(game.bouldersLeft, 7);
    EXPECT_EQ(ScoreText(), "0001230");
    EXPECT_EQ(game.debrisNext, 0);
}

TEST_F(CollisionsTest, TouchingTheSaucerDestroysBothAndScoresNothing) {
    UseBoxTables();
    PlaceSaucer(1, 320, 215);  // around the nose
    PlaceShip(320.0, 240.0);
    CheckShipCollision();
    ExpectShipDestroyed(0.0, 0.0);
    EXPECT_EQ(game.saucerX, 700);
    EXPECT_EQ(ScoreText(), "0000000");
    EXPECT_EQ(game.shipsLeft, 3);
}

TEST_F(CollisionsTest, PointsAfterABoulderHitAreStillTestedAgainstTheSaucer) {
    UseDotTables();
    // The check must not stop at the first point that hits: if it did, the nose would go untested
    // and saucerX would stay at 320.
    AddBoulder(3, 330, 250);   // the first point
    PlaceSaucer(1, 320, 222);  // the last point, the nose
    PlaceShip(320.0, 240.0);
    CheckShipCollision();
    EXPECT_EQ(game.shipExplosion, 1);
    EXPECT_EQ(game.saucerX, 700);
}

TEST_F(CollisionsTest, AbsentOrExplodingShipIsNotTested) {
    UseBoxTables();
    AddBoulder(1, 320, 240);
    for (int which = 0; which < 2; ++which) {
        PlaceShip(320.0, 240.0);
        game.shipVX = 1.0;
        game.shipAbsent = which == 0;
        game.shipExplosion = which == 1 ? 40 : 0;
        CheckShipCollision();
        EXPECT_EQ(game.shipExplosion, which == 1 ? 40 : 0);
        EXPECT_DOUBLE_EQ(game.shipVX, 1.0);
        EXPECT_EQ(game.soundEffect, 0);
    }
}

TEST_F(CollisionsTest, DestroyedShipIsErasedWhereItWasDrawn) {
    UseBoxTables();
    AddBoulder(1, 320, 240);
    PlaceShip(320.0, 240.0);
    game.flameLength = 6.0;
    game.flameFlicker = 1;
    SetColor(15);
    // The flame is part of the drawn ship, so the erase must use the same length and flicker, or
    // some of its pixels would stay lit.
    DrawShip(game.shipX, game.shipY, game.flameLength);
    game.flameFlicker = 1;  // the erase draws the same flame
    CheckShipCollision();
    EXPECT_EQ(game.shipExplosion, 1);
    EXPECT_TRUE(ScreenIsBlack());
}

// The saucer's bullet: the ship at (320, 240) nose up, the bullet u pixels ahead of it
// and v to its side.
TEST_F(CollisionsTest, SaucerShotHitsInsideTheShipsShapeOnly) {
    // The region is an arrowhead with its nose at u 18 and a notch in the tail, which is why -4 on
    // the axis hits and -5 does not. The sides close in towards the nose: a line from (18, 0) to
    // the corner (-10, 10) is 10 * 8 / 28 = 2.86 out at u 10, so 2.8 hits and 3.0 misses.
    const struct {
        double u;
        double v;
        bool hit;
    } cases[] = {
        {0.0, 0.0, true},   {-4.0, 0.0, true},  {-5.0, 0.0, false},  {-6.0, 0.0, false},
        {18.0, 0.0, true},  {18.1, 0.0, false}, {-10.0, 0.0, false}, {-10.0, 9.9, false},
        {-8.0, 8.0, true},  {-8.0, -8.0, true}, {-8.0, 5.9, false},  {10.0, 2.8, true},
        {10.0, -2.8, true}, {10.0, 3.0, false}, {0.0, 20.0, false},  {0.0, -19.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " v " << c.v);
        PlaceShip(320.0, 240.0);
        game.shipVX = 0.5;
        game.shipVY = 1.0;
        game.soundEffect = 0;
        // Screen y grows downwards, so ahead is minus u: u 18 lands on y 222, the nose.
        PlaceSaucerShot(320.0 + c.v, 240.0 - c.u);
        CheckSaucerShot();
        if (c.hit) {
            ExpectShipDestroyed(0.5, 1.0);
            EXPECT_EQ(game.bulletAge[5], 160);
        } else {
            EXPECT_EQ(game.shipExplosion, 0);
            EXPECT_EQ(game.bulletAge[5], 30);
            EXPECT_DOUBLE_EQ(game.shipVX, 0.5);
            EXPECT_EQ(game.soundEffect, 0);
        }
    }
}

TEST_F(CollisionsTest, SaucerShotRegionTurnsWithTheShip) {
    // Nose to the right: ahead is +x.
    const struct {
        // Here u is x - 100 and v is y - 100: (96, 100) is u -4 and hits, (95, 100) is u -5 and
        // misses. If the heading were ignored, (110, 100) would lie 10 to the side and miss.
        double x;
        double y;
        bool hit;
    } cases[] = {{110.0, 100.0, true}, {96.0, 100.0, true},  {95.0, 100.0, false},
                 {94.0, 100.0, false}, {104.0, 103.0, true}, {100.0, 107.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        PlaceShip(100.0, 100.0);
        game.shipSin = 0.0;
        game.shipCos = 1.0;
        PlaceSaucerShot(c.x, c.y);
        CheckSaucerShot();
        EXPECT_EQ(game.shipExplosion, c.hit ? 1 : 0);
    }
}

}  // namespace
