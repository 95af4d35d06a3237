// The saucer: countdown and clear-row test, its shots during a crossing, the drift and
// its limits, departure and re-arming, the aim, boulders in its way, its destruction.

#include "play/saucer.h"

#include <cmath>
#include <vector>

#include "graphics/outlines.h"
#include "platform/vga.h"
#include "tests/unit/combat_support.h"

namespace {

// Sets up the saucer, boulders and ship in the shared game state, calls the saucer's routines
// directly and checks what they leave there and on the screen. saucerTimer carries the state
// through the tests: a negative value counts up towards the next crossing, 0 waits for a clear
// row, and 1 means in flight. Departure re-arms the saucer in the same update, so the timer goes
// from 1 straight to -600 or less. Tests that depend on chance choose a seed with SeedWhere and
// rely on the game drawing its random numbers in a fixed order.
class SaucerTest : public CombatTest {
protected:
    // Seeds the generator so that the next update makes no course change.
    static void SeedWithoutCourseChange() {
        // When no shot is fired, Random(100) is the first number an update in flight draws, and a
        // 4 starts a course change. Avoiding it keeps saucerVY from being replaced.
        SeedWhere([] { return Random(100) != 4; });
    }

    // UpdateSaucer until the saucer departs; returns the x before the move of every
    // update that fired.
    static std::vector<int> FlyCrossing(int* updates) {
        std::vector<int> shots;
        *updates = 0;
        // A departure makes the timer negative and ends the loop. The cap is well above the 681
        // updates of the longest crossing tested, so a saucer that never leaves fails the test
        // instead of hanging it.
        while (game.saucerTimer == 1 && *updates < 2000) {
            // Slot 5 holds the saucer's shot. Clearing it before each update means that a set flag
            // afterwards belongs to this very update.
            game.bulletLive[5] = false;
            const int x = game.saucerX;
            UpdateSaucer();
            ++*updates;
            if (game.bulletLive[5]) {
                shots.push_back(x);
            }
        }
        return shots;
    }
};

TEST_F(SaucerTest, CrossingFromEitherSideFiresFiveShotsFromFixedPoints) {
    // Both directions fire at the same places, 63 and then every 128 pixels up to 575. The counts
    // include the departing update, which starts at x = 660 going right and x = -20 going left:
    // 660 + 20 + 1 = 681 and 600 + 20 + 1 = 621.
    const struct {
        int16_t startX;
        int16_t vx;
        std::vector<int> shots;
        int updates;
    } cases[] = {{-20, 1, {63, 191, 319, 447, 575}, 681}, {600, -1, {575, 447, 319, 191, 63}, 621}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startX);
        PlaceSaucer(1, c.startX, 240);
        game.saucerVX = c.vx;
        int updates = 0;
        EXPECT_EQ(FlyCrossing(&updates), c.shots);
        EXPECT_EQ(updates, c.updates);
        EXPECT_LT(game.saucerTimer, 0);
    }
}

TEST_F(SaucerTest, CountdownRunsUpToZeroBeforeTheSaucerAppears) {
    // Two updates take -3 to -1 and leave x alone. The third reaches 0, finds no boulder in the
    // row and goes on to 1 in the same call.
    game.saucerTimer = -3;
    game.saucerX = 300;
    UpdateSaucer();
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, -1);
    EXPECT_EQ(game.saucerX, 300);
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, 1);
    EXPECT_EQ(game.saucerX, 301);  // moves in the frame it appears
}

