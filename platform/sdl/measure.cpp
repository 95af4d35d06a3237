// The measurement logs of the SDL backend: frame ends and key-press latency, for
// bench/. Everything is recorded into memory reserved at start-up and written to
// the files when the program ends, so logging never waits on the disk mid-game.
// Nothing here runs unless ZADER_FRAME_LOG or ZADER_LATENCY_LOG is set: the
// backend calls in through the inline hooks of sdl_parts.h, which test a flag.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_parts.h"

MeasurementLogs measuring{false, false};

namespace {

const char* frameLogPath = nullptr;
std::vector<int64_t> frameLog;

const char* latencyLogPath = nullptr;
std::vector<int64_t> pressesTakenIn;   // received, not yet read by a frame
std::vector<int64_t> pressesAwaiting;  // read by the frame being drawn now
std::vector<std::pair<int64_t, int64_t>> latencyLog;

int64_t RealTimeNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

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
        if (FILE* log = std::fopen(frameLogPath, "w")) {
            for (int64_t ns : frameLog) {
                std::fprintf(log, "%lld\n", static_cast<long long>(ns));
            }
            std::fclose(log);
        }
        frameLogPath = nullptr;
    }
    if (latencyLogPath != nullptr) {
        if (FILE* log = std::fopen(latencyLogPath, "w")) {
            for (const auto& [takenIn, shownAt] : latencyLog) {
                std::fprintf(log, "%lld %lld\n", static_cast<long long>(takenIn),
                             static_cast<long long>(shownAt));
            }
            std::fclose(log);
        }
        latencyLogPath = nullptr;
    }
    measuring = MeasurementLogs{false, false};
}

void LogFrameEnd() {
    if (frameLog.size() < frameLog.capacity()) {
        frameLog.push_back(ClockToNanoseconds(BackendClock()));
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
