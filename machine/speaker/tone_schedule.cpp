// The speaker's timing: requests from the game thread, the line that follows the
// audio device's pace, and the changes placed at their samples.
//
// Sections: stamps | requests | resting | following the device | placing the changes | rendering

#include "machine/speaker/tone_schedule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/speaker/square_synth.h"
#include "platform/timer.h"

// ---------------------------------------------------------------- stamps

double StampSeconds(uint64_t stamp) {
    return static_cast<double>(stamp) / kTimerInputHz;
}

// ---------------------------------------------------------------- requests

ToneSchedule::ToneSchedule(double sampleRate, int bufferSamples, int latency, StreamClock& clock)
    : clock_(clock),
      rate_(sampleRate),
      latency_(latency),
      delay_(bufferSamples / sampleRate + kMarginSeconds),
      secondsPerSample_(1.0 / sampleRate) {}

void ToneSchedule::Request(uint64_t stamp, uint16_t hz) {
    std::lock_guard<std::mutex> hold(lock_);
    if (resting_) {
        if (hz == 0) {
            return;  // silence is what a resting speaker plays
        }
        resting_ = false;
        wakeClock_ = clock_.Now();
        awake_.notify_one();
    }
    if (queueCount_ == kQueueSize) {
        // The audio side has stopped asking: the oldest request would be long past
        // when it comes back, and a later one decides the tone anyway.
        queueHead_ = (queueHead_ + 1) % kQueueSize;
        --queueCount_;
    }
    queue_[(queueHead_ + queueCount_) % kQueueSize] = QueuedRequest{stamp, hz};
    ++queueCount_;
}

// ---------------------------------------------------------------- resting
//
// A device's thread that asks for a buffer of silence every few milliseconds wakes the
// machine for nothing. Once the line has been silent for kRestSeconds, the audio side
// sleeps in its callback until the next request. The request is made in the frame its
// stamp names, so the audio side wakes within the margin of the delay: the buffer
// after the rest is asked for at once, and the change lands in one of the next two.
// The stream counts on by the samples of the rest, as if the device had played the
// silence, so that the line through the buffers goes on straight at the device's pace.

void ToneSchedule::RestWhileSilent() {
    if (heardHz_ != 0 || planCount_ > 0 || !following_ || fitting_ ||
        bufferTime_ - quietSince_ < kRestSeconds) {
        return;
    }
    std::unique_lock<std::mutex> hold(lock_);
    if (queueCount_ > 0 || restsEnded_) {
        return;
    }
    resting_ = true;
    ++rests_;
    awake_.wait(hold, [this] { return !resting_; });
    resumed_ = true;
    restWake_ = wakeClock_;
}

void ToneSchedule::EndRests() {
    std::lock_guard<std::mutex> hold(lock_);
    restsEnded_ = true;
    if (resting_) {
        resting_ = false;
        wakeClock_ = clock_.Now();
        awake_.notify_one();
    }
}

// ---------------------------------------------------------------- following the device
//
// The device's pace is the slope of a least-squares line through the times at which
// its buffers were asked for against their first samples: over everything for the
// first half second, which finds a pace far from the nominal one (SDL's disk driver
// with a short delay runs five times fast) within a few buffers, then weighted to the
// last ten seconds or so, which follows a pace that drifts while one late buffer (or
// a stall of a tenth of a second) hardly moves it. The line that places the changes
// runs at that pace, and its phase is pulled towards the times of the buffers by a
// loop of first order (no overshoot), narrow enough that the jitter of single
// buffers hardly moves it.

namespace {

constexpr double kFitSeconds = 0.5;     // of stream, fitted with equal weights
constexpr double kPaceSeconds = 10.0;   // then the weights fall by e in this much stream
constexpr double kPhaseHz = 1.0;        // the bandwidth of the loop on the line's phase
constexpr double kMaxLoopGain = 0.3;    // keeps a long buffer's loop stable
constexpr double kLostSeconds = 0.040;  // an error beyond this (or four buffers): start again
constexpr int kBurstBuffers = 8;        // buffers asked for at once among the first few
constexpr double kBurstGap = 0.05;      // (a twentieth of a buffer apart) are a burst
constexpr double kRebase = 1 << 24;     // samples from the fit's origin before it moves

}  // namespace

void ToneSchedule::StartLine(double now) {
    following_ = true;
    fitting_ = true;
    fitTime_ = now;
    fitStart_ = nextStart_;
    fitCount_ = 0;
    fitN_ = fitX_ = fitY_ = fitXX_ = fitXY_ = 0.0;
    followed_ = 0.0;
}

void ToneSchedule::FitBuffer(double now, int count) {
    auto x = static_cast<double>(nextStart_ - fitStart_);
    if (x > kRebase) {
        // Keep the sums small: the same line, from an origin at this buffer.
        const double y = now - fitTime_;
        fitXY_ += -x * fitY_ - y * fitX_ + x * y * fitN_;
        fitXX_ += -2.0 * x * fitX_ + x * x * fitN_;
        fitX_ -= x * fitN_;
        fitY_ -= y * fitN_;
        fitStart_ = nextStart_;
        fitTime_ = now;
        x = 0.0;
    }
    const double y = now - fitTime_;
    fitLast_ = now;
    ++fitCount_;
    const double keep = fitting_ ? 1.0 : std::exp(-count * secondsPerSample_ / kPaceSeconds);
    fitN_ = fitN_ * keep + 1.0;
    fitX_ = fitX_ * keep + x;
    fitY_ = fitY_ * keep + y;
    fitXX_ = fitXX_ * keep + x * x;
    fitXY_ = fitXY_ * keep + x * y;
    fitAt_ = y;
    const double spread = fitN_ * fitXX_ - fitX_ * fitX_;
    if (fitCount_ >= 2 && spread > 0.0) {
        // A burst of buffers at the start must not make the pace absurd: between
        // eight times fast and eight times slow.
        secondsPerSample_ =
            std::clamp((fitN_ * fitXY_ - fitX_ * fitY_) / spread, 0.125 / rate_, 8.0 / rate_);
        fitAt_ = (fitY_ - secondsPerSample_ * fitX_) / fitN_ + secondsPerSample_ * x;
    }
}

