// When the speaker's requests are heard: the stamp of a request (the tick its frame
// began on), whole frames of samples between the changes, the 18 Hz rule on the way,
// the mapping following a device clock that runs fast or slow, jitters or stalls, and
// the queues staying bounded.

#include "machine/speaker/tone_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/frame_clock.h"
#include "machine/speaker/square_synth.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/unit/test_support.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBuffer = 256;
constexpr int kLatency = SquareSynth::kLatency;
constexpr double kFrame = 15360.0 / kTimerInputHz;   // seconds
constexpr double kSamplesPerFrame = kFrame * kRate;  // 617.9

uint64_t Clocks(double seconds) {
    return static_cast<uint64_t>(std::llround(seconds * kTimerInputHz));
}

class SetClock final : public StreamClock {
public:
    uint64_t Now() override { return now; }
    uint64_t now = 0;
};

// A change as heard: the request's stamp and the sample on which the change is centred.
struct Heard {
    uint64_t stamp;
    int64_t centre;
    uint16_t hz;
};

// ---------------------------------------------------------------- frames to samples

// The game's requests on the headless frame clock, recorded with their stamps, played
// through the schedule and the synthesiser on a device that asks for its buffers on
// time: the stream is exactly the wave changed at the samples one delay after the
// ticks, so each tone lasts its frames of samples.
class SpeakerTiming : public GameTest {};

TEST_F(SpeakerTiming, FrameRequestsRenderToWholeFramesOfSamples) {
    SetFastClock();
    WaitForTick();
    // What each frame asks for, as UpdateSound would: -1 is NoSound.
    const std::vector<std::vector<int>> frames = {{1000},  {2000}, {18}, {-1, 700}, {}, {700}, {-1},
                                                  {10000}, {5},    {0},  {-1},      {}, {}};
    std::vector<uint64_t> ticks;
    for (const std::vector<int>& requests : frames) {
        ticks.push_back(HeadlessClock());
        for (int hz : requests) {
            if (hz < 0) {
                NoSound();
            } else {
                Sound(static_cast<uint16_t>(hz));
            }
        }
        WaitForTick();
    }
    // The 18 Hz, 5 Hz and 0 Hz requests never reach the speaker; each request carries
    // the tick its frame began on.
    const std::vector<ToneChange>& tones = HeadlessTones();
    const std::vector<std::pair<int, int>> expected = {{0, 1000}, {1, 2000}, {3, 0},     {3, 700},
                                                       {5, 700},  {6, 0},    {7, 10000}, {10, 0}};
    ASSERT_EQ(tones.size(), expected.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].hz, expected[i].second) << i;
        EXPECT_EQ(tones[i].stamp, ticks[expected[i].first]) << i;
    }

    // A device at exactly 48 kHz asking for its buffers from the clock's start; each
    // request reaches the schedule 2 ms after its tick.
    SetClock clock;
    ToneSchedule schedule(kRate, kBuffer, kLatency, clock);
    SquareSynth synth(kRate);
    const int buffers = static_cast<int>((StampSeconds(ticks.back()) + 0.05) * kRate / kBuffer);
    std::vector<float> stream(static_cast<size_t>(buffers) * kBuffer);
    std::vector<Heard> heard;
    size_t next = 0;
    for (int k = 0; k < buffers; ++k) {
        const double now = static_cast<double>(k) * kBuffer / kRate;
        while (next < tones.size() && StampSeconds(tones[next].stamp) + 0.002 <= now) {
            schedule.Request(tones[next].stamp, tones[next].hz);
            ++next;
        }
        clock.now = Clocks(now);
        ScheduledChange changes[8];
        const int n =
            RenderSpeaker(schedule, synth, stream.data() + k * kBuffer, kBuffer, changes, 8);
        for (int i = 0; i < n; ++i) {
            heard.push_back(Heard{changes[i].stamp,
                                  schedule.BufferStart() + changes[i].offset + kLatency,
                                  changes[i].hz});
        }
    }
    EXPECT_EQ(schedule.LateChanges(), 0u);

    // A silence and a tone in one frame are one change; the rest are heard in order,
    // each centred on the sample one delay after its tick.
    const std::vector<std::pair<int, int>> changes = {{0, 1000}, {1, 2000},  {3, 700}, {5, 700},
                                                      {6, 0},    {7, 10000}, {10, 0}};
    ASSERT_EQ(heard.size(), changes.size());
    SquareSynth reference(kRate);
    std::vector<float> expectedStream;
    for (size_t i = 0; i < changes.size(); ++i) {
        const uint64_t tick = ticks[changes[i].first];
        EXPECT_EQ(heard[i].stamp, tick);
        EXPECT_EQ(heard[i].hz, changes[i].second);
        const auto centre = static_cast<int64_t>(
            std::nearbyint((StampSeconds(tick) + schedule.DelaySeconds()) * kRate));
        EXPECT_EQ(heard[i].centre, centre) << "change " << i;
        std::vector<float> piece(static_cast<size_t>(centre - kLatency) - expectedStream.size());
        reference.Render(piece.data(), static_cast<int>(piece.size()));
        expectedStream.insert(expectedStream.end(), piece.begin(), piece.end());
        reference.SetTone(static_cast<uint16_t>(changes[i].second));
        if (i > 0) {
            const int held = changes[i].first - changes[i - 1].first;
            EXPECT_NEAR(static_cast<double>(heard[i].centre - heard[i - 1].centre),
                        held * kSamplesPerFrame, 1.0)
                << "a tone held " << held << " frames";
        }
    }
    std::vector<float> rest(stream.size() - expectedStream.size());
    reference.Render(rest.data(), static_cast<int>(rest.size()));
    expectedStream.insert(expectedStream.end(), rest.begin(), rest.end());
    EXPECT_TRUE(stream == expectedStream) << "the stream is not the wave changed at those samples";
}

