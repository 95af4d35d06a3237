// The measurement logs of the SDL backend, for bench/: frame ends, key-press latency,
// and the speaker's buffers and changes. Everything is recorded into memory reserved
// at start-up and written to the files when the program ends, so logging never waits
// on the disk mid-game. Nothing here runs unless ZADER_FRAME_LOG, ZADER_LATENCY_LOG or
// ZADER_AUDIO_LOG is set: the backend calls in through the inline hooks of
// sdl_parts.h, which test a flag.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "backends/sdl/sdl_parts.h"
#include "machine/backend.h"
#include "machine/speaker/square_synth.h"
#include "machine/speaker/tone_schedule.h"

MeasurementLogs measuring{false, false, false};

namespace {

const char* frameLogPath = nullptr;
std::vector<int64_t> frameLog;

const char* latencyLogPath = nullptr;
std::vector<int64_t> pressesTakenIn;   // received, not yet read by a frame
std::vector<int64_t> pressesAwaiting;  // read by the frame being drawn now
std::vector<std::pair<int64_t, int64_t>> latencyLog;

const char* audioLogPath = nullptr;
struct AudioLogBuffer {
    int64_t start;
    int64_t ns;
};
struct AudioLogChange {
    int64_t stampNs;
    int64_t centre;
    uint16_t hz;
};
std::vector<AudioLogBuffer> audioLogBuffers;  // audio thread only while the device is open
std::vector<AudioLogChange> audioLogChanges;

int64_t RealTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void StartAudioLog() {
    audioLogPath = std::getenv("ZADER_AUDIO_LOG");
    measuring.audio = audioLogPath != nullptr;
    audioLogBuffers.clear();  // a device opened again starts a log of its own
    audioLogChanges.clear();
    if (measuring.audio) {
        audioLogBuffers.reserve(1 << 21);  // about three hours of 256-sample buffers
        audioLogChanges.reserve(1 << 20);  // and of frames
    }
}

void LogAudioBuffer(const ToneSchedule& schedule, const ScheduledChange* changes, int count) {
    if (audioLogBuffers.size() < audioLogBuffers.capacity()) {
        audioLogBuffers.push_back(
            AudioLogBuffer{schedule.BufferStart(), ClockToNanoseconds(schedule.BufferClock())});
    }
    for (int i = 0; i < count && audioLogChanges.size() < audioLogChanges.capacity(); ++i) {
        audioLogChanges.push_back(AudioLogChange{
            ClockToNanoseconds(changes[i].stamp),
            schedule.BufferStart() + changes[i].offset + SquareSynth::kLatency, changes[i].hz});
    }
}

void WriteAudioLog(const ToneSchedule& schedule) {
    if (!measuring.audio) {
        return;
    }
    measuring.audio = false;
    if (FILE* log = std::fopen(audioLogPath, "wb")) {
        for (const AudioLogBuffer& b : audioLogBuffers) {
            std::fprintf(log, "buffer %lld %lld\n", static_cast<long long>(b.start),
                         static_cast<long long>(b.ns));
        }
        for (const AudioLogChange& c : audioLogChanges) {
            std::fprintf(log, "change %lld %lld %u\n", static_cast<long long>(c.stampNs),
                         static_cast<long long>(c.centre), c.hz);
        }
        std::fprintf(log, "late %llu restarts %llu rests %llu longest_wake_ns %lld\n",
                     static_cast<unsigned long long>(schedule.LateChanges()),
                     static_cast<unsigned long long>(schedule.Restarts()),
                     static_cast<unsigned long long>(schedule.Rests()),
                     static_cast<long long>(ClockToNanoseconds(schedule.LongestWake())));
        std::fclose(log);
    }
    audioLogPath = nullptr;
}

void StartMeasurementLogs() {
    frameLogPath = std::getenv("ZADER_FRAME_LOG");
    measuring.frames = frameLogPath != nullptr;
    if (measuring.frames) {
        frameLog.reserve(1 << 22);  // about 15 hours of frames, allocated once
    }
    latencyLogPath = std::getenv("ZADER_LATENCY_LOG");
    measuring.latency = latencyLogPath != nullptr;
    if (measuring.latency) {
        pressesTakenIn.reserve(1024);
        pressesAwaiting.reserve(1024);
        latencyLog.reserve(1 << 20);
    }
}

void WriteMeasurementLogs() {
    if (frameLogPath != nullptr) {
        if (FILE* log = std::fopen(frameLogPath, "wb")) {
            for (int64_t ns : frameLog) {
                std::fprintf(log, "%lld\n", static_cast<long long>(ns));
            }
            std::fclose(log);
        }
        frameLogPath = nullptr;
    }
    if (latencyLogPath != nullptr) {
        if (FILE* log = std::fopen(latencyLogPath, "wb")) {
            for (const auto& [takenIn, shownAt] : latencyLog) {
                std::fprintf(log, "%lld %lld\n", static_cast<long long>(takenIn),
                             static_cast<long long>(shownAt));
            }
            std::fclose(log);
        }
        latencyLogPath = nullptr;
    }
    measuring.frames = false;
    measuring.latency = false;  // the audio log is written when the sound device has closed
}

void LogFrameEnd() {
    if (frameLog.size() < frameLog.capacity()) {
        frameLog.push_back(ClockToNanoseconds(RealClock()));
    }
}

void LogPressTakenIn() {
    if (pressesTakenIn.size() < pressesTakenIn.capacity()) {
        pressesTakenIn.push_back(RealTimeNs());
    }
}

void LogPressesShown() {
    if (pressesAwaiting.empty()) {
        return;
    }
    const int64_t shownAt = RealTimeNs();
    for (int64_t takenIn : pressesAwaiting) {
        if (latencyLog.size() < latencyLog.capacity()) {
            latencyLog.emplace_back(takenIn, shownAt);
        }
    }
    pressesAwaiting.clear();
}

void LogFrameStarts() {
    pressesAwaiting.insert(pressesAwaiting.end(), pressesTakenIn.begin(), pressesTakenIn.end());
    pressesTakenIn.clear();
}