void ToneSchedule::FollowDevice(double now, int count) {
    // A device filling its queue at the start: the line begins after it.
    const bool filling =
        fitting_ && fitCount_ < kBurstBuffers && now - fitLast_ < kBurstGap * count / rate_;
    // A stall, or a new device: the line starts again at this buffer.
    const bool lost =
        std::fabs(now - nextTime_) > std::max(kLostSeconds, 4 * count * secondsPerSample_);
    if (!following_ || filling) {
        StartLine(now);
    } else if (lost) {
        ++restarts_;
        StartLine(now);
    }
    FitBuffer(now, count);
    const double period = count * secondsPerSample_;
    if (fitting_) {
        bufferTime_ = fitTime_ + fitAt_;  // on the fitted line itself
        nextTime_ = bufferTime_ + period;
        followed_ += period;
        fitting_ = followed_ < kFitSeconds;
        return;
    }
    const double gain = std::min(kMaxLoopGain, 2 * std::numbers::pi * kPhaseHz * period);
    bufferTime_ = nextTime_;
    nextTime_ += gain * (now - nextTime_) + period;
}

double ToneSchedule::SampleOf(uint64_t stamp) const {
    return static_cast<double>(bufferStart_) +
           (StampSeconds(stamp) + delay_ - bufferTime_) / secondsPerSample_;
}

// ---------------------------------------------------------------- placing the changes

void ToneSchedule::Plan(const PlannedChange& change) {
    if (planCount_ > 0) {
        PlannedChange& last = plan_[(planHead_ + planCount_ - 1) % kPlanSize];
        // Changes at the same sample (a silence and a tone of one frame): the last one
        // is what sounds. A full plan (a clock gone wrong) merges into its last change.
        if (last.at == change.at || planCount_ == kPlanSize) {
            last.hz = change.hz;
            last.stamp = change.stamp;
            return;
        }
    }
    plan_[(planHead_ + planCount_) % kPlanSize] = change;
    ++planCount_;
    lastAt_ = change.at;
}

int ToneSchedule::NextBuffer(int count, ScheduledChange* changes, int capacity) {
    bufferClock_ = clock_.Now();
    const double now = StampSeconds(bufferClock_);
    if (resumed_) {
        resumed_ = false;
        longestWake_ = std::max(longestWake_, bufferClock_ - std::min(restWake_, bufferClock_));
        const double skipped = std::max(0.0, std::nearbyint((now - nextTime_) / secondsPerSample_));
        nextStart_ += static_cast<int64_t>(skipped);
        nextTime_ = now;
    }
    const bool first = !following_;
    FollowDevice(now, count);
    if (first) {
        quietSince_ = bufferTime_;  // the stream begins silent
    }
    bufferStart_ = nextStart_;
    nextStart_ += count;
    const int64_t end = bufferStart_ + count;

    QueuedRequest taken[kQueueSize];
    int n = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (; n < queueCount_; ++n) {
            taken[n] = queue_[(queueHead_ + n) % kQueueSize];
        }
        queueCount_ = 0;
    }
    // No stamp lies in the future, so no change lands beyond the sample of now and the
    // delay; if a stamp says otherwise, it waits no longer than that.
    const auto furthest = static_cast<int64_t>(std::ceil(SampleOf(bufferClock_))) - latency_;
    for (int i = 0; i < n; ++i) {
        auto at = static_cast<int64_t>(std::nearbyint(SampleOf(taken[i].stamp))) - latency_;
        at = std::min(at, furthest);
        if (at < bufferStart_) {
            at = bufferStart_;  // its sample has been handed over: as soon as possible
            ++late_;
        }
        Plan(PlannedChange{std::max(at, lastAt_), taken[i].hz, taken[i].stamp});  // in order
    }

    int written = 0;
    while (planCount_ > 0 && plan_[planHead_].at < end) {
        const PlannedChange& p = plan_[planHead_];
        const ScheduledChange change{static_cast<int>(p.at - bufferStart_), p.hz, p.stamp};
        if (written < capacity) {
            changes[written++] = change;
        } else {
            changes[capacity - 1].hz = change.hz;  // no room: the latest tone wins
            changes[capacity - 1].stamp = change.stamp;
        }
        planHead_ = (planHead_ + 1) % kPlanSize;
        --planCount_;
    }
    for (int i = 0; i < written; ++i) {
        if (changes[i].hz != 0 || heardHz_ != 0) {  // silence after silence changes nothing
            quietSince_ = bufferTime_;
        }
        heardHz_ = changes[i].hz;
    }
    return written;
}

// ---------------------------------------------------------------- rendering

int RenderSpeaker(ToneSchedule& schedule, SquareSynth& synth, float* out, int count,
                  ScheduledChange* changes, int capacity) {
    const int n = schedule.NextBuffer(count, changes, capacity);
    int made = 0;
    for (int i = 0; i < n; ++i) {
        if (changes[i].offset > made) {
            synth.Render(out + made, changes[i].offset - made);
            made = changes[i].offset;
        }
        synth.SetTone(changes[i].hz);
    }
    synth.Render(out + made, count - made);
    return n;
}
