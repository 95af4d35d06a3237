// The speaker's band-limited square wave: the plain square away from its edges, a
// spectrum without folded harmonics for the game's tones, the phase running on across
// changes of pitch and resting through silence, and an output that does not depend on
// how the stream is cut into buffers.

#include "machine/speaker/square_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "bench/fft.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kLatency = SquareSynth::kLatency;

std::vector<float> Render(SquareSynth& synth, int count) {
    std::vector<float> out(count);
    synth.Render(out.data(), count);
    return out;
}

// Zero crossings, placed between their two samples by linear interpolation.
std::vector<double> Crossings(const std::vector<float>& x, size_t from, size_t to) {
    std::vector<double> c;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
        if ((x[i - 1] > 0.0f) != (x[i] > 0.0f)) {
            c.push_back(static_cast<double>(i) - 1.0 + x[i - 1] / (x[i - 1] - x[i]));
        }
    }
    return c;
}

// ---------------------------------------------------------------- the wave's shape

TEST(SquareSynth, LowTonesAreThePlainSquareAwayFromTheirEdges) {
    for (const uint16_t hz : {68, 100, 404}) {
        SquareSynth synth(kRate);
        synth.SetTone(hz);
        const std::vector<float> out = Render(synth, 20000);
        // Edge k of the wave (centred kLatency samples into the output) lies at
        // kLatency + k * halfCycle; a step reaches kStepHalfWidth samples either side.
        const double halfCycle = kRate / (2.0 * hz);
        for (int i = kLatency + SquareSynth::kStepHalfWidth; i < 20000; ++i) {
            const double cycles = (i - kLatency) / halfCycle;
            const double fromEdge = std::fabs(cycles - std::round(cycles)) * halfCycle;
            if (fromEdge < SquareSynth::kStepHalfWidth) {
                continue;
            }
            const bool high = static_cast<long>(std::floor(cycles)) % 2 == 0;
            ASSERT_EQ(out[i], high ? SquareSynth::kLevel : -SquareSynth::kLevel)
                << hz << " Hz, sample " << i;
        }
    }
}

// ---------------------------------------------------------------- spectrum

struct Spectrum {
    double fundamentalDb;  // against the ideal square's fundamental, 4 / pi of its level
    double aliasDb;  // the strongest component away from every harmonic, against the fundamental
    double aliasHz;
};

// A Hann-windowed DFT of a steady stretch of the tone. Bins within ten of a multiple
// of the tone (the window's main lobe and its near sidelobes) count as harmonics.
Spectrum Measure(uint16_t hz) {
    SquareSynth synth(kRate);
    synth.SetTone(hz);
    Render(synth, 4096);  // past the start
    constexpr size_t kSize = 16384;
    const std::vector<float> x = Render(synth, kSize);
    std::vector<std::complex<double>> a(kSize);
    for (size_t i = 0; i < kSize; ++i) {
        a[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kSize));
    }
    Fft(a);
    const double bin = kRate / kSize;
    double fundamental = 0.0;
    double alias = 0.0;
    Spectrum s{};
    for (size_t i = 0; i <= kSize / 2; ++i) {
        const double f = static_cast<double>(i) * bin;
        const double m = std::abs(a[i]);
        if (std::fabs(f - hz) <= 3 * bin) {
            fundamental = std::max(fundamental, m);
        }
        if (std::fabs(f - std::round(f / hz) * hz) <= 10 * bin) {
            continue;
        }
        if (m > alias) {
            alias = m;
            s.aliasHz = f;
        }
    }
    const double ideal = 4.0 / M_PI * SquareSynth::kLevel * kSize / 4;  // Hann's gain is a half
    s.fundamentalDb = 20.0 * std::log10(fundamental / ideal);
    s.aliasDb = 20.0 * std::log10(alias / fundamental);
    return s;
}

struct ToneCase {
    const char* name;
    uint16_t hz;
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.name;
}

class SquareSpectrum : public ::testing::TestWithParam<ToneCase> {};

// Every harmonic of a tone above half the sample rate would fold back to a place that
// is no harmonic: the shot's 10 kHz first tone, switched between two levels at whole
// samples, had its third harmonic folded to 18 kHz only 8.7 dB down.
TEST_P(SquareSpectrum, FoldedHarmonicsAreAtLeastSixtyDecibelsDown) {
    const Spectrum s = Measure(GetParam().hz);
    EXPECT_LE(s.aliasDb, -60.0) << "at " << s.aliasHz << " Hz";
    // Hann's scalloping loses up to 1.4 dB between bins; the band passes whole.
    EXPECT_NEAR(s.fundamentalDb, -0.7, 0.8);
}

