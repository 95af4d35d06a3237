// Bullets and scoring: firing and the fire key, the life of a bullet, the wrap, hits
// on boulders and the saucer, the score's carry and the extra ships.

#include "play/bullets.h"

#include <cmath>

#include "tests/unit/combat_support.h"

namespace {

// Each test sets the shared game state by hand, runs UpdateBullets and reads back slots, score and
// pixels. Slots 1 to 4 hold the player's bullets and slot 5 the saucer's. An update fires first,
// then ages and moves the bullets and tests them for hits. A hit sets the age to 160, past the
// limit of 110, so the next update retires the bullet.
class BulletsTest : public CombatTest {
protected:
    // A player's bullet in flight in `slot`, counted in playerBullets.
    static void PlaceBullet(int slot, double x, double y, double vx, double vy, int16_t age) {
        game.bulletLive[slot] = true;
        game.bulletX[slot] = x;
        game.bulletY[slot] = y;
        game.bulletVX[slot] = vx;
        game.bulletVY[slot] = vy;
        game.bulletAge[slot] = age;
        // Slot 5 stays out of the count. Placing into a live slot counts again, so loops that
        // reuse a player's slot set playerBullets to 0 first.
        if (slot < 5) {
            game.playerBullets = game.playerBullets + 1;
        }
    }

    // One update with the fire key pressed, then one with it released.
    static void Tap() {
        // The first update sees the press and fires; the second sees the key up and clears
        // fireHeld. Without the second, the next press would pass for the same one held down.
        Press(kFire);
        UpdateBullets();
        Release(kFire);
        UpdateBullets();
    }

    static bool PlusDrawnAt(int x, int y) {
        return PixelAt(x, y) == 15 && PixelAt(x - 1, y) == 15 && PixelAt(x + 1, y) == 15 &&
               PixelAt(x, y - 1) == 15 && PixelAt(x, y + 1) == 15;
    }

