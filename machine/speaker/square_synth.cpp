// The band-limited square wave. The wave is made as the plain two-level square that
// the PC speaker played, plus, at every edge, the difference between a band-limited
// step and a sharp one (a windowed-sinc step, read from a table by the edge's place
// between two samples). The wave is made kLatency samples ahead of what is handed out,
// since a step begins that many samples before its edge.
//
// Sections: step table | tones | rendering

#include "machine/speaker/square_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------- step table

constexpr int kHalf = SquareSynth::kStepHalfWidth;
constexpr int kTaps = 2 * kHalf;
constexpr int kPhases = 64;  // places of an edge between two samples in the table

// The step is the running integral of a lowpass: a sinc with its half-amplitude point at
// 0.42 of the sample rate (20.2 kHz at 48 kHz), under a Kaiser window (beta 8) 32
// samples long. From half the sample rate up it is at least 83 dB down, so what would
// fold back stays some 90 dB below every tone of the game, while the band up to 16 kHz
// passes whole (18 kHz loses half a decibel): the low tones keep their square shape
// and level.
constexpr double kCutoff = 0.42;  // cycles per sample
constexpr double kBeta = 8.0;

double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; term > 1e-20 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

double Lowpass(double x) {  // x in samples from the edge, |x| <= kHalf
    const double u = x / kHalf;
    const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - u * u))) / BesselI0(kBeta);
    const double y = 2.0 * kCutoff * x;
    const double sinc = y == 0.0 ? 1.0 : std::sin(M_PI * y) / (M_PI * y);
    return 2.0 * kCutoff * sinc * window;
}

// residual[p][j]: what the band-limited step adds to the sharp one at tap j of an edge
// that lies p / kPhases of a sample before the first sample on its new side (tap
// kHalf); taps below kHalf are on the old side.
struct StepTable {
    float residual[kPhases + 1][kTaps];

    StepTable() {
        // The step at every 1/kPhases of a sample from -kHalf to kHalf, by Simpson's
        // rule, scaled to end at exactly 1.
        constexpr int kGrid = kTaps * kPhases;
        static double step[kGrid + 1];
        const double dx = 1.0 / kPhases;
        step[0] = 0.0;
        for (int g = 0; g < kGrid; ++g) {
            const double x0 = -kHalf + g * dx;
            step[g + 1] =
                step[g] + (Lowpass(x0) + 4.0 * Lowpass(x0 + dx / 2) + Lowpass(x0 + dx)) * dx / 6.0;
        }
        const double total = step[kGrid];
        for (int p = 0; p <= kPhases; ++p) {
            for (int j = 0; j < kTaps; ++j) {
                const double sharp = j >= kHalf ? 1.0 : 0.0;
                residual[p][j] = static_cast<float>(step[j * kPhases + p] / total - sharp);
            }
        }
    }
};

const StepTable& Steps() {
    static const StepTable kTable;
    return kTable;
}

}  // namespace

// ---------------------------------------------------------------- tones

SquareSynth::SquareSynth(double sampleRate) : rate_(sampleRate) {
    Steps();  // built now, not on the audio thread's first edge
}

void SquareSynth::SetTone(uint16_t hz) {
    const float before = sounding_ ? (phase_ < 0.5 ? kLevel : -kLevel) : 0.0f;
    hz_ = hz;
    sounding_ = hz != 0 && 2.0 * hz < rate_;
    if (sounding_) {
        step_ = hz / rate_;
    }
    const float after = sounding_ ? (phase_ < 0.5 ? kLevel : -kLevel) : 0.0f;
    if (after != before) {
        AddStep(0, 0.0, after - before);  // a start or stop, centred on the next sample made
    }
}

// ---------------------------------------------------------------- rendering

namespace {

// out += ha * a + hb * b over one step's taps. The table is never the output, which
// lets the compiler make this a loop of vectors.
void AddBlend(float* __restrict out, const float* __restrict a, const float* __restrict b, float ha,
              float hb) {
    for (int j = 0; j < kTaps; ++j) {
        out[j] += ha * a[j] + hb * b[j];
    }
}

}  // namespace

// A step of `height` whose first sample on the new side is pending_[index + kHalf],
// reached `lateness` of a sample after the edge.
void SquareSynth::AddStep(int index, double lateness, float height) {
    const double place = lateness * kPhases;
    const int p = std::min(static_cast<int>(place), kPhases - 1);
    const float w = static_cast<float>(place - p);
    const StepTable& steps = Steps();
    AddBlend(pending_ + index, steps.residual[p], steps.residual[p + 1], height * (1.0f - w),
             height * w);
}

void SquareSynth::RenderChunk(float* out, int count) {
    if (sounding_) {
        // Sample i of the wave made now is handed out kHalf samples later.
        float* wave = pending_ + kHalf;
        for (int i = 0; i < count; ++i) {
            const bool high = phase_ < 0.5;
            wave[i] += high ? kLevel : -kLevel;
            double next = phase_ + step_;
            if (high) {
                if (next >= 0.5) {
                    AddStep(i + 1, (next - 0.5) / step_, -2.0f * kLevel);
                }
            } else if (next >= 1.0) {
                next -= 1.0;
                AddStep(i + 1, next / step_, 2.0f * kLevel);
            }
            phase_ = next;
        }
    }
    std::memcpy(out, pending_, sizeof(float) * count);
    constexpr int kCarry = kTaps + 1;
    std::memmove(pending_, pending_ + count, sizeof(float) * kCarry);
    std::memset(pending_ + kCarry, 0, sizeof(float) * count);
}

void SquareSynth::Render(float* out, int count) {
    while (count > 0) {
        const int n = std::min(count, kChunk);
        RenderChunk(out, n);
        out += n;
        count -= n;
    }
}
