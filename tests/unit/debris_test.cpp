// Debris: a burst's start points and directions, the 19 drawn frames of a particle,
// the ring of eight groups and its reuse, and dead slots left alone.

#include "play/debris.h"

#include "tests/unit/test_support.h"

namespace {

// Fixture for the debris tests. SpawnDebris fills eight consecutive slots starting at debrisNext
// and draws nothing. Each UpdateDebris then erases a live particle's old pixel, moves it one
// diagonal step, ages it and redraws it while its age is below 20. The tests read positions and
// ages from the shared game state and pixels from the screen.
class DebrisTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (int i = 0; i < kDebrisParticles; ++i) {
            game.debrisAge[i] = 20;  // as start-up leaves them: all dead
        }
    }
};

// Offsets of the start point from the burst's centre, and the step per frame, of
// the eight particles of a group.
struct ParticleCase {
    int k;
    int startDx, startDy;
    int stepX, stepY;
};

// Bit 0 of k sends the particle right and bit 1 sends it down: k = 6 (binary 110) steps (-1, 1).
// Slots 0 to 3 start beside the centre, slots 4 to 7 above or below it.
const ParticleCase kParticles[] = {
    {0, -4, 0, -1, -1}, {1, 6, 0, 1, -1},  {2, -4, 0, -1, 1}, {3, 6, 0, 1, 1},
    {4, 0, -6, -1, -1}, {5, 0, -4, 1, -1}, {6, 0, 6, -1, 1},  {7, 0, 4, 1, 1},
};

TEST_F(DebrisTest, BurstFillsTheNextGroupAndDrawsNothing) {
    // Group 56 is the last one and covers the wrap: (56 + 8) & 63 = 0. None of the three bursts
    // reaches slots 16 to 23, which the last check relies on.
    for (int g : {0, 8, 56}) {
        game.debrisNext = static_cast<int16_t>(g);
        SpawnDebris(100, 100);
        for (const ParticleCase& p : kParticles) {
            EXPECT_EQ(game.debrisX[g + p.k], 100 + p.startDx) << "slot " << g + p.k;
            EXPECT_EQ(game.debrisY[g + p.k], 100 + p.startDy) << "slot " << g + p.k;
            EXPECT_EQ(game.debrisAge[g + p.k], 0);
        }
        EXPECT_EQ(game.debrisNext, (g + 8) & 63);
    }
    EXPECT_TRUE(ScreenIsBlack());
    EXPECT_EQ(game.debrisAge[16], 20) << "other groups are untouched";
}

TEST_F(DebrisTest, EachParticleIsDrawnNineteenTimesAlongItsDiagonal) {
    game.debrisNext = 56;
    SpawnDebris(100, 100);
    // Frame 20 still moves and erases each particle but draws nothing, so slot 56 ends at (100 - 4
    // - 20, 100 - 20) = (76, 80).
    for (int frame = 1; frame <= 20; ++frame) {
        UpdateDebris();
        for (const ParticleCase& p : kParticles) {
            const int x = 100 + p.startDx + frame * p.stepX;
            const int y = 100 + p.startDy + frame * p.stepY;
            EXPECT_EQ(game.debrisX[56 + p.k], x);
            EXPECT_EQ(game.debrisY[56 + p.k], y);
            EXPECT_EQ(game.debrisAge[56 + p.k], frame);
            EXPECT_EQ(PixelAt(x, y), frame < 20 ? 15 : 0)
                << "slot " << 56 + p.k << " frame " << frame;
        }
        EXPECT_EQ(LitPixels(), frame < 20 ? 8 : 0) << "the previous pixel is erased";
    }
    // Dead at 20: later updates touch neither the slot nor the screen.
    PutPixel(76, 80, 9);
    UpdateDebris();
    EXPECT_EQ(game.debrisX[56], 76);
    EXPECT_EQ(game.debrisAge[56], 20);
    EXPECT_EQ(PixelAt(76, 80), 9);
}

TEST_F(DebrisTest, FirstUpdateBlanksWhateverLiesUnderTheStartPoint) {
    // Slot 0 starts here. Its first update erases this point although the burst never drew it.
    PutPixel(96, 100, 7);
    PutPixel(95, 99, 0);
    SpawnDebris(100, 100);
    UpdateDebris();
    EXPECT_EQ(PixelAt(96, 100), 0);
    EXPECT_EQ(PixelAt(95, 99), 15);
    EXPECT_EQ(machine.colour, 15);
}

TEST_F(DebrisTest, SlotsAgedTwentyOrMoreAreSkipped) {
    game.debrisX[3] = 50;
    game.debrisY[3] = 60;
    game.debrisAge[3] = 25;
    // Colour 9 is neither the erasing 0 nor the drawing 15, so either would show.
    PutPixel(50, 60, 9);
    UpdateDebris();
    EXPECT_EQ(game.debrisX[3], 50);
    EXPECT_EQ(game.debrisY[3], 60);
    EXPECT_EQ(game.debrisAge[3], 25);
    EXPECT_EQ(PixelAt(50, 60), 9);
}

TEST_F(DebrisTest, NinthBurstReusesTheFirstGroupAndStrandsItsPixels) {
    SpawnDebris(100, 100);
    for (int burst = 1; burst < 8; ++burst) {
        SpawnDebris(static_cast<int16_t>(300 + burst * 30), 400);
    }
    EXPECT_EQ(game.debrisNext, 0) << "eight groups make the ring";
    for (int frame = 0; frame < 5; ++frame) {
        UpdateDebris();
    }
    // Slot 0 last drew at (100 - 4 - 5, 100 - 5).
    EXPECT_EQ(PixelAt(91, 95), 15);
    // Overwriting slot 0 loses its old position, so the next update erases (196, 200) instead of
    // (91, 95).
    SpawnDebris(200, 200);
    EXPECT_EQ(game.debrisNext, 8);
    EXPECT_EQ(game.debrisX[0], 196);
    EXPECT_EQ(game.debrisAge[0], 0);
    EXPECT_EQ(game.debrisAge[8], 5) << "the second group flies on";
    UpdateDebris();
    EXPECT_EQ(PixelAt(91, 95), 15) << "the stranded pixel is never erased";
    EXPECT_EQ(PixelAt(195, 199), 15);
}

TEST_F(DebrisTest, ParticlesFlyOffTheScreenWithoutWrapping) {
    SpawnDebris(2, 2);
    for (int frame = 0; frame < 10; ++frame) {
        UpdateDebris();
    }
    // Stored coordinates go negative: 2 - 4 - 10 = -12 across and 2 - 10 = -8 down.
    EXPECT_EQ(game.debrisX[0], -12);
    EXPECT_EQ(game.debrisY[0], -8);
    EXPECT_EQ(game.debrisAge[0], 10);
}

}  // namespace
