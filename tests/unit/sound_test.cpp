// Sound effects: the S toggle, the tone of every effect frame by frame (random
// draws in their order), the end of each effect, and effects replacing one another.

#include "play/sound.h"

#include <cmath>
#include <vector>

#include "platform/runtime.h"
#include "tests/unit/test_support.h"

namespace {

constexpr uint32_t kSeed = 4711;

class SoundTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ResetHeadless(nullptr, kSeed);
        Randomize();
    }

    // Sound switched on with S already released, as after a press in an earlier
    // frame.
    static void SoundOnAndReleased() {
        game.soundOn = true;
        game.soundKeyReleased = true;
    }

    // The tone sounding after each of n calls.
    static std::vector<int> Run(int n) {
        std::vector<int> heard;
        for (int i = 0; i < n; ++i) {
            UpdateSound();
            heard.push_back(machine.speakerHz);
        }
        return heard;
    }

    static void RequestShot() {
        game.soundEffect = 2;
        game.soundTimer = 15;
        game.soundPitch = 10000.0;
    }
};

// ---------------------------------------------------------------- the S key

TEST_F(SoundTest, SoundIsOffAtStartAndNothingAdvances) {
    RequestShot();
    EXPECT_EQ(Run(20), std::vector<int>(20, 0));
    EXPECT_TRUE(HeadlessTones().empty());
    EXPECT_EQ(game.soundEffect, 2);
    EXPECT_EQ(game.soundTimer, 15);
    EXPECT_EQ(game.soundPitch, 10000.0);
    EXPECT_TRUE(game.soundKeyReleased);
}

TEST_F(SoundTest, SHeldSinceTheFirstFrameDoesNotToggle) {
    // At program start the key counts as not released.
    Press(kKeyS);
    Run(5);
    EXPECT_FALSE(game.soundOn);
    Release(kKeyS);
    Run(1);
    Press(kKeyS);
    Run(1);
    EXPECT_TRUE(game.soundOn);
}

TEST_F(SoundTest, EachPressTogglesOnceAndHoldingKeepsTheSpeakerSilent) {
    game.soundKeyReleased = true;
    RequestShot();  // requested while sound was off: must not be played later
    Press(kKeyS);
    for (int frame = 0; frame < 6; ++frame) {
        RequestShot();  // the bullets ask again on every frame
        UpdateSound();
        EXPECT_TRUE(game.soundOn);
        EXPECT_EQ(game.soundEffect, 0);
        EXPECT_FALSE(game.soundKeyReleased);
        EXPECT_EQ(machine.speakerHz, 0);
    }
    Release(kKeyS);
    UpdateSound();
    EXPECT_TRUE(game.soundKeyReleased);
    RequestShot();
    UpdateSound();
    EXPECT_EQ(machine.speakerHz, 10000);

    Press(kKeyS);
    UpdateSound();
    EXPECT_FALSE(game.soundOn);
    EXPECT_EQ(game.soundEffect, 0);
    EXPECT_EQ(machine.speakerHz, 0) << "switching sound off silences the speaker";
    EXPECT_EQ(game.soundTimer, 14);
}

// ---------------------------------------------------------------- effects

TEST_F(SoundTest, ShotSweepsFifteenTonesThenEnds) {
    SoundOnAndReleased();
    RequestShot();
    const std::vector<int> expected = {10000, 7000, 4900, 3430, 2401, 1681, 1176, 824,
                                       576,   404,  282,  198,  138,  97,   68,   0};
    EXPECT_EQ(Run(16), expected);
    EXPECT_EQ(game.soundEffect, 0);
    EXPECT_EQ(game.soundTimer, 0);
    EXPECT_NEAR(game.soundPitch, 47.4756, 1e-4);
    // Every frame made exactly one request, the last one silence.
    ASSERT_EQ(HeadlessTones().size(), 16u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(HeadlessTones()[i].hz, expected[i]);
    }
}

TEST_F(SoundTest, ShotRestartsAtTheTopWhenFiredAgain) {
    SoundOnAndReleased();
    RequestShot();
    Run(5);
    RequestShot();
    EXPECT_EQ(Run(2), (std::vector<int>{10000, 7000}));
}

