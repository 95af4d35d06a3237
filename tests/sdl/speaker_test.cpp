// The real SDL speaker, recorded by SDL's disk audio driver: the shot's falling
// sweep played frame by frame through the game's own sound update and frame clock
// must come out as its fifteen tones, in order, between silences, each at its exact
// pitch, with the wave running on across each change of pitch, and every change at
// the very sample the backend's audio log says it placed it, one frame of the
// device's samples after the one before.
//
// The disk driver calls the audio callback for one buffer, appends it to the file
// and sleeps for SDL_DISKAUDIODELAY milliseconds (by default one buffer's length,
// rounded down). With a 1 ms sleep the device runs about five times fast: a frame is
// some three thousand samples, and the timing follows that pace. Everything is counted
// in samples of the recording.

#include "platform/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/frame_clock.h"
#include "base/game_state.h"
#include "input/keyboard.h"
#include "machine/machine.h"
#include "machine/speaker/square_synth.h"
#include "platform/vga.h"
#include "play/sound.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSampleRate = 48000.0;  // what the backend asks for; the disk driver grants it
constexpr double kFrameNs = 15360.0 * 1e9 / 1193182.0;

const std::vector<double> kShotTones = {10000, 7000, 4900, 3430, 2401, 1681, 1176, 824,
                                        576,   404,  282,  198,  138,  97,   68};

struct LoggedChange {
    double stampNs;
    double centre;  // the sample on which the change is centred
    int hz;
};

class SdlSpeakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string base =
            (fs::temp_directory_path() / ("zader-speaker-" + std::to_string(getpid()))).string();
        recording_ = base + ".raw";
        log_ = base + ".log";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        setenv("ZADER_AUDIO_LOG", log_.c_str(), 1);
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
        unsetenv("ZADER_AUDIO_LOG");
        std::error_code ignored;
        fs::remove(recording_, ignored);
        fs::remove(log_, ignored);
    }

    void HearShotAfterSilence(int silentFrames, long* rests, double* firstDelayMs);

    static void PlayFrames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateSound();
            WaitForTick();
        }
    }

    // Closes the audio device (which flushes and closes the file, and writes the
    // log) and reads the samples back.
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

    // The log's buffers: the first sample of each and when it was asked for (ns).
    std::vector<std::pair<double, double>> LoggedBuffers() const {
        std::vector<std::pair<double, double>> buffers;
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            double start = 0.0;
            double ns = 0.0;
            if (fields >> kind >> start >> ns && kind == "buffer") {
                buffers.emplace_back(start, ns);
            }
        }
        return buffers;
    }

    // The times the audio side rested through a silence, from the log's last line.
    long LoggedRests() const {
        std::ifstream in(log_);
        std::string line;
        long rests = -1;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word;
            long late = 0;
            long restarts = 0;
            if (fields >> word >> late >> word >> restarts >> word >> rests) {
                break;
            }
        }
        return rests;
    }

    std::vector<LoggedChange> LoggedChanges() const {
        std::vector<LoggedChange> changes;
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "change") {
                LoggedChange c{};
                fields >> c.stampNs >> c.centre >> c.hz;
                changes.push_back(c);
            }
        }
        return changes;
    }

    fs::path recording_;
    fs::path log_;
};

// Where |x| rises through half the level first and falls through it last: the middle
// of the steps that start and stop the sound.
double FirstHalfLevel(const std::vector<float>& x) {
    const double half = SquareSynth::kLevel / 2;
    for (size_t i = 1; i < x.size(); ++i) {
        const double a = std::fabs(x[i]);
        if (a >= half) {
            const double b = std::fabs(x[i - 1]);
            return static_cast<double>(i) - 1.0 + (half - b) / (a - b);
        }
    }
    return -1.0;
}

double LastHalfLevel(const std::vector<float>& x) {
    const double half = SquareSynth::kLevel / 2;
    for (size_t i = x.size() - 1; i-- > 0;) {
        const double a = std::fabs(x[i]);
        if (a >= half) {
            const double b = std::fabs(x[i + 1]);
            return static_cast<double>(i) + (a - half) / (a - b);
        }
    }
    return -1.0;
}

