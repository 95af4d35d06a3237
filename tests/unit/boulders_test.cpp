// The boulder field: wave sizes by level, start positions clear of the spawn
// rectangle, start speeds by slot, the wrap of the field, drawing at the pixel centre
// in the slot's colour, the pause between waves and its saucer coupling, and splits.

#include "play/boulders.h"

#include <set>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "graphics/outlines.h"
#include "platform/runtime.h"
#include "tests/unit/test_support.h"

namespace {

// Boulder slots count from 1, and their positions are in half-pixels: the field is 1280 by 960
// where the screen is 640 by 480.
class BoulderFieldTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // SplitBoulder sets the age of the particles it throws to 0, so a start at 20 tells fresh
        // debris from what was there before.
        for (int i = 0; i < kDebrisParticles; ++i) {
            game.debrisAge[i] = 20;
        }
    }

    // A wave in play holding exactly the given boulder in `slot`.
    static void Place(int slot, int16_t size, int16_t x, int16_t y, int16_t vx, int16_t vy) {
        game.boulderSize[slot] = size;
        game.boulderX[slot] = x;
        game.boulderY[slot] = y;
        game.boulderVX[slot] = vx;
        game.boulderVY[slot] = vy;
        // The count is only ever raised, so boulders may be placed in any order. A test that wants
        // a lower count must set it after the last Place.
        if (game.boulderCount < slot) {
            game.boulderCount = static_cast<int16_t>(slot);
        }
        // Zero or less means the pause between waves, in which UpdateBoulders moves no boulder. A
        // positive value is kept, so a test can choose its own before the call; one below 1 has to
        // be set afterwards.
        if (game.bouldersLeft < 1) {
            game.bouldersLeft = 10;
        }
    }
};

// ---------------------------------------------------------------- StartWave

struct WaveCase {
    int16_t level;
    int16_t boulders;
    int16_t bouldersLeft;
    int16_t saucerTimer;
};

// The wave has 4 + level / 2 boulders, at most 8. Each takes seven hits to clear (one large, two
// medium, four small), and the saucer's timer starts at -(1000 + 200 * boulders). Level 5 gives 4
// + 2 = 6 boulders, 6 * 7 = 42 hits and -2200. Levels 9, 15 and 300 check that the cap holds.
const WaveCase kWaves[] = {
    {1, 4, 28, -1800}, {2, 5, 35, -2000},  {3, 5, 35, -2000},   {4, 6, 42, -2200},
    {5, 6, 42, -2200}, {6, 7, 49, -2400},  {7, 7, 49, -2400},   {8, 8, 56, -2600},
    {9, 8, 56, -2600}, {15, 8, 56, -2600}, {300, 8, 56, -2600},
};

// BoulderFieldTest already is a test fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BoulderFieldWaveTest : public BoulderFieldTest,
                             public ::testing::WithParamInterface<WaveCase> {};

TEST_P(BoulderFieldWaveTest, SizeCountsAndSaucerCountdownFollowTheLevel) {
    const WaveCase c = GetParam();
    // Fills every slot, so that whatever StartWave leaves alone can be recognised by these values.
    for (int i = 1; i <= kBoulderSlots; ++i) {
        Place(i, 3, 1234, 567, 5, -5);  // the previous wave's leftovers
    }
    game.level = c.level;
    StartWave();
    EXPECT_EQ(game.boulderCount, c.boulders);
    EXPECT_EQ(game.bouldersLeft, c.bouldersLeft);
    EXPECT_EQ(game.saucerTimer, c.saucerTimer);
    EXPECT_EQ(game.level, c.level);
    for (int i = 1; i <= kBoulderSlots; ++i) {
        EXPECT_EQ(game.boulderSize[i], i <= c.boulders ? 1 : 0) << "slot " << i;
        if (i > c.boulders) {
            // Only the size of a slot beyond the wave is cleared.
            EXPECT_EQ(game.boulderX[i], 1234);
            EXPECT_EQ(game.boulderY[i], 567);
            EXPECT_EQ(game.boulderVX[i], 5);
            EXPECT_EQ(game.boulderVY[i], -5);
        }
    }
    EXPECT_TRUE(ScreenIsBlack()) << "a new wave is first drawn by the next update";
}

