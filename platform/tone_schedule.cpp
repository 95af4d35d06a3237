// The speaker's timing: requests from the game thread, the delay-locked loop that
// follows the audio device's pace, and the changes placed at their samples.
//
// Sections: stamps | requests | following the device | placing the changes | rendering

#include "platform/tone_schedule.h"

#include <algorithm>
#include <cmath>

#include "platform/square_synth.h"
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
    if (queueCount_ == kQueueSize) {
        // The audio side has stopped asking: the oldest request would be long past
        // when it comes back, and a later one decides the tone anyway.
        queueHead_ = (queueHead_ + 1) % kQueueSize;
        --queueCount_;
    }
    queue_[(queueHead_ + queueCount_) % kQueueSize] = QueuedRequest{stamp, hz};
    ++queueCount_;
}

// ---------------------------------------------------------------- following the device
//
// The line from the clock to the stream's samples is found in two stages. For its first
// half second the device's pace is a least-squares line through the times at which the
// buffers were asked for: it finds a pace far from the nominal one (SDL's disk driver
// with a short delay runs five times fast) within a few buffers, and is hardly moved by
// one late buffer. From then on a delay-locked loop (after F. Adriaensen, "Using a DLL
// to filter time") foresees when the next buffer will be asked for and corrects its
// line and its pace by the error it finds there. Its bandwidth is a trade: wide
// enough to follow a device whose pace wanders (the disk driver's, by a percent within
// seconds), narrow enough that the jitter of single buffers hardly moves the line.

namespace {

constexpr double kFitSeconds = 0.5;     // of stream, fitted before the loop takes over
constexpr int kBurstBuffers = 8;        // buffers asked for at once among the first few
constexpr double kBurstGap = 0.05;      // (a twentieth of a buffer apart) are a burst
constexpr double kLoopHz = 0.5;         // the loop's bandwidth
constexpr double kLostSeconds = 0.040;  // an error beyond this (or four buffers): start again
constexpr double kMaxLoopGain = 0.3;    // keeps a long buffer's loop stable

}  // namespace

void ToneSchedule::StartLine(double now) {
    following_ = true;
    fitting_ = true;
    fitTime_ = now;
    fitStart_ = nextStart_;
    fitCount_ = 0;
    fitX_ = fitY_ = fitXX_ = fitXY_ = 0.0;
    followed_ = 0.0;
}

void ToneSchedule::FollowDevice(double now, int count) {
    if (!following_) {
        StartLine(now);
    } else if (fitting_ && fitCount_ < kBurstBuffers &&
               now - fitLast_ < kBurstGap * count / rate_) {
        StartLine(now);  // a device filling its queue at the start: the line begins after it
    } else if (std::fabs(now - nextTime_) > std::max(kLostSeconds, 4 * count * secondsPerSample_)) {
        ++restarts_;  // a stall, or a new device: the line starts again at this buffer
        StartLine(now);
    }
    if (fitting_) {
        const auto x = static_cast<double>(nextStart_ - fitStart_);
        const double y = now - fitTime_;
        fitLast_ = now;
        ++fitCount_;
        fitX_ += x;
        fitY_ += y;
        fitXX_ += x * x;
        fitXY_ += x * y;
        const double n = fitCount_;
        const double spread = n * fitXX_ - fitX_ * fitX_;
        double at = y;
        if (fitCount_ >= 2 && spread > 0.0) {
            // A burst of buffers at the start (a device filling its queue) must not
            // make the pace absurd: between eight times fast and eight times slow.
            secondsPerSample_ =
                std::clamp((n * fitXY_ - fitX_ * fitY_) / spread, 0.125 / rate_, 8.0 / rate_);
            at = (fitY_ - secondsPerSample_ * fitX_) / n + secondsPerSample_ * x;
        }
        bufferTime_ = fitTime_ + at;
        nextTime_ = bufferTime_ + count * secondsPerSample_;
        followed_ += count * secondsPerSample_;
        fitting_ = followed_ < kFitSeconds;
        return;
    }
    const double period = count * secondsPerSample_;
    const double error = now - nextTime_;
    const double w = std::min(kMaxLoopGain, 2 * M_PI * kLoopHz * period);
    bufferTime_ = nextTime_;
    nextTime_ += std::sqrt(2.0) * w * error + period;
    secondsPerSample_ += w * w * error / count;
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
    FollowDevice(StampSeconds(bufferClock_), count);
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
        if (at < bufferStart_) {
            at = bufferStart_;  // its sample has been handed over: as soon as possible
            ++late_;
        }
        at = std::min(std::max(at, lastAt_), furthest);
        Plan(PlannedChange{at, taken[i].hz, taken[i].stamp});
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
