// The headings the ship reaches by turning, with their ExactSin and ExactCos, for
// check_turns.py to compare with mpmath: every distinct heading once, in increasing order,
// as three native doubles (heading, sine, cosine) on standard output. On standard error:
// the frames turned, the distinct headings, how many took the slow evaluation, and the
// time of one ExactSin and ExactCos pair.
//
// Usage: zader_turn_angles LEFT RIGHT MIXED
//   LEFT frames of turning left from the spawn heading, RIGHT frames of turning right from
//   it, and MIXED frames of a fixed pseudo-random play of the two keys (held alone, both
//   or neither for 1..64 frames at a time, a new ship every 4096 frames).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/exact_trig.h"

namespace {

// The turn of UpdateShip, rounding as it rounds: each step and each wrap is one double
// operation (tests/unit/ship_test.cpp holds the game to these rules).
constexpr double kSpawnAngle = 1.57;
constexpr double kTurn = 0.05;
constexpr double kFullTurn = 6.283185;

double TurnLeft(double angle) {
    angle = angle + kTurn;
    if (angle > kFullTurn) {
        angle = angle - kFullTurn;
    }
    return angle;
}

double TurnRight(double angle) {
    angle = angle - kTurn;
    if (angle < 0) {
        angle = angle + kFullTurn;
    }
    return angle;
}

void AddTurns(std::vector<double>& angles, long left, long right, long mixed) {
    double angle = kSpawnAngle;
    for (long i = 0; i < left; ++i) {
        angle = TurnLeft(angle);
        angles.push_back(angle);
    }
    angle = kSpawnAngle;
    for (long i = 0; i < right; ++i) {
        angle = TurnRight(angle);
        angles.push_back(angle);
    }
    uint64_t state = 0x2545F4914F6CDD1D;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    angle = kSpawnAngle;
    uint64_t keys = 0;
    long held = 0;
    for (long i = 0; i < mixed; ++i) {
        if (i % 4096 == 0) {
            angle = kSpawnAngle;
        }
        if (held == 0) {
            keys = next() % 4;  // bit 0 left, bit 1 right
            held = static_cast<long>(next() % 64) + 1;
        }
        --held;
        if ((keys & 1) != 0) {
            angle = TurnLeft(angle);
        }
        if ((keys & 2) != 0) {
            angle = TurnRight(angle);
        }
        angles.push_back(angle);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zader_turn_angles LEFT RIGHT MIXED\n");
        return 2;
    }
    std::vector<double> angles;
    AddTurns(angles, std::atol(argv[1]), std::atol(argv[2]), std::atol(argv[3]));
    const size_t frames = angles.size();
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());

    // ExactSin is QuickSin where that answers and SlowSin elsewhere; taken apart here, so
    // that the slow evaluations are counted without evaluating twice.
    std::vector<double> records;
    records.reserve(3 * angles.size());
    long slow = 0;
    for (const double angle : angles) {
        const auto sin = QuickSin(angle);
        const auto cos = QuickCos(angle);
        slow += (sin ? 0 : 1) + (cos ? 0 : 1);
        records.push_back(angle);
        records.push_back(sin ? *sin : SlowSin(angle));
        records.push_back(cos ? *cos : SlowCos(angle));
    }
    // The time of ExactSin and ExactCos themselves, over headings spread round the turn.
    const size_t stride = std::max<size_t>(angles.size() / 100000, 1);
    size_t timed = 0;
    double sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < angles.size(); i += stride) {
        sum += ExactSin(angles[i]) + ExactCos(angles[i]);
        ++timed;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!(sum == sum)) {
        return 1;  // never: keeps the timed calls from being optimised away
    }
    if (std::fwrite(records.data(), sizeof(double), records.size(), stdout) != records.size()) {
        std::perror("zader_turn_angles");
        return 1;
    }
    std::fprintf(stderr,
                 "%zu frames, %zu distinct headings, %ld of %zu values by the slow evaluation, "
                 "%.0f ns a sine and cosine\n",
                 frames, angles.size(), slow, 2 * angles.size(),
                 took.count() * 1e9 / static_cast<double>(timed));
    return 0;
}