INSTANTIATE_TEST_SUITE_P(, BoulderFieldWaveTest, ::testing::ValuesIn(kWaves), [](const auto& info) {
    return "Level" + std::to_string(info.param.level);
});

// All four comparisons are strict, so a boulder may start exactly on an edge: x = 240 is clear, x
// = 241 is not when y is between 160 and 760.
bool InSpawnRectangle(int x, int y) {
    return 240 < x && x < 1000 && 160 < y && y < 760;
}

TEST_F(BoulderFieldTest, StartPositionsAreTheFirstPairsClearOfTheSpawnRectangle) {
    constexpr int kWaves = 2000;
    constexpr uint32_t kSeed = 4242;
    // Level 8 gives the full wave of eight, which the index arithmetic below relies on.
    game.level = 8;
    // The same numbers drawn by hand: x then y, until the pair is clear.
    SeedRandom(kSeed);
    std::vector<std::pair<int, int>> expected;
    for (int wave = 0; wave < kWaves; ++wave) {
        for (int i = 1; i <= 8; ++i) {
            // This point lies inside the rectangle, so the loop draws at least one pair.
            int x = 320;
            int y = 240;
            while (InSpawnRectangle(x, y)) {
                x = Random(1280);
                y = Random(960);
            }
            expected.push_back({x, y});
        }
    }
    // The same seed again, so StartWave has to draw the very same numbers in the same order. One
    // extra draw, or y before x, would shift every later position.
    SeedRandom(kSeed);
    int onTheEdge = 0;
    for (int wave = 0; wave < kWaves; ++wave) {
        StartWave();
        for (int i = 1; i <= 8; ++i) {
            const int x = game.boulderX[i];
            const int y = game.boulderY[i];
            // Slots count from 1 and the list from 0: wave 2, slot 3 is entry 2 * 8 + 3 - 1 = 18.
            ASSERT_EQ(x, expected[wave * 8 + i - 1].first) << "wave " << wave << " slot " << i;
            ASSERT_EQ(y, expected[wave * 8 + i - 1].second) << "wave " << wave << " slot " << i;
            ASSERT_FALSE(InSpawnRectangle(x, y));
            ASSERT_TRUE(x >= 0 && x < 1280 && y >= 0 && y < 960);
            // The rectangle's own edges are allowed.
            onTheEdge += ((x == 240 || x == 1000) && 160 < y && y < 760) ||
                         ((y == 160 || y == 760) && 240 < x && x < 1000);
        }
    }
    EXPECT_GT(onTheEdge, 0) << "the run never reached an edge; the test would prove nothing";
}

TEST_F(BoulderFieldTest, StartSpeedsFollowTheSlot) {
    // The directions repeat every four slots: right and up, left and down, right and down, left
    // and up. Slots 5 to 8 move sideways at 2 instead of 1, while the vertical speed stays at 1.
    const int16_t vx[] = {1, -1, 1, -1, 2, -2, 2, -2};
    const int16_t vy[] = {-1, 1, 1, -1, -1, 1, 1, -1};
    game.level = 8;
    StartWave();
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(game.boulderVX[i], vx[i - 1]) << "slot " << i;
        EXPECT_EQ(game.boulderVY[i], vy[i - 1]) << "slot " << i;
    }
}

// ---------------------------------------------------------------- UpdateBoulders

struct WrapCase {
    bool alongY;
    int16_t start;
    int16_t speed;
    int16_t after;
};

// The wrap is tested after the move and shifts by a fixed span, so the overshoot is kept. Along x,
// a centre above 1310 loses 1310 and one below -20 gains it: 1300 + 12 = 1312 becomes 2, and 5 -
// 30 = -25 becomes 1285. Along y the span is 1040 and 1020 already wraps: 1015 + 8 = 1023 becomes
// -17, and -30 - 9 = -39 becomes 1001.
const WrapCase kWraps[] = {
    {false, 1310, 1, 1},   {false, 1309, 1, 1310}, {false, 1300, 12, 2},  {false, -20, -1, 1289},
    {false, -19, -1, -20}, {false, 5, -30, 1285},  {true, 1004, 1, 1005}, {true, 1000, 1, 1001},
    {true, 1018, 1, 1019}, {true, 1019, 1, -20},   {true, 1015, 8, -17},  {true, 999, 1, 1000},
    {true, -20, -1, 1019}, {true, -19, -1, -20},   {true, -30, -9, 1001},
};

