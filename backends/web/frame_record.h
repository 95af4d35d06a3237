// A record of the latest game frames, for the page's tests and benchmark: the tick
// each frame began on, when the frame wait returned, and the BIOS tick count then.
// Filling it costs a few stores a frame; the page reads it through test_exports.cpp.
#pragma once

#include <cstdint>

constexpr int kFrameRecordSize = 8192;  // 105 s of frames at 77.68 Hz

struct FrameRecord {
    uint64_t count;  // frames recorded since the start; entry i % size is frame i
    double tickClock[kFrameRecordSize];  // the frame's tick, in timer input clocks
    double endClock[kFrameRecordSize];   // when the frame wait returned
    uint32_t biosTicks[kFrameRecordSize];
};

extern FrameRecord frameRecord;

inline void RecordFrame(FrameRecord& record, uint64_t tickClock, uint64_t endClock,
                        uint32_t biosTicks) {
    const uint64_t i = record.count % kFrameRecordSize;
    record.tickClock[i] = static_cast<double>(tickClock);
    record.endClock[i] = static_cast<double>(endClock);
    record.biosTicks[i] = biosTicks;
    ++record.count;
}
