// When each speaker request is heard. A request carries the emulated timer's time of
// the tick on which its frame began, so neither the wake-up of the frame wait nor the
// moment in the frame at which the game made it moves it. The audio side plays every
// change, in order, at the sample of its stream that is handed over one fixed delay
// after that time: a tone held for N frames lasts N frames of samples.
//
// The stream's samples are consumed on the audio device's clock, which runs a little
// fast or slow against the emulated one (and the buffers are asked for with some
// jitter). The mapping from the emulated clock to samples follows the device: a line
// fitted to the times at which the buffers are asked for, read through StreamClock.
//
// While the speaker is silent for a while and nothing is requested, the audio side may
// rest: its thread sleeps, and the stream goes on as if it had played the silence. The
// next request wakes it; the delay leaves room for that wake.
//
// Free of SDL: the SDL backend uses it from its audio callback; a backend with its own
// audio clock uses only StampSeconds and the delay.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class SquareSynth;

// A stamp (timer input clocks) in seconds on the emulated clock.
double StampSeconds(uint64_t stamp);

// The emulated clock as the audio side reads it, once per buffer (and the game side as
// it wakes a resting audio side).
class StreamClock {
public:
    virtual ~StreamClock() = default;
    virtual uint64_t Now() = 0;  // timer input clocks, the clock of the stamps
};

// A change of tone inside the buffer being made.
struct ScheduledChange {
    int offset;      // the buffer's sample from which the synthesiser makes the new tone
    uint16_t hz;     // 0 for silence
    uint64_t stamp;  // the request's
};

class ToneSchedule {
public:
    static constexpr int kQueueSize = 256;  // requests not yet taken in by the audio side
    static constexpr int kPlanSize = 256;   // changes taken in, not yet reached
    // Beyond one buffer, the delay leaves this much for a late wake-up of the frame and
    // a buffer asked for early.
    static constexpr double kMarginSeconds = 0.004;
    // Silence on the line for this long lets the audio side rest.
    static constexpr double kRestSeconds = 1.0;

    // `bufferSamples` is the device's buffer; `latency` the samples from a change made
    // by the synthesiser to where it is heard (SquareSynth::kLatency).
    ToneSchedule(double sampleRate, int bufferSamples, int latency, StreamClock& clock);

    // From a request's stamp to the sample that sounds its change, in the stream as it is
    // handed over: one buffer and the margin.
    double DelaySeconds() const { return delay_; }

    // Game thread: the speaker sounds `hz` (0: silence) from the frame stamped `stamp`.
    // Wakes a resting audio side (a silence asks for what it already plays).
    void Request(uint64_t stamp, uint16_t hz);

    // Audio thread, before NextBuffer: once the speaker has been silent for
    // kRestSeconds with no change planned or requested, sleeps until a request comes
    // (or EndRests); else returns at once.
    void RestWhileSilent();
    // Game thread, before the device closes: wakes a resting audio side, for good.
    void EndRests();

    // Audio thread, once per buffer before it is made: reads the clock, takes in the
    // requests, and writes the changes that fall inside the next `count` samples to
    // `changes`, in order; returns their number.
    int NextBuffer(int count, ScheduledChange* changes, int capacity);

    // What the audio side knows, for the tests and the audio log (audio thread only).
    int64_t BufferStart() const { return bufferStart_; }   // first sample of the last buffer
    uint64_t BufferClock() const { return bufferClock_; }  // the clock read for it
    int Planned() const { return planCount_; }             // changes still ahead
    uint64_t LateChanges() const { return late_; }         // placed late, their sample gone
    uint64_t Restarts() const { return restarts_; }        // the device's pace lost and found again
    uint64_t Rests() const { return rests_; }              // the times the audio side rested
    // The longest time from a request waking the audio side to the clock read for the
    // buffer after the rest, in timer input clocks.
    uint64_t LongestWake() const { return longestWake_; }
    // The stream's sample that sounds a change stamped `stamp`, on the mapping now.
    double SampleOf(uint64_t stamp) const;

private:
    struct PlannedChange {
        int64_t at;  // the sample from which the synthesiser makes it
        uint16_t hz;
        uint64_t stamp;
    };

    void StartLine(double now);
    void FitBuffer(double now, int count);
    void FollowDevice(double now, int count);
    void Plan(const PlannedChange& change);

    // Game side, under the lock.
    std::mutex lock_;
    struct QueuedRequest {
        uint64_t stamp;
        uint16_t hz;
    } queue_[kQueueSize];
    int queueHead_ = 0;
    int queueCount_ = 0;
    std::condition_variable awake_;
    bool resting_ = false;
    bool restsEnded_ = false;
    uint64_t wakeClock_ = 0;  // the clock when a request woke the audio side

    // Audio side.
    StreamClock& clock_;
    double rate_;
    int latency_;
    double delay_;
    bool following_ = false;
    double bufferTime_ = 0.0;  // seconds, on the line, of the buffer's first sample
    double nextTime_ = 0.0;    // the same, foreseen for the next buffer
    double secondsPerSample_;  // the device's pace as followed
    // The weighted least-squares line through the buffers' times (seconds from
    // fitTime_) against their first samples (from fitStart_).
    bool fitting_ = false;   // equal weights, the line itself placing the changes
    double followed_ = 0.0;  // seconds of stream fitted so far
    double fitTime_ = 0.0;
    int64_t fitStart_ = 0;
    int fitCount_ = 0;
    double fitLast_ = 0.0;  // when the last buffer fitted was asked for
    double fitN_ = 0.0, fitX_ = 0.0, fitY_ = 0.0, fitXX_ = 0.0, fitXY_ = 0.0;
    double fitAt_ = 0.0;  // the line's time of the last buffer fitted
    int64_t bufferStart_ = 0;
    int64_t nextStart_ = 0;
    uint64_t bufferClock_ = 0;
    PlannedChange plan_[kPlanSize];
    int planHead_ = 0;
    int planCount_ = 0;
    int64_t lastAt_ = 0;
    uint64_t late_ = 0;
    uint64_t restarts_ = 0;
    uint16_t heardHz_ = 0;     // the tone of the last change handed over
    double quietSince_ = 0.0;  // the line's time of the buffer that began the silence
    bool resumed_ = false;     // the next buffer is the first after a rest
    uint64_t restWake_ = 0;    // wakeClock_ as the rest ended
    uint64_t rests_ = 0;
    uint64_t longestWake_ = 0;
};

// Makes the next `count` samples of the speaker: the synthesiser, its tone changed at
// the samples the schedule gives. The changes are left in `changes` (at most
// `capacity`) and their number returned, for a log.
int RenderSpeaker(ToneSchedule& schedule, SquareSynth& synth, float* out, int count,
                  ScheduledChange* changes, int capacity);