class BoulderFieldWrapTest : public BoulderFieldTest,
                             public ::testing::WithParamInterface<WrapCase> {};

TEST_P(BoulderFieldWrapTest, CentreWrapsAtTheFieldEdges) {
    const WrapCase c = GetParam();
    if (c.alongY) {
        Place(1, 2, 600, c.start, 0, c.speed);
    } else {
        Place(1, 2, c.start, 500, c.speed, 0);
    }
    UpdateBoulders();
    EXPECT_EQ(c.alongY ? game.boulderY[1] : game.boulderX[1], c.after);
    // The other axis has speed 0 and must not be touched by the wrap.
    EXPECT_EQ(c.alongY ? game.boulderX[1] : game.boulderY[1], c.alongY ? 600 : 500);
}

INSTANTIATE_TEST_SUITE_P(, BoulderFieldWrapTest, ::testing::ValuesIn(kWraps), [](const auto& info) {
    const WrapCase& c = info.param;
    // Test names may hold no minus sign, so the signed numbers go through Spelt.
    return std::string(c.alongY ? "Y" : "X") + "From" + Spelt(c.start) + "By" + Spelt(c.speed);
});

TEST_F(BoulderFieldTest, DrawsAtThePixelCentreTruncatedTowardZero) {
    // White is what UpdateBoulders uses outside colour mode, so the hand-drawn pictures can match
    // its own to the pixel.
    SetColor(15);
    // Half-pixel (-3, 7) divided by two and cut toward zero is (-1, 3). Rounding down would give x
    // = -2, which is why the test uses a negative x.
    DrawBoulder(3, -1, 3);
    const Screen first = Snapshot();
    ClearDevice();
    DrawBoulder(3, -1, 4);
    const Screen second = Snapshot();
    ClearDevice();

    // Placed one step back, because UpdateBoulders moves a boulder before drawing it.
    Place(1, 3, -4, 6, 1, 1);
    UpdateBoulders();  // now at half-pixel (-3, 7)
    EXPECT_TRUE(Snapshot() == first);
    // Comparing the whole screen also proves the erasing: one pixel left of the first outline
    // would make the pictures differ.
    UpdateBoulders();  // (-2, 8): the old outline is erased, the new one drawn
    EXPECT_TRUE(Snapshot() == second);
}

struct ColourCase {
    int slot;
    bool colorMode;
    uint8_t colour;
};

// In colour mode the colour is slot % 8 + 1, so it runs from 1 to 8 and is never black: slot 7
// gives 8, slot 8 gives 1 and slot 17 gives 2. Otherwise every slot is white, 15.
const ColourCase kColours[] = {
    {1, true, 2}, {2, true, 3},  {6, true, 7},  {7, true, 8},   {8, true, 1},
    {9, true, 2}, {16, true, 1}, {17, true, 2}, {1, false, 15}, {8, false, 15},
};

class BoulderFieldColourTest : public BoulderFieldTest,
                               public ::testing::WithParamInterface<ColourCase> {};

TEST_P(BoulderFieldColourTest, ColourModeColoursBySlot) {
    const ColourCase c = GetParam();
    game.colorMode = c.colorMode;
    Place(c.slot, 3, 400, 300, 0, 0);  // pixel centre (200, 150)
    UpdateBoulders();
    // The small outline reaches 10 pixels above its centre: 150 - 10 = 140.
    EXPECT_EQ(PixelAt(200, 140), c.colour) << "the top point of the outline";
    EXPECT_EQ(machine.colour, c.colour);
}

INSTANTIATE_TEST_SUITE_P(, BoulderFieldColourTest, ::testing::ValuesIn(kColours),
                         [](const auto& info) {
                             return "Slot" + std::to_string(info.param.slot) +
                                    (info.param.colorMode ? "InColour" : "InBlackAndWhite");
                         });