INSTANTIATE_TEST_SUITE_P(
    , SquareSpectrum,
    ::testing::Values(ToneCase{"ShotFirst10000", 10000}, ToneCase{"Shot7000", 7000},
                      ToneCase{"Shot4900", 4900}, ToneCase{"Shot2401", 2401},
                      ToneCase{"Shot1176", 1176}, ToneCase{"Shot576", 576},
                      ToneCase{"ShotLast68", 68}, ToneCase{"LargeSirenLow1500", 1500},
                      ToneCase{"LargeSirenHigh3438", 3438}, ToneCase{"SmallSirenHigh4872", 4872},
                      ToneCase{"EdgesOnWholeSamples5000", 5000}, ToneCase{"Near9500", 9500},
                      ToneCase{"Noise198", 198}, ToneCase{"Lowest19", 19}),
    [](const ::testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- phase

// Half-cycles of a tone follow offset + k * halfCycle with k counting every crossing
// of the stream; fitted on each side of a change of pitch (leaving out the crossings
// that its band-limited blend reaches), the two lines meet where the pitch changed
// only if the phase ran on across it.
TEST(SquareSynth, PhaseRunsOnAcrossAChangeOfPitch) {
    const struct {
        uint16_t from, to;
    } changes[] = {{10000, 7000}, {1176, 824}, {97, 68}, {1500, 1575}, {68, 10000}, {4872, 2500}};
    for (const auto& change : changes) {
        SquareSynth synth(kRate);
        synth.SetTone(change.from);
        constexpr int kSide = 6000;
        std::vector<float> out = Render(synth, kSide);
        synth.SetTone(change.to);
        const std::vector<float> after = Render(synth, kSide);
        out.insert(out.end(), after.begin(), after.end());
        const double at = kSide + kLatency;  // centred kLatency samples into the next ones
        const std::vector<double> c = Crossings(out, 200, out.size());
        const double ha = kRate / (2.0 * change.from);
        const double hb = kRate / (2.0 * change.to);
        constexpr double kBlend = SquareSynth::kStepHalfWidth + 2;
        double a = 0.0;
        double b = 0.0;
        int na = 0;
        int nb = 0;
        for (size_t k = 0; k < c.size(); ++k) {
            if (c[k] < at - kBlend) {
                a += c[k] - static_cast<double>(k) * ha;
                ++na;
            } else if (c[k] > at + kBlend) {
                b += c[k] - static_cast<double>(k) * hb;
                ++nb;
            }
            if (k > 0 && c[k - 1] > at + kBlend) {
                ASSERT_NEAR(c[k] - c[k - 1], hb, 0.1) << change.from << " to " << change.to;
            } else if (k > 0 && c[k] < at - kBlend) {
                ASSERT_NEAR(c[k] - c[k - 1], ha, 0.1) << change.from << " to " << change.to;
            }
        }
        ASSERT_GE(na, 2);
        ASSERT_GE(nb, 2);
        a /= na;
        b /= nb;
        const double meeting = (a / ha - b / hb) / (1.0 / ha - 1.0 / hb);
        EXPECT_NEAR(meeting, at, 0.05) << change.from << " Hz to " << change.to << " Hz";
    }
}

// A silence stops the wave and a new tone starts it where it stopped, with no jump:
// past the two steps the wave is the one that never stopped, shifted by the silence.
TEST(SquareSynth, SilencePausesTheWaveWhereItStopped) {
    for (const uint16_t hz : {97, 1176, 7000}) {
        SquareSynth paused(kRate);
        paused.SetTone(hz);
        std::vector<float> out = Render(paused, 1001);
        paused.SetTone(0);
        const std::vector<float> silence = Render(paused, 500);
        paused.SetTone(hz);
        const std::vector<float> resumed = Render(paused, 3000);

        SquareSynth steady(kRate);
        steady.SetTone(hz);
        const std::vector<float> reference = Render(steady, 4001);

        for (int i = 1001 + 2 * kLatency; i < 1001 + 500 - 1; ++i) {
            ASSERT_EQ(silence[i - 1001], 0.0f) << hz << " Hz, silence at " << i;
        }
        for (int i = 2 * kLatency; i < 3000; ++i) {
            ASSERT_EQ(resumed[i], reference[1001 + i])
                << hz << " Hz, " << i << " after the restart";
        }
    }
}

TEST(SquareSynth, OutputDoesNotDependOnHowTheStreamIsCut) {
    const uint16_t tones[] = {10000, 68, 0, 1500, 4900, 0, 0, 97};
    auto play = [&](const std::vector<int>& cuts) {
        SquareSynth synth(kRate);
        std::vector<float> out;
        size_t next = 0;
        for (size_t t = 0; t < std::size(tones); ++t) {
            synth.SetTone(tones[t]);
            for (int left = 900; left > 0;) {  // 900 samples a tone
                const int n = std::min(left, cuts[next++ % cuts.size()]);
                const std::vector<float> piece = Render(synth, n);
                out.insert(out.end(), piece.begin(), piece.end());
                left -= n;
            }
        }
        return out;
    };
    const std::vector<float> whole = play({900});
    EXPECT_EQ(play({1}), whole);
    EXPECT_EQ(play({7, 256, 13}), whole);
    EXPECT_EQ(play({255, 257, 300}), whole);
}

TEST(SquareSynth, TonesOfHalfTheRateAndAboveAreSilent) {
    SquareSynth synth(kRate);
    synth.SetTone(24000);
    const std::vector<float> out = Render(synth, 1000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(synth.Tone(), 24000);
}

}  // namespace