// The shot after `silentFrames` frames of silence: fifteen tones between silences, each
// change where the log placed it, one frame of the device's samples apart. `rests` gets
// the rests the log counts, `firstDelayMs` the time from the first change's stamp to
// its sample's hand-over to SDL.
void SdlSpeakerTest::HearShotAfterSilence(int silentFrames, long* rests, double* firstDelayMs) {
    game.soundOn = true;
    game.soundKeyReleased = true;
    WaitForTick();
    PlayFrames(silentFrames);  // effect 0: silence on every frame
    game.soundEffect = 2;
    game.soundTimer = 15;
    game.soundPitch = 10000.0;
    PlayFrames(16);  // fifteen tones, then the silence that ends the shot
    EXPECT_EQ(game.soundEffect, 0);
    PlayFrames(8);
    const std::vector<float> samples = StopRecording();
    *rests = LoggedRests();
    ASSERT_GT(samples.size(), 4096u) << "nothing recorded: is SDL's disk audio driver there?";

    // Silence is exact zeros; a tone has no two zeros in a row. The recording must be
    // silence, one unbroken stretch of tones, silence.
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
    for (size_t i = first + 1; i < last; ++i) {
        ASSERT_FALSE(samples[i] == 0.0f && samples[i - 1] == 0.0f) << "a gap in the sweep at " << i;
    }

    // The half-cycles between zero crossings: inside a tone each is its nominal length
    // within a sixth of a sample (the crossings are placed by straight lines between
    // samples). Near a change of pitch the band-limited wave blends the two tones over
    // a few half-cycles, which fit neither. Only the crossings between the steps that
    // start and stop the sound count: the ripple before and after a step crosses zero.
    const double onset = FirstHalfLevel(samples);
    const double offset = LastHalfLevel(samples);
    std::vector<double> crossings;
    for (size_t i = first + 1; i < last; ++i) {
        const auto at = static_cast<double>(i);
        if (at > onset + 1.0 && at < offset && (samples[i - 1] > 0.0f) != (samples[i] > 0.0f)) {
            crossings.push_back(static_cast<double>(i) - 1.0 +
                                samples[i - 1] / (samples[i - 1] - samples[i]));
        }
    }
    auto nominal = [](size_t tone) { return kSampleRate / (2.0 * kShotTones[tone]); };
    constexpr double kFits = 0.15;
    std::vector<std::vector<size_t>> fitting(kShotTones.size());  // each tone's intervals
    size_t tone = 0;
    double blended = 0.0;  // samples of half-cycles that fit neither tone
    for (size_t k = 1; k < crossings.size(); ++k) {
        const double h = crossings[k] - crossings[k - 1];
        if (std::fabs(h - nominal(tone)) <= kFits) {
            fitting[tone].push_back(k);
            blended = 0.0;
        } else if (tone + 1 < kShotTones.size() && std::fabs(h - nominal(tone + 1)) <= kFits) {
            fitting[++tone].push_back(k);
            blended = 0.0;
        } else {
            blended += h;
            const double next = nominal(std::min(tone + 1, kShotTones.size() - 1));
            ASSERT_LE(blended,
                      2.0 * SquareSynth::kStepHalfWidth + 2.0 * std::max(nominal(tone), next) + 4.0)
                << "half-cycle of " << h << " samples after tone " << kShotTones[tone] << " Hz";
        }
    }
    ASSERT_EQ(tone + 1, kShotTones.size()) << "the sweep stopped early";
    for (size_t t = 0; t < kShotTones.size(); ++t) {
        ASSERT_FALSE(fitting[t].empty()) << kShotTones[t] << " Hz was not heard";
        const double span = crossings[fitting[t].back()] - crossings[fitting[t].front() - 1];
        double sum = 0.0;
        for (size_t k : fitting[t]) {
            sum += crossings[k] - crossings[k - 1];
        }
        const double hz = fitting[t].size() * kSampleRate / (2.0 * sum);
        if (span > 40.0) {  // long enough for the interpolated crossings to average out
            EXPECT_NEAR(hz, kShotTones[t], kShotTones[t] * 0.001) << "over " << span << " samples";
        }
    }

    // Where the pitch changed: crossing k of the sweep lies at offset + k * halfCycle
    // of its own tone, and the two tones' lines meet at the change only because the
    // phase runs on across it.
    // The crossings that the blend of a change reaches are left out of both lines.
    auto meet = [&](size_t t, double around) {
        const double ha = nominal(t);
        const double hb = nominal(t + 1);
        const double reach = SquareSynth::kStepHalfWidth + 2.0;
        double a = 0.0;
        double b = 0.0;
        int na = 0;
        int nb = 0;
        for (size_t k : fitting[t]) {
            if (std::fabs(crossings[k] - around) > reach) {
                a += crossings[k] - static_cast<double>(k) * ha;
                ++na;
            }
        }
        for (size_t k : fitting[t + 1]) {
            if (std::fabs(crossings[k] - around) > reach) {
                b += crossings[k] - static_cast<double>(k) * hb;
                ++nb;
            }
        }
        if (na == 0 || nb == 0) {
            return around;
        }
        a /= na;
        b /= nb;
        return (a / ha - b / hb) / (1.0 / ha - 1.0 / hb);
    };
    std::vector<double> bounds = {onset};
    for (size_t t = 0; t + 1 < kShotTones.size(); ++t) {
        const double between =
            (crossings[fitting[t].back()] + crossings[fitting[t + 1].front() - 1]) / 2;
        bounds.push_back(meet(t, meet(t, between)));
    }
    bounds.push_back(offset);

    // The backend's log of the changes it placed: the sweep's fifteen tones and the
    // silence after them, stamped on consecutive ticks, each heard exactly where it was
    // placed. The log counts the samples made by the audio callback, and through a
    // rest the silence the device did not play (a gap between the buffers' first
    // samples); the recording also holds the silent buffers SDL writes before the
    // device is started.
    const std::vector<LoggedChange> log = LoggedChanges();
    const auto start =
        std::find_if(log.begin(), log.end(), [](const LoggedChange& c) { return c.hz == 10000; });
    ASSERT_GE(log.end() - start, static_cast<long>(kShotTones.size()) + 1) << "no change logged";
    constexpr double kBuffer = 256;  // what the backend asks for; the disk driver grants it
    const std::vector<std::pair<double, double>> buffers = LoggedBuffers();
    double rested = 0.0;  // samples counted but never made, before the shot
    for (size_t k = 1; k < buffers.size() && buffers[k].first <= start->centre; ++k) {
        rested += buffers[k].first - buffers[k - 1].first - kBuffer;
    }
    const double unstarted =
        std::round((bounds[0] - start->centre + rested) / kBuffer) * kBuffer - rested;
    EXPECT_GE(unstarted + rested, 0.0);
    for (size_t t = 0; t <= kShotTones.size(); ++t) {
        const LoggedChange& c = start[static_cast<long>(t)];
        EXPECT_EQ(c.hz, t < kShotTones.size() ? kShotTones[t] : 0) << "change " << t;
        if (t > 0) {
            EXPECT_NEAR(c.stampNs - start[static_cast<long>(t) - 1].stampNs, kFrameNs, 1.0)
                << "change " << t << " is not stamped one tick after the one before";
        }
        EXPECT_NEAR(bounds[t], c.centre + unstarted, 0.1)
            << "change " << t << " (" << c.hz << " Hz) is heard elsewhere";
    }

    // One frame of the device's samples between each change and the next: the device
    // keeps its own pace, which wanders by a percent or two here, and more for a while
    // when a busy machine holds its thread back (reading the pitch once a buffer, as
    // the speaker once did, made them 11, 12 or 13 buffers of 256 samples).
    std::vector<double> lengths;
    for (size_t t = 0; t < kShotTones.size(); ++t) {
        lengths.push_back(bounds[t + 1] - bounds[t]);
    }
    std::vector<double> sorted = lengths;
    std::sort(sorted.begin(), sorted.end());
    const double frame = sorted[sorted.size() / 2];
    for (size_t t = 0; t < lengths.size(); ++t) {
        EXPECT_NEAR(lengths[t], frame, frame * 0.08)
            << kShotTones[t] << " Hz lasts " << lengths[t] << " samples, a frame " << frame;
    }

    // The first change's sample: its time between those of the buffer holding it and
    // the next, as the log has them.
    size_t k = 0;
    while (k + 1 < buffers.size() && buffers[k + 1].first <= start->centre) {
        ++k;
    }
    EXPECT_TRUE(k + 1 < buffers.size() && buffers[k].first <= start->centre)
        << "the first change lies outside the logged buffers";
    if (k + 1 < buffers.size()) {
        const auto& [a, aNs] = buffers[k];
        const auto& [b, bNs] = buffers[k + 1];
        const double handedNs = aNs + (start->centre - a) * (bNs - aNs) / (b - a);
        *firstDelayMs = (handedNs - start->stampNs) * 1e-6;
    }
}

TEST_F(SdlSpeakerTest, ShotSweepIsFifteenTonesBetweenSilences) {
    // Half a second of silence first, while the timing finds the device.
    long rests = -1;
    double delayMs = 0.0;
    HearShotAfterSilence(40, &rests, &delayMs);
}

// Two and a half seconds of silence let the audio side rest; the shot's request wakes
// it, and the first tone keeps its delay of 9.33 ms: the buffer after the rest gives
// the line its phase, so only the driver's jitter moves it (9.0 to 9.8 ms in
// bench/RESULTS.md). A stream that lost its place in the silence is off by the
// silence; one that woke too late places the change late, at the wake.
TEST_F(SdlSpeakerTest, FirstToneAfterALongSilenceKeepsItsDelay) {
    long rests = -1;
    double delayMs = 0.0;
    HearShotAfterSilence(200, &rests, &delayMs);
    EXPECT_GE(rests, 1) << "the audio side never rested";
    EXPECT_GT(delayMs, 5.0);
    EXPECT_LT(delayMs, 16.0);
}

}  // namespace