// ---------------------------------------------------------------- following the device

struct DeviceCase {
    const char* name;
    double pace;         // samples the device takes per second, against 48 kHz
    double jitter;       // seconds a buffer may be asked for early or late
    int burst;           // buffers asked for at once when the device starts
    double seconds;      // of play
    double lengthError;  // samples a tone of one frame may be off once the line is found
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.name;
}

// The game asks for a new tone on every frame, each request a little after its tick;
// the device asks for its buffers at its own pace with jitter. Every change must be
// heard, in order, one frame of the device's samples after the one before, and one
// fixed delay after its stamp on the device's own clock, for the whole run.
class DeviceClock : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceClock, DelayStaysFixedAndEveryChangeIsHeard) {
    const DeviceCase& d = GetParam();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double start = 0.05;  // the device's first buffers
    const double perBuffer = kBuffer / (kRate * d.pace);
    auto bufferTime = [&](long k) {
        const double jitter = k < d.burst ? 0.0 : d.jitter * (2.0 * unit(random) - 1.0);
        return start + static_cast<double>(std::max(0L, k - d.burst)) * perBuffer + jitter;
    };
    // When the device hands over a sample, on its own steady clock.
    auto sampleTime = [&](int64_t sample) {
        return start + static_cast<double>(sample - d.burst * kBuffer) / (kRate * d.pace);
    };

    SetClock clock;
    ToneSchedule schedule(kRate, kBuffer, kLatency, clock);
    const double firstTick = 0.1;
    const long frames = static_cast<long>((d.seconds - 0.5) / kFrame);
    long requested = 0;
    double nextArrival = firstTick + 0.0002;
    std::vector<Heard> heard;
    heard.reserve(static_cast<size_t>(frames));
    int mostPlanned = 0;
    for (long k = 0;; ++k) {
        const double now = bufferTime(k);
        if (now > d.seconds) {
            break;
        }
        while (requested < frames && nextArrival <= now) {
            schedule.Request(Clocks(firstTick + static_cast<double>(requested) * kFrame),
                             static_cast<uint16_t>(requested % 2 == 0 ? 1000 : 1500));
            ++requested;
            // The frame's wake-up and its work: 0.1 to 1.5 ms after the tick.
            nextArrival = firstTick + static_cast<double>(requested) * kFrame + 0.0001 +
                          0.0014 * unit(random);
        }
        clock.now = Clocks(now);
        ScheduledChange changes[8];
        const int n = schedule.NextBuffer(kBuffer, changes, 8);
        for (int i = 0; i < n; ++i) {
            heard.push_back(Heard{changes[i].stamp,
                                  schedule.BufferStart() + changes[i].offset + kLatency,
                                  changes[i].hz});
        }
        mostPlanned = std::max(mostPlanned, schedule.Planned());
    }