// The row test compares half-pixel boulder coordinates with these numbers and with the
// saucer's y in pixels, as the game does.
TEST_F(SaucerTest, ClearRowTestBoundaries) {
    // A boulder blocks when its size is not 0, its x is below 150 or above 500, and its y is less
    // than 80 from the saucer's 100. So 21 and 179, each 79 away, block, while 20 and 180 do not.
    const struct {
        int16_t size;
        int16_t x;
        int16_t y;
        bool blocks;
    } cases[] = {
        {1, 150, 100, false}, {1, 500, 100, false}, {1, 149, 100, true}, {1, 501, 100, true},
        {1, 300, 100, false}, {1, 149, 20, false},  {1, 149, 21, true},  {1, 149, 179, true},
        {1, 149, 180, false}, {0, 149, 100, false}, {3, 0, 100, true},   {2, 1200, 150, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.x << "," << c.y);
        game.boulderCount = 1;
        game.boulderSize[1] = c.size;
        game.boulderX[1] = c.x;
        game.boulderY[1] = c.y;
        game.saucerTimer = -1;
        game.saucerX = 300;
        game.saucerY = 100;
        UpdateSaucer();
        // A blocked saucer stays at 0 and does not move, which makes the next update repeat the
        // row test.
        EXPECT_EQ(game.saucerTimer, c.blocks ? 0 : 1);
        EXPECT_EQ(game.saucerX, c.blocks ? 300 : 301);
    }
}

TEST_F(SaucerTest, EveryBoulderSlotIsExaminedAndTheTestRepeatsEachFrame) {
    AddBoulder(1, 150, 50);  // half-pixel (300, 100): not at either side
    // Pixel (10, 50) is (20, 100) in half-pixels, left of 150 and level with the saucer. It
    // follows a boulder that does not block, so a scan that stopped at the first slot would miss
    // it.
    const int16_t blocker = AddBoulder(2, 10, 50);
    game.saucerTimer = 0;
    game.saucerX = 300;
    game.saucerY = 100;
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, 0);
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, 0);
    game.boulderSize[blocker] = 0;
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, 1);
}

TEST_F(SaucerTest, NoBoulderSlotInUseNeverBlocks) {
    game.boulderSize[1] = 1;  // stale slot before the first wave
    game.boulderX[1] = 0;
    game.boulderY[1] = 100;
    // With x = 0 and the saucer's own y, slot 1 would block if it were examined; the negative
    // count keeps the scan from reaching it.
    game.boulderCount = -100;
    game.saucerTimer = -1;
    game.saucerX = 300;
    game.saucerY = 100;
    UpdateSaucer();
    EXPECT_EQ(game.saucerTimer, 1);
}

TEST_F(SaucerTest, AppearanceRequestsTheSirenUnlessALouderSoundPlays) {
    // Size 1 asks for sound 7 and size 2 for sound 8, but either replaces only a sound numbered
    // below 7. That is why 7 stays 7 even when the size is 2.
    const struct {
        int16_t size;
        int16_t before;
        int16_t after;
    } cases[] = {{1, 0, 7}, {1, 6, 7}, {2, 3, 8}, {2, 7, 7}, {1, 8, 8}, {1, 10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.before);
        game.saucerTimer = -1;
        game.saucerSize = c.size;
        game.saucerX = 300;
        game.saucerY = 200;
        game.soundEffect = c.before;
        UpdateSaucer();
        EXPECT_EQ(game.soundEffect, c.after);
    }
}

TEST_F(SaucerTest, SaucerLeftAtSevenHundredByANewGameDepartsAsItAppears) {
    game.saucerTimer = -1;
    // 700 is already past the right limit of 660, so a single update ends the countdown, starts
    // the siren, departs and re-arms at one of the two sides.
    game.saucerX = 700;
    game.saucerVX = 1;
    game.soundEffect = 3;
    UpdateSaucer();
    EXPECT_LT(game.saucerTimer, -599);
    EXPECT_EQ(game.soundEffect, 0);  // the boulder sound is cut off with the siren
    EXPECT_TRUE(game.saucerX == 600 || game.saucerX == -20);
}