TEST_F(BoulderFieldTest, EmptySlotsDriftUnseenAndSlotsBeyondTheCountStay) {
    Place(1, 0, 100, 100, 3, 4);
    Place(2, 2, 600, 400, 1, 1);
    Place(3, 2, 800, 800, 1, 1);
    // The third Place raised the count to 3; lowering it puts slot 3 out of play with its data
    // intact.
    game.boulderCount = 2;
    UpdateBoulders();
    EXPECT_EQ(game.boulderX[1], 103);
    EXPECT_EQ(game.boulderY[1], 104);
    EXPECT_EQ(game.boulderX[2], 601);
    EXPECT_EQ(game.boulderX[3], 800) << "slot 3 is beyond the count";
    // Slot 3 would be centred on pixel (400, 400), and the medium outline's top lies 20 pixels
    // higher.
    EXPECT_EQ(PixelAt(400, 380), 0) << "slot 3 is not drawn";

    ClearDevice();
    // With a negative count there is no slot to visit, and as bouldersLeft is still positive the
    // pause does not count down either.
    game.boulderCount = -100;  // a new game before its first wave
    UpdateBoulders();
    EXPECT_EQ(game.boulderX[2], 601);
    EXPECT_EQ(game.bouldersLeft, 10);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(BoulderFieldTest, NewGameStartsTheFirstWaveInThe201stFrame) {
    // The state of a new game: no boulders left, so the pause runs from the first frame, and a
    // negative saucerTimer, without which no wave may start.
    game.level = 1;
    game.boulderCount = -100;
    game.bouldersLeft = 0;
    game.saucerTimer = -1000;
    for (int frame = 1; frame <= 200; ++frame) {
        UpdateBoulders();
        ASSERT_EQ(game.bouldersLeft, -frame);
        ASSERT_EQ(game.boulderCount, -100) << "frame " << frame;
    }
    // After 200 frames bouldersLeft is -200, which is not yet enough; the next step passes it and
    // StartWave sets the values of level 1.
    UpdateBoulders();
    EXPECT_EQ(game.boulderCount, 4);
    EXPECT_EQ(game.bouldersLeft, 28);
    EXPECT_EQ(game.saucerTimer, -1800);
    EXPECT_TRUE(ScreenIsBlack());
    UpdateBoulders();
    EXPECT_GT(LitPixels(), 0) << "the wave is first drawn in the frame after";
}

TEST_F(BoulderFieldTest, NoWaveStartsWhileTheSaucerIsAbout) {
    // Zero and above both hold the wave back; only a negative timer lets it start.
    for (int16_t timer : {0, 1}) {
        game.boulderCount = 3;
        game.bouldersLeft = -200;
        game.saucerTimer = timer;
        for (int frame = 1; frame <= 50; ++frame) {
            UpdateBoulders();
        }
        // The pause goes on counting while the wave is held back, from -200 to -250, so the wave
        // comes in the first frame after the saucer has gone and not after another wait.
        EXPECT_EQ(game.bouldersLeft, -250) << "saucerTimer " << timer;
        EXPECT_EQ(game.boulderCount, 3);
        EXPECT_EQ(game.saucerTimer, timer);
        game.saucerTimer = -3;  // the saucer has gone and its countdown runs again
        UpdateBoulders();
        EXPECT_EQ(game.boulderCount, 4);
        EXPECT_EQ(game.bouldersLeft, 28);
    }
}

TEST_F(BoulderFieldTest, PauseSetByADestroyedSaucerEnds151FramesLater) {
    game.level = 3;
    // Starting at -50 skips the first 50 frames of the pause: 150 more reach -200 and the 151st
    // starts the wave, against 201 from zero.
    game.bouldersLeft = -50;
    game.saucerTimer = -1000;
    for (int frame = 1; frame <= 150; ++frame) {
        UpdateBoulders();
    }
    EXPECT_EQ(game.bouldersLeft, -200);
    UpdateBoulders();
    EXPECT_EQ(game.boulderCount, 5);
}

// ---------------------------------------------------------------- SplitBoulder

TEST_F(BoulderFieldTest, SplitsGoLargeMediumSmallAndAppendTheSecondPiece) {
    game.level = 1;
    StartWave();
    const int16_t x = game.boulderX[1];
    const int16_t y = game.boulderY[1];
    // The hit boulder shrinks in its own slot and the second piece goes to the slot after the
    // last. Emptied slots are not used again within a wave, so a large boulder takes four slots in
    // the end, and a wave of eight takes 32.
    SplitBoulder(1);
    EXPECT_EQ(game.boulderCount, 5);
    EXPECT_EQ(game.boulderSize[1], 2);
    EXPECT_EQ(game.boulderSize[5], 2);
    EXPECT_EQ(game.boulderX[5], x);
    EXPECT_EQ(game.boulderY[5], y);
    EXPECT_EQ(game.boulderX[1], x) << "the kept piece stays where it was hit";

    SplitBoulder(5);
    EXPECT_EQ(game.boulderCount, 6);
    EXPECT_EQ(game.boulderSize[5], 3);
    EXPECT_EQ(game.boulderSize[6], 3);

    const int16_t vx = game.boulderVX[6];
    const int16_t vy = game.boulderVY[6];
    SplitBoulder(6);
    EXPECT_EQ(game.boulderCount, 6) << "a small boulder leaves no second piece";
    EXPECT_EQ(game.boulderSize[6], 0);
    EXPECT_EQ(game.boulderVX[6], vx);
    EXPECT_EQ(game.boulderVY[6], vy);
    // Each of the three splits counts one, whatever the size: 28 - 3 = 25.
    EXPECT_EQ(game.bouldersLeft, 25);
    EXPECT_EQ(game.level, 1);
}

struct PieceCase {
    const char* name;
    int16_t size;    // before the split
    int speedLimit;  // the argument of the random draws
};

// Random(n) gives 0 to n - 1 and zero is drawn again, so medium pieces get speeds of 1 to 6 and
// small ones 1 to 8 on each axis.
const PieceCase kPieces[] = {{"Medium", 1, 7}, {"Small", 2, 9}};

class BoulderFieldPieceTest : public BoulderFieldTest,
                              public ::testing::WithParamInterface<PieceCase> {};

TEST_P(BoulderFieldPieceTest, KeptPieceDriftsRightAndDownTheNewOneOpposite) {
    const PieceCase c = GetParam();
    constexpr int kSplits = 400;
    constexpr uint32_t kSeed = 777;
    // x is drawn first, each component drawn again while it comes out 0.
    SeedRandom(kSeed);
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < kSplits; ++k) {
        int vx = 0;
        while (vx == 0) {
            vx = Random(c.speedLimit);
        }
        int vy = 0;
        while (vy == 0) {
            vy = Random(c.speedLimit);
        }
        expected.push_back({vx, vy});
    }
    SeedRandom(kSeed);
    std::set<int> seen;
    for (int k = 0; k < kSplits; ++k) {
        // Set back before every split, since Place never lowers the count: the new piece must land
        // in slot 2 each time. The 50 keeps the wave from being cleared, so the level stays out of
        // it.
        game.boulderCount = 1;
        game.bouldersLeft = 50;
        Place(1, c.size, 700, 500, -7, 9);  // the old speed plays no part
        SplitBoulder(1);
        ASSERT_EQ(game.boulderSize[1], c.size + 1);
        ASSERT_EQ(game.boulderVX[1], expected[k].first) << "split " << k;
        ASSERT_EQ(game.boulderVY[1], expected[k].second) << "split " << k;
        // The second piece takes the negated speed without drawing numbers of its own; further
        // draws would put the next split out of step with the list.
        ASSERT_EQ(game.boulderVX[2], -game.boulderVX[1]);
        ASSERT_EQ(game.boulderVY[2], -game.boulderVY[1]);
        ASSERT_TRUE(game.boulderVX[1] >= 1 && game.boulderVX[1] < c.speedLimit);
        ASSERT_TRUE(game.boulderVY[1] >= 1 && game.boulderVY[1] < c.speedLimit);
        seen.insert(game.boulderVX[1]);
        seen.insert(game.boulderVY[1]);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.speedLimit - 1) << "every speed turns up";
}

