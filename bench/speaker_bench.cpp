// The speaker's cost on the audio thread: one 256-sample buffer (5.3 ms at 48 kHz) of
// the band-limited square wave at pitches across the game's range, and the whole
// callback's work, with the tone schedule taking in a request each frame and placing
// its change. Target: at most 10 us a buffer at any pitch.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/speaker/square_synth.h"
#include "machine/speaker/tone_schedule.h"
#include "platform/timer.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBuffer = 256;

void BM_SquareWaveBuffer(benchmark::State& state) {
    SquareSynth synth(kRate);
    synth.SetTone(static_cast<uint16_t>(state.range(0)));
    float out[kBuffer];
    for (auto _ : state) {
        synth.Render(out, kBuffer);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kBuffer);
}
BENCHMARK(BM_SquareWaveBuffer)
    ->ArgName("hz")
    ->Arg(19)
    ->Arg(68)
    ->Arg(1000)
    ->Arg(4900)
    ->Arg(10000)
    ->Arg(20000);

// A device asking for its buffers exactly on time; the game changes the tone on every
// frame, sweeping the shot's pitches.
class SteadyDevice final : public StreamClock {
public:
    uint64_t Now() override { return now; }
    uint64_t now = 0;
};

void BM_SpeakerCallback(benchmark::State& state) {
    SteadyDevice device;
    ToneSchedule schedule(kRate, kBuffer, SquareSynth::kLatency, device);
    SquareSynth synth(kRate);
    const uint64_t perBuffer = kBuffer * kTimerInputHz / static_cast<uint64_t>(kRate);
    uint64_t nextTick = 15360;
    double pitch = 10000.0;
    float out[kBuffer];
    ScheduledChange changes[8];
    for (auto _ : state) {
        device.now += perBuffer;
        if (device.now >= nextTick + 1200) {  // about a millisecond after the tick
            schedule.Request(nextTick, static_cast<uint16_t>(pitch));
            pitch = pitch < 70.0 ? 10000.0 : pitch * 0.7;
            nextTick += 15360;
        }
        RenderSpeaker(schedule, synth, out, kBuffer, changes, 8);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kBuffer);
}
BENCHMARK(BM_SpeakerCallback);

}  // namespace