TEST_F(SaucerTest, ErasesItsOldOutlineAndDrawsTheNewOne) {
    PlaceSaucer(1, 300, 200);
    SetColor(15);
    DrawSaucer(1, 300, 200);
    UpdateSaucer();
    // Counted before the outline at x = 301 is blacked out, because an update that erased the old
    // outline and drew nothing would also end with a black screen.
    const int lit = LitPixels();
    SetColor(0);
    DrawSaucer(1, 301, 200);
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_GT(lit, 0);
}

TEST_F(SaucerTest, VerticalLimitsStopTheDrift) {
    // The move still uses the old velocity and the stop comes with it: 460 goes to 461 and then
    // rests, while 459 goes to 460 and drifts on. At the top, 20 goes to 19 and rests, while 21
    // goes to 20 and drifts on.
    const struct {
        int16_t y;
        int16_t vy;
        int16_t vyAfter;
    } cases[] = {{459, 1, 1}, {460, 1, 0}, {21, -1, -1}, {20, -1, 0}, {200, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        PlaceSaucer(1, 300, c.y);
        game.saucerVY = c.vy;
        SeedWithoutCourseChange();
        UpdateSaucer();
        EXPECT_EQ(game.saucerY, c.y + c.vy);
        EXPECT_EQ(game.saucerVY, c.vyAfter);
    }
}

TEST_F(SaucerTest, CourseChangeTurnsBackNearTheTopAndBottom) {
    // The drawn velocity is Random(3) - 1. Above 400 a drawn 1 becomes -1, and below 80 a drawn -1
    // becomes 1; 400 and 80 themselves keep what was drawn.
    const struct {
        int16_t y;
        int drawn;  // Random(3) of the course change
        int16_t vyAfter;
    } cases[] = {{401, 2, -1}, {400, 2, 1}, {79, 0, 1}, {80, 0, -1}, {250, 1, 0}, {250, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        PlaceSaucer(1, 300, c.y);
        // The && draws Random(3) only after Random(100) gave 4, the same order and condition as in
        // the update.
        SeedWhere([&] { return Random(100) == 4 && Random(3) == c.drawn; });
        UpdateSaucer();
        // The new velocity first moves the saucer in the next update, so y is still unchanged
        // here.
        EXPECT_EQ(game.saucerY, c.y);
        EXPECT_EQ(game.saucerVY, c.vyAfter);
    }
}

TEST_F(SaucerTest, DepartureRearmsWithRandomNumbersInTheirOrder) {
    // The saucer may stand on 660 or -20 but not go beyond: 659 moves to 660 and flies on, while a
    // step from 660 to 661 or from -20 to -21 is a departure.
    const struct {
        int16_t x;
        int16_t vx;
        bool departs;
    } cases[] = {{659, 1, false}, {660, 1, true}, {-19, -1, false}, {-20, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        PlaceSaucer(1, c.x, 200);
        game.saucerVX = c.vx;
        game.level = 5;
        game.soundEffect = 8;
        // A 4 would add a Random(3) for the course change and shift every later number. SeedWhere
        // leaves the generator at the seed it returns, so the expected draws can follow at once.
        const uint32_t seed = SeedWhere([] { return Random(100) != 4; });
        // Uses up the course-change draw, which the update makes even when it then departs.
        Random(100);
        // Each of these five draws takes the next number of one sequence, so their order must
        // match the game's: timer, size, y, vertical velocity, side.
        const int16_t timer = static_cast<int16_t>(-600 - Random(500));
        const int16_t size = Random(8) > 3 ? 2 : 1;
        const int16_t y = static_cast<int16_t>(Random(400) + 40);
        const int16_t vy = static_cast<int16_t>(Random(3) - 1);
        const bool fromLeft = Random(2) == 0;
        SeedRandom(seed);
        UpdateSaucer();
        if (!c.departs) {
            EXPECT_EQ(game.saucerTimer, 1);
            EXPECT_EQ(game.saucerX, c.x + c.vx);
            EXPECT_EQ(game.soundEffect, 8);
            continue;
        }
        EXPECT_EQ(game.saucerTimer, timer);
        EXPECT_EQ(game.saucerSize, size);
        EXPECT_EQ(game.saucerY, y);
        EXPECT_EQ(game.saucerVY, vy);
        EXPECT_EQ(game.saucerX, fromLeft ? -20 : 600);
        EXPECT_EQ(game.saucerVX, fromLeft ? 1 : -1);
        EXPECT_EQ(game.soundEffect, 0);
    }
}

TEST_F(SaucerTest, DepartureLeavesTheExplosionSoundRunning) {
    PlaceSaucer(1, 660, 200);
    // Sound 10 is the one DestroySaucer starts. A destroyed saucer departs in the next update, so
    // a departure that silenced 10 as it does the siren would cut the explosion short.
    game.soundEffect = 10;
    game.soundTimer = 12;
    UpdateSaucer();
    EXPECT_LT(game.saucerTimer, 0);
    EXPECT_EQ(game.soundEffect, 10);
    EXPECT_EQ(game.soundTimer, 12);
}

TEST_F(SaucerTest, RearmedCrossingsStayInTheirRangesAndAreLargeAtLevelOne) {
    for (int16_t level : {1, 5}) {
        game.level = level;
        int small = 0;
        for (int crossing = 0; crossing < 300; ++crossing) {
            // Placing a small saucer each time makes the count of 0 at level 1 show that re-arming
            // sets the size afresh instead of keeping the old one.
            PlaceSaucer(2, 660, 200);
            UpdateSaucer();
            // The ends follow from the draws: -600 - Random(500) runs from -600 to -1099, and
            // Random(400) + 40 from 40 to 439.
            ASSERT_GE(game.saucerTimer, -1099);
            ASSERT_LE(game.saucerTimer, -600);
            ASSERT_GE(game.saucerY, 40);
            ASSERT_LE(game.saucerY, 439);
            ASSERT_GE(game.saucerVY, -1);
            ASSERT_LE(game.saucerVY, 1);
            ASSERT_TRUE((game.saucerX == -20 && game.saucerVX == 1) ||
                        (game.saucerX == 600 && game.saucerVX == -1));
            small += game.saucerSize == 2;
        }
        if (level == 1) {
            EXPECT_EQ(small, 0);
        } else {
            EXPECT_GT(small, 100);  // one in two at level 5
            EXPECT_LT(small, 200);
        }
    }
}

TEST_F(SaucerTest, LargeSaucerShootsARandomDirectionFastEnough) {
    for (uint32_t seed : {1u, 77u, 4242u, 99999u}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        double vx = 0.0;
        double vy = 0.0;
        // Draws pairs, vx before vy, until |vx| + |vy| is at least 2.5; the zeros above make sure
        // that one pair is drawn. Each part runs from -2.0 to 1.9 in steps of 0.1.
        while (std::fabs(vx) + std::fabs(vy) < 2.5) {
            vx = Random(40) / 10.0 - 2.0;
            vy = Random(40) / 10.0 - 2.0;
        }
        const int next = Random(1000);
        SeedRandom(seed);
        PlaceSaucer(1, 300, 200);
        game.bulletAge[5] = 77;
        AimSaucerShot();
        EXPECT_EQ(game.bulletVX[5], vx);
        EXPECT_EQ(game.bulletVY[5], vy);
        EXPECT_DOUBLE_EQ(game.bulletX[5], 300.0 + 4.0 * vx);
        EXPECT_DOUBLE_EQ(game.bulletY[5], 200.0 + 4.0 * vy);
        EXPECT_EQ(game.bulletAge[5], 0);
        EXPECT_TRUE(game.bulletLive[5]);
        EXPECT_EQ(Random(1000), next);  // no more numbers drawn than the pairs
    }
}

TEST_F(SaucerTest, LargeSaucerAcceptsASumOfExactlyTwoAndAHalf) {
    // 0 / 10 - 2 and 15 / 10 - 2 are exact in binary, so the sum is exactly 2.5 and shows that the
    // limit itself is accepted.
    SeedWhere([] { return Random(40) == 0 && Random(40) == 15; });  // (-2.0, -0.5)
    PlaceSaucer(1, 300, 200);
    AimSaucerShot();
    EXPECT_EQ(game.bulletVX[5], -2.0);
    EXPECT_EQ(game.bulletVY[5], -0.5);

    // This pair sums to about 2.4, so it is dropped and another is drawn.
    SeedWhere([] { return Random(40) == 39 && Random(40) == 25; });  // (1.9, 0.5)
    AimSaucerShot();
    EXPECT_FALSE(std::fabs(game.bulletVX[5] - 1.9) < 1e-9 && game.bulletVY[5] == 0.5);
    EXPECT_GE(std::fabs(game.bulletVX[5]) + std::fabs(game.bulletVY[5]), 2.5);
}

TEST_F(SaucerTest, SmallSaucerAimsAheadOfTheShip) {
    // The velocity is (ship + 0.9 * t * ship velocity - saucer) / t. The table fits t tried from
    // 150 downwards in tens until |vx| + |vy| reaches 3, ending at 10. In the fourth case t = 50
    // gives 0.9 + 100 / 50 = 2.9, so t = 40 is taken with 0.9 + 2.5 = 3.4. In the second even t =
    // 10 gives just 2.
    const struct {
        double shipX, shipY, shipVX, shipVY;
        double vx, vy;  // the shot's velocity
    } cases[] = {
        {300.0, 500.0, 0.0, 0.0, 0.0, 3.0},            // 300 below at rest: t = 100
        {320.0, 200.0, 0.0, 0.0, 2.0, 0.0},            // 20 away: down to t = 10
        {300.0, 700.0, 0.0, 0.0, 0.0, 500.0 / 150.0},  // fast enough at once: t = 150
        {300.0, 300.0, 1.0, 0.0, 0.9, 2.5},            // led by 0.9 t frames: t = 40
        {200.0, 200.0, 0.0, -2.0, -1.25, -1.8},        // t = 80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shipX << "," << c.shipY);
        PlaceShip(c.shipX, c.shipY);
        game.shipVX = c.shipVX;
        game.shipVY = c.shipVY;
        PlaceSaucer(2, 300, 200);
        game.bulletAge[5] = 50;
        AimSaucerShot();
        EXPECT_NEAR(game.bulletVX[5], c.vx, 1e-9);
        EXPECT_NEAR(game.bulletVY[5], c.vy, 1e-9);
        // The shot starts two frames of travel from the centre, where the large saucer's starts
        // four.
        EXPECT_NEAR(game.bulletX[5], 300.0 + 2.0 * c.vx, 1e-9);
        EXPECT_NEAR(game.bulletY[5], 200.0 + 2.0 * c.vy, 1e-9);
        EXPECT_EQ(game.bulletAge[5], 0);
        EXPECT_TRUE(game.bulletLive[5]);
    }
}

TEST_F(SaucerTest, AimOfAnUnknownSizeDoesNothing) {
    PlaceSaucer(3, 300, 200);
    AimSaucerShot();
    EXPECT_FALSE(game.bulletLive[5]);
}

// Needs the boulder hit test: each boulder is a single pixel.
TEST_F(SaucerTest, SixOutlinePointsAreTestedAgainstBoulders) {
    UseDotTables();
    const struct {
        int16_t size;
        int points[6][2];
    } saucers[] = {
        {1, {{-20, -1}, {20, -1}, {-12, 10}, {12, 10}, {-5, -10}, {5, -10}}},
        {2, {{-10, -1}, {10, -1}, {-6, 5}, {6, 5}, {-2, -5}, {2, -5}}},
    };
    for (const auto& saucer : saucers) {
        for (const auto& point : saucer.points) {
            // With miss = 1 the boulder lies one pixel further right, where it meets none of the
            // six points, so a hit area that is too wide fails.
            for (int miss = 0; miss < 2; ++miss) {
                const int x = 300 + point[0] + miss;
                const int y = 200 + point[1];
                SCOPED_TRACE(testing::Message() << saucer.size << ": " << x << "," << y);
                game.boulderCount = 0;
                const int16_t slot = AddBoulder(3, x, y);
                PlaceSaucer(saucer.size, 300, 200);
                CheckSaucerBoulders();
                // An x of 700 is the mark DestroySaucer leaves. The boulder keeps its size and the
                // score does not change, so the collision costs only the saucer.
                EXPECT_EQ(game.saucerX, miss ? 300 : 700);
                EXPECT_EQ(game.boulderSize[slot], 3);
                EXPECT_EQ(ScoreText(), "0000000");
            }
        }
    }
    game.boulderCount = 0;
    AddBoulder(3, 300, 200);  // the centre is not one of the points
    PlaceSaucer(1, 300, 200);
    CheckSaucerBoulders();
    EXPECT_EQ(game.saucerX, 300);
}

TEST_F(SaucerTest, DestructionRemovesTheSaucerAndShortensOnlyAPause) {
    // The negative values become -50, from -180 as well as from -1, while 0 and a positive count
    // stay as they are.
    const struct {
        int16_t before;
        int16_t after;
    } cases[] = {{-180, -50}, {-1, -50}, {-30, -50}, {0, 0}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        PlaceSaucer(2, 300, 200);
        game.saucerVY = -1;
        game.bouldersLeft = c.before;
        game.soundEffect = 8;
        game.soundTimer = 33;
        DestroySaucer();
        EXPECT_EQ(game.bouldersLeft, c.after);
        // Only x takes the saucer out of play: 700 lies beyond the departure limit of 660, and
        // with the timer still 1 the next UpdateSaucer departs and re-arms it.
        EXPECT_EQ(game.saucerX, 700);
        EXPECT_EQ(game.saucerTimer, 1);
        EXPECT_EQ(game.saucerSize, 2);
        EXPECT_EQ(game.saucerY, 200);
        EXPECT_EQ(game.saucerVX, 1);
        EXPECT_EQ(game.saucerVY, -1);
        EXPECT_EQ(game.soundEffect, 10);
        EXPECT_EQ(game.soundTimer, 0);
    }
}

TEST_F(SaucerTest, DestructionErasesTheSaucerAndThrowsFourBursts) {
    PlaceSaucer(1, 300, 200);
    SetColor(15);
    DrawSaucer(1, 300, 200);
    game.debrisNext = 16;
    DestroySaucer();
    EXPECT_TRUE(ScreenIsBlack());
    // Each burst puts its fifth particle 6 pixels above its centre.
    const int centres[4][2] = {{285, 205}, {297, 196}, {306, 209}, {300, 200}};
    for (int burst = 0; burst < 4; ++burst) {
        SCOPED_TRACE(burst);
        // A burst takes 8 consecutive slots in a ring of 64, so from 16 the four begin at 16, 24,
        // 32 and 40, and 48 is next.
        const int first = (16 + 8 * burst) & 63;
        EXPECT_EQ(game.debrisX[first + 4], centres[burst][0]);
        EXPECT_EQ(game.debrisY[first + 4], centres[burst][1] - 6);
        EXPECT_EQ(game.debrisAge[first], 0);
    }
    EXPECT_EQ(game.debrisNext, 48);
}

TEST_F(SaucerTest, DestroyedSaucerIsRearmedByTheNextUpdate) {
    PlaceSaucer(1, 300, 200);
    DestroySaucer();
    UpdateSaucer();
    EXPECT_LT(game.saucerTimer, 0);
    EXPECT_TRUE(game.saucerX == 600 || game.saucerX == -20);
}

}  // namespace