INSTANTIATE_TEST_SUITE_P(, BoulderFieldPieceTest, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoulderFieldTest, SplitErasesAtOnceAndThrowsDebrisAtThePixelCentre) {
    // Both coordinates are negative and odd, so cutting toward zero and rounding down give
    // different pixels.
    Place(1, 1, -3, -5, 0, 0);  // pixel centre (-1, -2)
    // Draws the boulder first, so that there is an outline for SplitBoulder to erase.
    UpdateBoulders();
    ASSERT_GT(LitPixels(), 0);
    game.debrisNext = 16;
    SplitBoulder(1);
    EXPECT_TRUE(ScreenIsBlack()) << "the boulder goes and its pieces are not drawn yet";
    // Eight particles are written from debrisNext on, slots 16 to 23. The first starts 4 pixels
    // left of the centre (-1 - 4 = -5) and the last 4 pixels below it (-2 + 4 = 2).
    EXPECT_EQ(game.debrisX[16], -5);
    EXPECT_EQ(game.debrisY[16], -2);
    EXPECT_EQ(game.debrisX[23], -1);
    EXPECT_EQ(game.debrisY[23], 2);
    EXPECT_EQ(game.debrisAge[16], 0);
    EXPECT_EQ(game.debrisNext, 24);
}

struct SoundCase {
    int16_t effectBefore;
    int16_t timerBefore;
    int16_t effectAfter;
    int16_t timerAfter;
};

