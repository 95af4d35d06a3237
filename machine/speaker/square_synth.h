// The speaker's square wave, band-limited at the output's sample rate: each edge of the
// ideal wave (and each start and stop of a tone) is written as a step whose spectrum
// ends below half the sample rate, so no harmonic of a tone folds back into the band.
// The phase runs on across changes of pitch and rests through silence, so neither a
// new pitch nor a start or stop clicks. Free of SDL: any backend can use it.
#pragma once

#include <cstdint>

class SquareSynth {
public:
    // Samples on each side of an edge that its step reaches. The output runs this many
    // samples behind the tone requests: a change made now is centred that far into
    // the samples rendered next.
    static constexpr int kStepHalfWidth = 16;
    static constexpr int kLatency = kStepHalfWidth;

    static constexpr float kLevel = 0.12f;  // the wave's two levels are +kLevel and -kLevel

    explicit SquareSynth(double sampleRate);

    // A tone of `hz` from now on; 0 is silence. Tones of half the sample rate and above
    // cannot be played at this rate and sound as silence.
    void SetTone(uint16_t hz);
    uint16_t Tone() const { return hz_; }

    // The next `count` samples.
    void Render(float* out, int count);

private:
    static constexpr int kChunk = 256;  // samples rendered in one pass

    void AddStep(int index, double lateness, float height);
    void RenderChunk(float* out, int count);

    double rate_;
    uint16_t hz_ = 0;
    bool sounding_ = false;
    double phase_ = 0.0;  // in cycles, 0 <= phase_ < 1: high below 0.5, low above
    double step_ = 0.0;   // cycles per sample
    // The output being built: index 0 is the next sample to hand out. The edges
    // reach kStepHalfWidth samples ahead of the wave that is made, and that far back.
    float pending_[kChunk + 2 * kStepHalfWidth + 1] = {};
};