    EXPECT_EQ(schedule.LateChanges(), 0u);
    EXPECT_EQ(schedule.Restarts(), 0u);
    EXPECT_LE(mostPlanned, 2) << "changes wait beyond the delay";
    ASSERT_EQ(static_cast<long>(heard.size()), frames) << "changes skipped or merged";
    const double delay = schedule.DelaySeconds();
    double worstLength = 0.0;
    double worstDelay = 0.0;
    double worstSettledDelay = 0.0;
    double earlyMean = 0.0;  // the delay's mean over the run's second minute (or tenth)
    double lateMean = 0.0;   // and over its last
    long earlyCount = 0;
    long lateCount = 0;
    const double window = std::min(60.0, d.seconds / 10);
    for (size_t j = 0; j < heard.size(); ++j) {
        const double stamp = firstTick + static_cast<double>(j) * kFrame;
        ASSERT_EQ(heard[j].stamp, Clocks(stamp)) << "change " << j << " out of order";
        const double off = sampleTime(heard[j].centre) - stamp - delay;
        worstDelay = std::max(worstDelay, std::fabs(off));
        if (stamp >= 1.0) {  // the line has been found
            worstSettledDelay = std::max(worstSettledDelay, std::fabs(off));
            if (j > 0) {
                const double length = static_cast<double>(heard[j].centre - heard[j - 1].centre);
                worstLength = std::max(worstLength, std::fabs(length - kSamplesPerFrame * d.pace));
            }
        }
        if (stamp >= window && stamp < 2 * window) {
            earlyMean += off;
            ++earlyCount;
        }
        if (stamp >= d.seconds - 0.5 - window) {
            lateMean += off;
            ++lateCount;
        }
    }
    EXPECT_LE(worstLength, d.lengthError) << "samples off a frame of the device's samples";
    EXPECT_LE(worstSettledDelay, 0.0005) << "seconds off the delay once settled";
    EXPECT_LE(worstDelay, 0.002) << "seconds off the delay while the line is found";
    EXPECT_NEAR(lateMean / lateCount, earlyMean / earlyCount, 0.00005) << "the delay drifts";
}