// A split plays effect 3 for 30 frames over anything up to 3, and a running effect 3 starts anew:
// its timer goes from 12 to 30. From 4 on, both effect and timer are left as they were.
const SoundCase kSounds[] = {
    {0, 0, 3, 30}, {1, 5, 3, 30},  {2, 7, 3, 30},  {3, 12, 3, 30},
    {4, 9, 4, 9},  {7, 40, 7, 40}, {8, 41, 8, 41}, {10, 90, 10, 90},
};

class BoulderFieldSoundTest : public BoulderFieldTest,
                              public ::testing::WithParamInterface<SoundCase> {};

TEST_P(BoulderFieldSoundTest, SplitSoundGivesWayToEffectsFourAndAbove) {
    const SoundCase c = GetParam();
    game.soundEffect = c.effectBefore;
    game.soundTimer = c.timerBefore;
    Place(1, 3, 600, 400, 1, 1);
    SplitBoulder(1);
    EXPECT_EQ(game.soundEffect, c.effectAfter);
    EXPECT_EQ(game.soundTimer, c.timerAfter);
}

INSTANTIATE_TEST_SUITE_P(, BoulderFieldSoundTest, ::testing::ValuesIn(kSounds),
                         [](const auto& info) {
                             return "AfterEffect" + std::to_string(info.param.effectBefore);
                         });

TEST_F(BoulderFieldTest, LastPieceRaisesTheLevelAndThePauseBegins) {
    game.level = 4;
    Place(1, 3, 600, 400, 1, 1);
    Place(2, 3, 300, 200, 2, 2);
    // Set after both calls to Place, which would otherwise have left it at 10; now it matches the
    // two small boulders in play.
    game.bouldersLeft = 2;
    SplitBoulder(1);
    EXPECT_EQ(game.bouldersLeft, 1);
    EXPECT_EQ(game.level, 4);
    SplitBoulder(2);
    EXPECT_EQ(game.bouldersLeft, 0);
    EXPECT_EQ(game.level, 5);
    // A boulder left in a slot (it cannot happen in a wave) would no longer move.
    game.boulderSize[2] = 3;
    for (int frame = 1; frame <= 3; ++frame) {
        UpdateBoulders();
        EXPECT_EQ(game.bouldersLeft, -frame);
    }
    // Slot 2 still has speed 2, so an unchanged x shows that nothing moves in the pause.
    EXPECT_EQ(game.boulderX[2], 300);
    EXPECT_TRUE(ScreenIsBlack());
    // Only the split that reaches exactly 0 counts as clearing the wave.
    SplitBoulder(2);
    EXPECT_EQ(game.bouldersLeft, -4);
    EXPECT_EQ(game.level, 5);
}

}  // namespace