TEST_F(SoundTest, PitchesRoundHalvesToEven) {
    SoundOnAndReleased();
    const double pitches[] = {2500.5, 2501.5, 2501.4999, 99.5};
    const int heard[] = {2500, 2502, 2501, 100};
    for (int i = 0; i < 4; ++i) {
        game.soundEffect = 2;
        game.soundTimer = 3;
        game.soundPitch = pitches[i];
        UpdateSound();
        EXPECT_EQ(machine.speakerHz, heard[i]) << pitches[i];
    }
}

// ---------------------------------------------------------------- random tones

// The tones of the random effects are worked out apart from the game's code, from the
// rules of each effect and the generator's steps: from the seed 4711, each draw makes
// seed = seed x 134775813 + 1 (mod 2^32) and gives Random(n) = (seed x n) / 2^32. A
// tone of 18 Hz or less is lost, and the speaker goes on with what it sounded.

TEST_F(SoundTest, ThrustHeldSoundsOnAlternateFrames) {
    // Each sounding frame draws Random(5), then Random(50) + 60 Hz unless that was 0.
    const std::vector<int> rumble = {89, 88, 103, 0, 65, 83, 0, 106, 105, 90, 0, 102};
    SoundOnAndReleased();
    int silentTones = 0;
    for (int frame = 0; frame < 24; ++frame) {
        if (game.soundEffect == 0) {  // the ship's request while the key is held
            game.soundEffect = 1;
            game.soundTimer = 1;
        }
        UpdateSound();
        if (frame % 2 == 0) {
            EXPECT_EQ(machine.speakerHz, rumble[frame / 2]) << frame;
            EXPECT_EQ(game.soundEffect, 1);
            EXPECT_EQ(game.soundTimer, 0);
            silentTones += rumble[frame / 2] == 0;
        } else {
            EXPECT_EQ(machine.speakerHz, 0) << frame;
            EXPECT_EQ(game.soundEffect, 0);
        }
        if (frame % 2 == 0 && rumble[frame / 2] != 0) {
            EXPECT_GE(machine.speakerHz, 60);
            EXPECT_LE(machine.speakerHz, 109);
        }
    }
    EXPECT_LT(silentTones, 12);
}

TEST_F(SoundTest, BoulderNoiseNarrowsForThirtyFramesThenEnds) {
    // Random(timer + 70) Hz, the timer counting down from 29 to 0; then silence.
    const std::vector<int> expected = {82, 58, 79, 55, 66, 81, 81, 51, 51, 39, 42,
                                       42, 76, 80, 35, 75, 66, 49, 49, 49, 66, 29,
                                       68, 64, 21, 36, 36, 36, 40, 26, 0};
    SoundOnAndReleased();
    game.soundEffect = 3;
    game.soundTimer = 30;
    EXPECT_EQ(Run(31), expected);
    EXPECT_EQ(game.soundEffect, 0);
    EXPECT_EQ(game.soundTimer, 0);
}

TEST_F(SoundTest, ExplosionRumblesForAHundredFramesThenEnds) {
    // In frame t of 100: Random(10), silence if it is 0, else Random(200 - t) Hz; then
    // silence.
    // clang-format off
    const std::vector<int> expected = {
        119, 113, 169, 109,  84,  33, 180, 173, 115,  41,  // frames 1 to 10
         70, 159,  92,   0,   0,  68,  60,  51,  31,  21,  // frames 11 to 20
        164,  71,  39,  20,  30,  40,  33,   0, 161,  20,  // frames 21 to 30
         46, 145, 142, 162, 117,  83,   0, 102, 146,  61,  // frames 31 to 40
         85, 133,   0, 121,  77,   0,  89,  89,  48,  68,  // frames 41 to 50
         32,  32,  56,  56,  43,  96, 132,  78,  62,  62,  // frames 51 to 60
         65,   0,  77,  77,  66,  66, 102,  65,  65,  65,  // frames 61 to 70
         30,  30,  92, 106,   0, 116,  50,  89,  64,   0,  // frames 71 to 80
        101, 117, 117,   0,   0,  41,  41,  61,  61,  94,  // frames 81 to 90
         97,  83,  78,  78,  98,   0,  43,  60,   0,  69,  // frames 91 to 100
          0};  // the 101st
    // clang-format on
    SoundOnAndReleased();
    game.soundEffect = 10;
    game.soundTimer = 0;
    EXPECT_EQ(Run(101), expected);
    EXPECT_EQ(game.soundEffect, 0);
    EXPECT_EQ(game.soundTimer, 100);
    EXPECT_EQ(Run(3), std::vector<int>(3, 0));
}

