// The real SDL speaker, recorded by SDL's disk audio driver: the shot's falling
// sweep played frame by frame through the game's own sound update and frame clock
// must come out as its fifteen square-wave tones, in order, between silences, with
// the wave running on across each change of pitch.
//
// The disk driver calls the audio callback for one buffer, appends it to the file
// and sleeps for SDL_DISKAUDIODELAY milliseconds (by default one buffer's length,
// rounded down). One 12.873 ms frame would then be only two or three 256-sample
// buffers, fewer than one half-period of the 68 Hz tone; with a 1 ms sleep each
// frame fills about a dozen buffers, enough to time every tone. Frequencies are
// measured in samples of the recording, so the faster pace changes none of them.

#include "platform/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "play/sound.h"
#include "shell/frame_clock.h"
#include "shell/game_state.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSampleRate = 48000.0;  // what the backend asks for; the disk driver grants it

const std::vector<double> kShotTones = {10000, 7000, 4900, 3430, 2401, 1681, 1176, 824,
                                        576,   404,  282,  198,  138,  97,   68};

// One tone of the recording: its half-periods (sample distances between sign
// changes) that lie wholly inside it.
struct MeasuredTone {
    double expectedHz;
    int halfPeriods = 0;
    long samples = 0;  // the summed length of those half-periods
    double Hz() const { return halfPeriods * kSampleRate / (2.0 * samples); }
};

class SdlSpeakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording_ =
            fs::temp_directory_path() / ("zader-speaker-" + std::to_string(getpid()) + ".raw");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        ResetMachine();
        ClearGameState();
        std::string message;
        ASSERT_EQ(GraphStart(message), 0) << message;
        OpenSpeaker();
        keyboard.Init();
        SetFastClock();
    }

    void TearDown() override {
        keyboard.Done();
        GraphClose();
        std::error_code ignored;
        fs::remove(recording_, ignored);
    }

    static void PlayFrames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateSound();
            WaitForTick();
        }
    }

    // Closes the audio device (which flushes and closes the file) and reads the
    // samples back.
    std::vector<float> StopRecording() {
        GraphClose();
        std::ifstream in(recording_, std::ios::binary);
        std::vector<float> samples;
        float sample = 0.0f;
        while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
            samples.push_back(sample);
        }
        return samples;
    }

    fs::path recording_;
};

TEST_F(SdlSpeakerTest, ShotSweepIsFifteenTonesBetweenSilences) {
    game.soundOn = true;
    game.soundKeyReleased = true;
    WaitForTick();
    PlayFrames(8);  // effect 0: silence on every frame
    game.soundEffect = 2;
    game.soundTimer = 15;
    game.soundPitch = 10000.0;
    PlayFrames(16);  // fifteen tones, then the silence that ends the shot
    EXPECT_EQ(game.soundEffect, 0);
    PlayFrames(8);
    const std::vector<float> samples = StopRecording();
    ASSERT_GT(samples.size(), 4096u) << "nothing recorded: is SDL's disk audio driver there?";

    // Silence is exact zeros, a tone never is: the recording must be silence, one
    // unbroken stretch of tones, silence.
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0.0f) {
        ++first;
    }
    size_t last = samples.size();
    while (last > first && samples[last - 1] == 0.0f) {
        --last;
    }
    ASSERT_LT(first, last) << "no tone recorded";
    EXPECT_GT(first, 0u) << "no silence before the shot";
    EXPECT_LT(last, samples.size()) << "no silence after the shot";
    for (size_t i = first; i < last; ++i) {
        ASSERT_NE(samples[i], 0.0f) << "a gap in the sweep at sample " << i;
    }

    std::vector<long> halfPeriods;
    long previousChange = -1;
    for (size_t i = first + 1; i < last; ++i) {
        if ((samples[i] > 0.0f) != (samples[i - 1] > 0.0f)) {
            if (previousChange >= 0) {
                halfPeriods.push_back(static_cast<long>(i) - previousChange);
            }
            previousChange = static_cast<long>(i);
        }
    }

    // Walk the half-periods through the expected tones. Within a tone each one is
    // its nominal length within a sample and a half; the one that spans a change
    // of pitch lies between the two tones' lengths, which it only does when the
    // wave runs on without a jump (a click) at the change.
    auto nominal = [](double hz) { return kSampleRate / (2.0 * hz); };
    auto fits = [&](long length, double hz) {
        return std::abs(static_cast<double>(length) - nominal(hz)) <= 1.5;
    };
    std::vector<MeasuredTone> tones;
    tones.push_back(MeasuredTone{kShotTones[0]});
    for (size_t i = 0; i < halfPeriods.size(); ++i) {
        const long length = halfPeriods[i];
        const size_t t = tones.size() - 1;
        if (fits(length, kShotTones[t])) {
            ++tones[t].halfPeriods;
            tones[t].samples += length;
            continue;
        }
        ASSERT_LT(t + 1, kShotTones.size())
            << "half-period " << length << " after the last tone (at " << i << ")";
        const double next = kShotTones[t + 1];
        tones.push_back(MeasuredTone{next});
        if (fits(length, next)) {
            ++tones.back().halfPeriods;
            tones.back().samples += length;
            continue;
        }
        ASSERT_GE(length, nominal(kShotTones[t]) - 1.5)
            << "tone " << kShotTones[t] << " Hz ends in a half-period of " << length;
        ASSERT_LE(length, nominal(next) + 1.5)
            << "tone " << next << " Hz starts in a half-period of " << length;
    }

    ASSERT_EQ(tones.size(), kShotTones.size()) << "the sweep stopped early";
    for (const MeasuredTone& tone : tones) {
        ASSERT_GT(tone.halfPeriods, 0) << tone.expectedHz << " Hz was not heard";
        EXPECT_NEAR(tone.Hz(), tone.expectedHz, tone.expectedHz * 0.005)
            << "over " << tone.halfPeriods << " half-periods";
    }
}

}  // namespace