    static int LivePlayerSlots() {
        int live = 0;
        for (int i = 1; i <= 4; ++i) {
            live += game.bulletLive[i];
        }
        return live;
    }
};

TEST_F(BulletsTest, ShotFromTheSpawnPointIsMovedAndDrawnInTheSameUpdate) {
    PlaceShip(320.0, 240.0);
    Press(kFire);
    UpdateBullets();
    ASSERT_TRUE(game.bulletLive[1]);
    EXPECT_DOUBLE_EQ(game.bulletX[1], 320.0);
    EXPECT_DOUBLE_EQ(game.bulletY[1], 221.5);  // started at 224, one step of 2.5 up
    EXPECT_DOUBLE_EQ(game.bulletVX[1], 0.0);
    EXPECT_DOUBLE_EQ(game.bulletVY[1], -2.5);
    EXPECT_EQ(game.bulletAge[1], 1);
    EXPECT_EQ(game.playerBullets, 1);
    EXPECT_TRUE(game.fireHeld);
    // 221.5 rounds to the even 222.
    EXPECT_TRUE(PlusDrawnAt(320, 222));
    EXPECT_EQ(LitPixels(), 5);
    EXPECT_EQ(game.soundEffect, 2);
    EXPECT_EQ(game.soundPitch, 10000.0);
    EXPECT_EQ(game.soundTimer, 15);
}

TEST_F(BulletsTest, ShotTakesTheHeadingAndAddsTheShipsVelocity) {
    PlaceShip(100.0, 200.0);
    // The bullet's own speed of 2.5 splits into 2.5 * 0.8 = 2.0 across and 2.5 * 0.6 = 1.5 up,
    // which is negative y. The start, 16 pixels ahead of the ship, splits the same way into 12.8
    // and 9.6. The ship's velocity adds to the speed but not to the start.
    game.shipSin = 0.6;
    game.shipCos = 0.8;
    game.shipVX = 1.0;
    game.shipVY = -0.5;
    Press(kFire);
    UpdateBullets();
    EXPECT_DOUBLE_EQ(game.bulletVX[1], 1.0 + 2.0);
    EXPECT_DOUBLE_EQ(game.bulletVY[1], -0.5 - 1.5);
    EXPECT_DOUBLE_EQ(game.bulletX[1], 100.0 + 12.8 + 3.0);
    EXPECT_DOUBLE_EQ(game.bulletY[1], 200.0 - 9.6 - 2.0);
}

TEST_F(BulletsTest, ShotSoundGivesWayToLouderEffects) {
    // The shot's effect, 2, replaces effects numbered up to 2 and restarts the timer at 15. From 3
    // on, both the effect and its timer stay, so the cases 2 and 3 pin the boundary.
    const struct {
        int16_t before;
        int16_t after;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {7, 7}, {10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Undoes the previous case. The key is still down from the last round, so without clearing
        // fireHeld it would not fire again, and without freeing the slot the shot would not land
        // in slot 1.
        game.bulletLive[1] = false;
        game.playerBullets = 0;
        game.fireHeld = false;
        game.soundEffect = c.before;
        game.soundTimer = 99;
        PlaceShip(320.0, 240.0);
        Press(kFire);
        UpdateBullets();
        EXPECT_TRUE(game.bulletLive[1]);
        EXPECT_EQ(game.soundEffect, c.after);
        EXPECT_EQ(game.soundTimer, c.before < 3 ? 15 : 99);
    }
}

TEST_F(BulletsTest, HeldKeyFiresOnceAndAReleaseRearmsIt) {
    PlaceShip(320.0, 240.0);
    Press(kFire);
    for (int frame = 0; frame < 5; ++frame) {
        UpdateBullets();
    }
    EXPECT_EQ(game.playerBullets, 1);
    Release(kFire);
    UpdateBullets();
    EXPECT_FALSE(game.fireHeld);
    EXPECT_EQ(game.playerBullets, 1);
    Press(kFire);
    UpdateBullets();
    EXPECT_EQ(game.playerBullets, 2);
    EXPECT_TRUE(game.bulletLive[2]);
}

TEST_F(BulletsTest, NoShotFromAnAbsentOrExplodingShip) {
    for (int which = 0; which < 2; ++which) {
        PlaceShip(320.0, 240.0);
        game.shipAbsent = which == 0;
        game.shipExplosion = which == 1 ? 5 : 0;
        Press(kFire);
        UpdateBullets();
        EXPECT_EQ(game.playerBullets, 0);
        EXPECT_FALSE(game.fireHeld);  // no shot fired, so a later frame may still fire
        Release(kFire);
    }
}

TEST_F(BulletsTest, BulletIsDrawnIn110FramesAndRemovedInThe111th) {
    PlaceShip(320.0, 240.0);
    game.shipSin = 0.0;  // nose to the right, so the flight stays clear of the edges
    game.shipCos = 1.0;
    Press(kFire);
    // The shot starts at 336 and covers 110 * 2.5 = 275 pixels, which ends at 611, short of the
    // wrap at 640. The key is let go after the first update, so no second shot disturbs the count
    // of lit pixels.
    for (int frame = 1; frame <= 110; ++frame) {
        UpdateBullets();
        Release(kFire);
        ASSERT_TRUE(game.bulletLive[1]) << "frame " << frame;
        ASSERT_EQ(game.bulletAge[1], frame);
        const int x = static_cast<int>(std::nearbyint(game.bulletX[1]));
        ASSERT_TRUE(PlusDrawnAt(x, 240)) << "frame " << frame;
        ASSERT_EQ(LitPixels(), 5) << "frame " << frame;  // the previous plus is erased
    }
    UpdateBullets();
    EXPECT_FALSE(game.bulletLive[1]);
    EXPECT_EQ(game.playerBullets, 0);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(BulletsTest, FourBulletsAtMostAndAHeldKeyFiresWhenASlotFrees) {
    PlaceShip(320.0, 240.0);
    for (int shot = 0; shot < 4; ++shot) {
        Tap();
    }
    ASSERT_EQ(game.playerBullets, 4);
    Press(kFire);  // a fresh press, held
    int frames = 0;
    // Four taps are eight updates, so the first bullet has age 8 here and dies 103 updates later,
    // at 111. The bound of 200 stops the loop if it fails to die.
    while (game.bulletLive[1]) {
        UpdateBullets();
        ++frames;
        ASSERT_LE(game.playerBullets, 4);
        ASSERT_EQ(game.playerBullets, LivePlayerSlots());
        // A press that finds four bullets in flight must not set fireHeld, or the held key would
        // be spent and no shot would follow when the slot frees.
        ASSERT_FALSE(game.fireHeld);
        ASSERT_LT(frames, 200);
    }
    // The first bullet died in this update; its slot is not taken in the same frame.
    EXPECT_EQ(game.playerBullets, 3);
    EXPECT_EQ(game.bulletAge[1], 111);
    UpdateBullets();
    EXPECT_TRUE(game.bulletLive[1]);
    EXPECT_EQ(game.bulletAge[1], 1);
    // The second bullet was fired two updates after the first, so it is at age 110 here and still
    // counts.
    EXPECT_EQ(game.playerBullets, 4);
    EXPECT_TRUE(game.fireHeld);
    EXPECT_FALSE(game.bulletLive[5]);
}

TEST_F(BulletsTest, FiringComesBeforeTheAgeing) {
    PlaceShip(320.0, 240.0);
    // Bullet 1 dies in this update, yet the shot goes to slot 4, because slot 1 is still live when
    // a free slot is sought. Ageing first would have put the shot in slot 1. The count goes 3, 4,
    // 3.
    PlaceBullet(1, 100.0, 100.0, 0.0, 0.0, 110);
    PlaceBullet(2, 150.0, 100.0, 0.0, 0.0, 10);
    PlaceBullet(3, 200.0, 100.0, 0.0, 0.0, 10);
    Press(kFire);
    UpdateBullets();
    EXPECT_FALSE(game.bulletLive[1]);
    EXPECT_TRUE(game.bulletLive[4]);
    EXPECT_EQ(game.bulletAge[4], 1);
    EXPECT_EQ(game.playerBullets, 3);
}

TEST_F(BulletsTest, BulletLeavingTheFieldReappearsOnTheOppositeEdge) {
    // Positions 0 and 640 themselves stay; a position beyond them wraps. The wrap sets the
    // opposite edge and drops the overshoot, so 639.7 + 0.5 = 640.2 becomes 0 and not 0.2. The y
    // cases do the same with 480.
    const struct {
        double start;
        double step;
        double after;
    } xCases[] = {{0.2, -0.5, 640.0}, {639.5, 0.5, 640.0}, {639.7, 0.5, 0.0}, {0.5, -0.5, 0.0}},
      yCases[] = {{0.2, -0.5, 480.0}, {479.5, 0.5, 480.0}, {479.7, 0.5, 0.0}, {0.5, -0.5, 0.0}};
    for (const auto& c : xCases) {
        SCOPED_TRACE(c.start);
        game.playerBullets = 0;
        PlaceBullet(1, c.start, 100.0, c.step, 0.0, 1);
        UpdateBullets();
        EXPECT_DOUBLE_EQ(game.bulletX[1], c.after);
        EXPECT_DOUBLE_EQ(game.bulletY[1], 100.0);
    }
    for (const auto& c : yCases) {
        SCOPED_TRACE(c.start);
        game.playerBullets = 0;
        PlaceBullet(1, 100.0, c.start, 0.0, c.step, 1);
        UpdateBullets();
        EXPECT_DOUBLE_EQ(game.bulletX[1], 100.0);
        EXPECT_DOUBLE_EQ(game.bulletY[1], c.after);
    }
}

TEST_F(BulletsTest, SaucerShotIsCheckedOnlyAgainstAnIntactShipInPlay) {
    // The shot sits on the ship's centre in all three cases, so the ship's state alone decides. An
    // explosion already at 7 must not be restarted at 1.
    const struct {
        bool absent;
        int16_t explosion;
        bool destroyed;
    } cases[] = {{false, 0, true}, {true, 0, false}, {false, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destroyed);
        PlaceShip(320.0, 240.0);
        game.shipAbsent = c.absent;
        game.shipExplosion = c.explosion;
        PlaceBullet(5, 320.0, 240.0, 0.0, 0.0, 3);
        UpdateBullets();
        EXPECT_EQ(game.shipExplosion, c.destroyed ? 1 : c.explosion);
        EXPECT_EQ(game.bulletAge[5], c.destroyed ? 160 : 4);
        EXPECT_EQ(game.playerBullets, 0);
    }
}

// Score carries, fed as the bullet update feeds them.
struct CarryCase {
    const char* before;
    // Position in the seven-digit score, counted from 1 at the left: 6 is the tens, 5 the
    // hundreds. The points are in units of that digit, so digit 6 with 2 points adds 20.
    int digit;
    int points;
    const char* after;
    // One ship for a carry into the ten thousands and one more for each further carry to the left,
    // even out of the top digit: 0099990 plus 20 gives 2, and 9999990 plus 20 wraps to 0000010 and
    // gives 4.
    int extraShips;
};

class ScoreCarry : public CombatTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(ScoreCarry, CarriesAndAwardsAShipPerCarryIntoTheTenThousands) {
    const CarryCase& c = GetParam();
    SetScore(c.before);
    game.shipsLeft = 2;
    AddPoints(c.digit, c.points);
    EXPECT_EQ(ScoreText(), c.after);
    EXPECT_EQ(game.shipsLeft, 2 + c.extraShips);
}

INSTANTIATE_TEST_SUITE_P(
    , ScoreCarry,
    ::testing::Values(
        CarryCase{"0000000", 6, 2, "0000020", 0}, CarryCase{"0000090", 6, 9, "0000180", 0},
        CarryCase{"0000950", 5, 1, "0001050", 0}, CarryCase{"0009990", 6, 2, "0010010", 1},
        CarryCase{"0019980", 6, 5, "0020030", 1}, CarryCase{"0099990", 6, 2, "0100010", 2},
        CarryCase{"0999990", 6, 2, "1000010", 3}, CarryCase{"9999990", 6, 2, "0000010", 4},
        CarryCase{"0009950", 5, 2, "0010150", 1}, CarryCase{"0009850", 5, 1, "0009950", 0}),
    [](const auto& info) {
        return std::string("From") + info.param.before + "To" + info.param.after;
    });

// Hits: these need the hit tests, the split and the saucer's destruction.
TEST_F(BulletsTest, BoulderHitScoresBySizeAndSplitsTheBoulder) {
    UseBoxTables();
    const struct {
        int16_t size;
        const char* score;
    } cases[] = {{1, "0000020"}, {2, "0000050"}, {3, "0000090"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        game.boulderCount = 0;
        game.bouldersLeft = 7;
        SetScore("0000000");
        game.playerBullets = 0;
        const int16_t slot = AddBoulder(c.size, 400, 240);
        PlaceBullet(1, 395.0, 240.0, 0.0, 0.0, 5);
        UpdateBullets();
        EXPECT_EQ(ScoreText(), c.score);
        // A hit moves the size one step on, 1 to 2 and 2 to 3. The mask turns 3 + 1 = 4 into 0, so
        // the last size does not become another boulder.
        EXPECT_EQ(game.boulderSize[slot], (c.size + 1) & 3);
        EXPECT_EQ(game.bouldersLeft, 6);
        // Still live and drawn for the rest of the frame; retired by the next update.
        EXPECT_TRUE(game.bulletLive[1]);
        EXPECT_EQ(game.bulletAge[1], 160);
        EXPECT_TRUE(PlusDrawnAt(395, 240));
        UpdateBullets();
        EXPECT_FALSE(game.bulletLive[1]);
        EXPECT_EQ(game.playerBullets, 0);
        EXPECT_EQ(PixelAt(395, 240), 0);
    }
}

TEST_F(BulletsTest, SaucerBulletSplitsABoulderAndScoresNothing) {
    UseBoxTables();
    game.bouldersLeft = 7;
    const int16_t slot = AddBoulder(1, 400, 240);
    PlaceBullet(5, 395.0, 240.0, 0.0, 0.0, 5);
    UpdateBullets();
    EXPECT_EQ(game.boulderSize[slot], 2);
    EXPECT_EQ(ScoreText(), "0000000");
    EXPECT_EQ(game.bulletAge[5], 160);
    EXPECT_EQ(game.playerBullets, 0);
}

TEST_F(BulletsTest, SaucerHitScoresItsSizeInHundreds) {
    UseBoxTables();
    const struct {
        int16_t size;
        const char* before;
        const char* after;
        int extraShips;
    } cases[] = {{1, "0000000", "0000100", 0}, {2, "0009950", "0010150", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SetScore(c.before);
        game.shipsLeft = 3;
        game.playerBullets = 0;
        PlaceSaucer(c.size, 300, 200);
        PlaceBullet(2, 302.0, 201.0, 0.0, 0.0, 5);
        UpdateBullets();
        EXPECT_EQ(ScoreText(), c.after);
        EXPECT_EQ(game.shipsLeft, 3 + c.extraShips);
        // 700 lies outside the 640 wide field and is how these tests recognise a destroyed saucer;
        // its size is left as it was.
        EXPECT_EQ(game.saucerX, 700);
        EXPECT_EQ(game.saucerSize, c.size);
        EXPECT_EQ(game.bulletAge[2], 160);
        EXPECT_EQ(game.soundEffect, 10);
    }
}

TEST_F(BulletsTest, OneBulletScoresABoulderAndTheSaucerInTheSameUpdate) {
    UseBoxTables();
    game.bouldersLeft = 7;
    AddBoulder(1, 300, 200);
    PlaceSaucer(1, 300, 200);
    // The boulder and the saucer share this position. A boulder hit must not end the bullet's
    // tests, so 20 and 100 points both count.
    PlaceBullet(1, 300.0, 200.0, 0.0, 0.0, 5);
    UpdateBullets();
    EXPECT_EQ(ScoreText(), "0000120");
    EXPECT_EQ(game.boulderSize[1], 2);
    EXPECT_EQ(game.saucerX, 700);
    EXPECT_EQ(game.bulletAge[1], 160);
}

TEST_F(BulletsTest, SaucersOwnBulletNeverHitsIt) {
    UseBoxTables();
    PlaceSaucer(1, 300, 200);
    PlaceBullet(5, 300.0, 200.0, 0.0, 0.0, 5);
    UpdateBullets();
    EXPECT_EQ(game.saucerX, 300);
    EXPECT_EQ(ScoreText(), "0000000");
}

TEST_F(BulletsTest, BulletDyingOfAgeIsTestedAtItsErasedPosition) {
    UseBoxTables();
    // At age 110 the bullet dies in this update: it is erased but not moved, and the hit test
    // still runs at x 300, inside the saucer, and scores. At age 50 it first moves on to 330 and
    // misses.
    const struct {
        int16_t age;
        bool hit;
    } cases[] = {{110, true}, {50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        SetScore("0000000");
        game.playerBullets = 0;
        PlaceSaucer(1, 300, 200);
        // Inside the saucer now, well outside it after the move.
        PlaceBullet(1, 300.0, 200.0, 30.0, 0.0, c.age);
        UpdateBullets();
        EXPECT_EQ(game.bulletLive[1], !c.hit);
        EXPECT_EQ(game.saucerX, c.hit ? 700 : 300);
        EXPECT_EQ(ScoreText(), c.hit ? "0000100" : "0000000");
        EXPECT_EQ(game.playerBullets, c.hit ? 0 : 1);
    }
}

}  // namespace