INSTANTIATE_TEST_SUITE_P(
    , DeviceClock,
    ::testing::Values(DeviceCase{"SteadyAtTheNominalRate", 1.00, 0.0, 0, 600, 1.0},
                      DeviceCase{"FivePercentFastForAnHour", 1.05, 0.0, 0, 3600, 1.0},
                      DeviceCase{"FivePercentSlowForAnHour", 0.95, 0.0, 0, 3600, 1.0},
                      DeviceCase{"FivePercentFastJitteringAfterABurst", 1.05, 0.0005, 3, 3600, 4.0},
                      DeviceCase{"FivePercentSlowJitteringAfterABurst", 0.95, 0.0005, 3, 3600, 4.0},
                      DeviceCase{"FiveTimesFastLikeTheDiskDriverWithAShortDelay", 5.0, 0.0002, 0,
                                 600, 4.0}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// A device on a busy machine, as SDL's disk driver is: every buffer takes its own
// time, 2 % either way, and every ten seconds the device falls behind for a while
// (150 ms of buffers asked for 40 % late, 60 ms lost). The line must follow without
// ever placing a change before the buffer in which it is handed over.
TEST(ToneSchedule, FollowsAWanderingDeviceWithoutPlacingAChangeLate) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double perBuffer = kBuffer / kRate;
    std::vector<double> times;  // when each buffer is asked for
    double t = 0.05;
    while (t < 600.0) {
        times.push_back(t);
        const double phase = std::fmod(t, 10.0);
        const double slow = phase > 5.0 && phase < 5.15 ? 1.4 : 1.0;
        t += perBuffer * slow * (1.0 + 0.02 * (2.0 * unit(random) - 1.0));
    }
    // When a sample is handed over: between the times of its buffer and the next.
    auto handed = [&](int64_t sample) {
        const auto k = static_cast<size_t>(sample / kBuffer);
        const double within = static_cast<double>(sample % kBuffer) / kBuffer;
        return times[k] + within * (times[k + 1] - times[k]);
    };
    SetClock clock;
    ToneSchedule schedule(kRate, kBuffer, kLatency, clock);
    const double firstTick = 0.1;
    long requested = 0;
    std::vector<Heard> heard;
    for (size_t k = 0; k + 1 < times.size(); ++k) {
        while (firstTick + static_cast<double>(requested) * kFrame + 0.0008 <= times[k] &&
               firstTick + static_cast<double>(requested) * kFrame < 599.0) {
            schedule.Request(Clocks(firstTick + static_cast<double>(requested) * kFrame),
                             static_cast<uint16_t>(requested % 2 == 0 ? 300 : 600));
            ++requested;
        }
        clock.now = Clocks(times[k]);
        ScheduledChange changes[8];
        const int n = schedule.NextBuffer(kBuffer, changes, 8);
        for (int i = 0; i < n; ++i) {
            heard.push_back(Heard{changes[i].stamp,
                                  schedule.BufferStart() + changes[i].offset + kLatency,
                                  changes[i].hz});
        }
    }
    EXPECT_EQ(schedule.LateChanges(), 0u);
    EXPECT_EQ(schedule.Restarts(), 0u);
    ASSERT_EQ(static_cast<long>(heard.size()), requested) << "changes skipped or merged";
    double least = 1.0;
    double most = 0.0;
    for (const Heard& h : heard) {
        const double delay = handed(h.centre) - StampSeconds(h.stamp);
        least = std::min(least, delay);
        most = std::max(most, delay);
    }
    EXPECT_GE(least, schedule.DelaySeconds() - 0.003);
    EXPECT_LE(most, schedule.DelaySeconds() + 0.060) << "later than the time the device lost";
}

// The device stops asking for a third of a second (the stream pauses) while the game
// goes on: the changes of the pause are late and sound at once, the line starts again,
// and a second later the delay is what it was.
TEST(ToneSchedule, StartsItsLineAgainAfterTheDeviceStalls) {
    const double stallAt = 5.0;
    const double stall = 0.3;
    const double perBuffer = kBuffer / kRate;
    SetClock clock;
    ToneSchedule schedule(kRate, kBuffer, kLatency, clock);
    long requested = 0;
    std::vector<Heard> heard;
    int64_t stallSample = -1;
    for (long k = 0;; ++k) {
        double now = static_cast<double>(k) * perBuffer;
        if (now >= stallAt) {
            if (stallSample < 0) {
                stallSample = k * kBuffer;
            }
            now += stall;
        }
        if (now > 10.0) {
            break;
        }
        while (0.1 + static_cast<double>(requested) * kFrame + 0.0005 <= now) {
            schedule.Request(Clocks(0.1 + static_cast<double>(requested) * kFrame),
                             static_cast<uint16_t>(400 + requested % 7));
            ++requested;
        }
        clock.now = Clocks(now);
        ScheduledChange changes[8];
        const int n = schedule.NextBuffer(kBuffer, changes, 8);
        for (int i = 0; i < n; ++i) {
            heard.push_back(Heard{changes[i].stamp,
                                  schedule.BufferStart() + changes[i].offset + kLatency,
                                  changes[i].hz});
        }
    }
    EXPECT_EQ(schedule.Restarts(), 1u);
    EXPECT_LE(schedule.LateChanges(), static_cast<uint64_t>(stall / kFrame) + 2);
    for (size_t j = 1; j < heard.size(); ++j) {
        ASSERT_GT(heard[j].centre, heard[j - 1].centre) << "changes out of order";
    }
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().hz, 400 + (requested - 1) % 7) << "the last request is not the tone";
    for (const Heard& h : heard) {
        const double stamp = StampSeconds(h.stamp);
        if (stamp < stallAt + stall + 1.0) {
            continue;
        }
        const double handed = static_cast<double>(h.centre) / kRate + stall;
        EXPECT_NEAR(handed - stamp, schedule.DelaySeconds(), 0.0005) << "stamped " << stamp;
    }
}

// Nothing queues without bound: with the device stopped the game's requests keep only
// the latest, and when it asks again the last request is the tone.
TEST(ToneSchedule, KeepsOnlyItsQueueWhileTheDeviceIsStopped) {
    SetClock clock;
    ToneSchedule schedule(kRate, kBuffer, kLatency, clock);
    ScheduledChange changes[8];
    clock.now = Clocks(0.01);
    schedule.NextBuffer(kBuffer, changes, 8);
    const int requests = 100000;
    for (int i = 0; i < requests; ++i) {
        schedule.Request(Clocks(0.02 + i * kFrame), static_cast<uint16_t>(100 + i % 1000));
    }
    clock.now = Clocks(0.03 + requests * kFrame);
    const int n = schedule.NextBuffer(kBuffer, changes, 8);
    ASSERT_EQ(n, 1) << "the stale requests all sound at once: only the last is heard";
    EXPECT_EQ(changes[0].offset, 0);
    EXPECT_EQ(changes[0].hz, 100 + (requests - 1) % 1000);
    EXPECT_EQ(schedule.LateChanges(), static_cast<uint64_t>(ToneSchedule::kQueueSize));
    EXPECT_EQ(schedule.Planned(), 0);
}

}  // namespace