TEST_F(SoundTest, LargeSirenCyclesEveryEighteenFrames) {
    SoundOnAndReleased();
    game.soundEffect = 7;
    game.soundPitch = 3400.0;  // the next step passes 3500 and falls back to 1500
    const std::vector<int> heard = Run(37);
    EXPECT_EQ(heard[0], 1500);
    EXPECT_EQ(heard[1], 1575);
    EXPECT_EQ(heard[2], 1654);
    EXPECT_EQ(heard[16], 3274);
    EXPECT_EQ(heard[17], 3438);
    for (int i = 18; i < 37; ++i) {
        EXPECT_EQ(heard[i], heard[i - 18]) << i;
    }
    EXPECT_EQ(game.soundEffect, 7);
}

TEST_F(SoundTest, SmallSirenCyclesEveryEightFrames) {
    SoundOnAndReleased();
    game.soundEffect = 8;
    game.soundPitch = 4900.0;
    const std::vector<int> heard = Run(17);
    const std::vector<int> cycle = {2500, 2750, 3025, 3328, 3660, 4026, 4429, 4872};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(heard[i], cycle[i % 8]) << i;
    }
}

TEST_F(SoundTest, SirenAfterAShotClimbsFromTheShotsLastPitch) {
    SoundOnAndReleased();
    RequestShot();
    Run(16);
    game.soundEffect = 7;  // a large saucer arrives: the siren overrides the silence
    const std::vector<int> heard = Run(89);
    EXPECT_EQ(heard[0], 50);  // 47.48 x 1.05
    for (int i = 1; i < 88; ++i) {
        EXPECT_GT(heard[i], heard[i - 1] - 1) << i;
    }
    EXPECT_GT(heard[87], 3300);
    EXPECT_EQ(heard[88], 1500);
}

TEST_F(SoundTest, SirenTakingOverAShotRisesFromWhereTheSweepWas) {
    SoundOnAndReleased();
    RequestShot();
    Run(4);  // 10000, 7000, 4900, 3430: the pitch is now 2401
    game.soundEffect = 7;
    const std::vector<int> heard = Run(20);
    EXPECT_EQ(heard[0], 2521);  // 2401 x 1.05
    EXPECT_EQ(heard[6], 3378);
    EXPECT_EQ(heard[7], 1500);  // 3378 x 1.05 passes 3500
    EXPECT_EQ(game.soundEffect, 7);
    EXPECT_EQ(game.soundTimer, 11) << "the shot's counter is left where it stopped";
}

TEST_F(SoundTest, SirenFromPitchZeroStaysSilent) {
    SoundOnAndReleased();
    game.soundEffect = 8;
    game.soundPitch = 0.0;
    EXPECT_EQ(Run(60), std::vector<int>(60, 0));
    EXPECT_TRUE(HeadlessTones().empty()) << "0 Hz requests never reach the speaker";
    EXPECT_EQ(game.soundPitch, 0.0);
}

TEST_F(SoundTest, ExplosionCutsAShotAndASirenForGood) {
    SoundOnAndReleased();
    RequestShot();
    Run(4);
    game.soundEffect = 10;  // the ship is hit mid-sweep
    game.soundTimer = 0;
    Run(101);
    EXPECT_EQ(game.soundEffect, 0);
    EXPECT_EQ(Run(5), std::vector<int>(5, 0));
    EXPECT_NEAR(game.soundPitch, 10000.0 * 0.7 * 0.7 * 0.7 * 0.7, 1e-6);

    game.soundEffect = 7;
    game.soundPitch = 2000.0;
    Run(10);
    game.soundEffect = 10;
    game.soundTimer = 0;
    Run(101);
    EXPECT_EQ(Run(3), std::vector<int>(3, 0)) << "the siren does not come back";
    EXPECT_EQ(game.soundEffect, 0);
}

TEST_F(SoundTest, UnknownEffectsLeaveTheSpeakerAlone) {
    SoundOnAndReleased();
    RequestShot();
    Run(1);
    const size_t requests = HeadlessTones().size();
    for (int16_t effect : {4, 5, 6, 9, 11, -1}) {
        game.soundEffect = effect;
        game.soundTimer = 7;
        UpdateSound();
        EXPECT_EQ(machine.speakerHz, 10000);
        EXPECT_EQ(game.soundEffect, effect);
        EXPECT_EQ(game.soundTimer, 7);
    }
    EXPECT_EQ(HeadlessTones().size(), requests);
}

}  // namespace
