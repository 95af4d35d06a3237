// Throughput of the line rasteriser (platform/vga.h Line) in pixels set per second:
// long lines across the screen, the short strokes the game's outlines are made of,
// lines whose ends lie far outside the screen and are clipped to it, and far lines
// that miss it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "machine/machine.h"
#include "platform/vga.h"

namespace {

struct Segment {
    int16_t x1, y1, x2, y2;
};

enum class Kind { OnScreen, Short, FarCrossing, FarOutside };

// The pixels a line sets on the screen, counted on an empty screen: a line never
// sets a pixel twice.
int64_t PixelsOf(const Segment& s) {
    std::memset(machine.pixels, 0, sizeof machine.pixels);
    SetColor(15);
    Line(s.x1, s.y1, s.x2, s.y2);
    int64_t lit = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            lit += machine.pixels[y][x] != 0;
        }
    }
    return lit;
}

std::vector<Segment> MakeSegments(Kind kind) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> screenX(0, kScreenWidth - 1);
    std::uniform_int_distribution<int> screenY(0, kScreenHeight - 1);
    std::uniform_int_distribution<int> stroke(-20, 20);
    std::uniform_int_distribution<int> far(-32000, 32000);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> reach(20000.0, 32000.0);
    std::vector<Segment> segments;
    while (segments.size() < 1024) {
        Segment s{};
        if (kind == Kind::OnScreen) {
            s = {static_cast<int16_t>(screenX(random)), static_cast<int16_t>(screenY(random)),
                 static_cast<int16_t>(screenX(random)), static_cast<int16_t>(screenY(random))};
        } else if (kind == Kind::Short) {
            const int x = screenX(random);
            const int y = screenY(random);
            s = {static_cast<int16_t>(x), static_cast<int16_t>(y),
                 static_cast<int16_t>(x + stroke(random)),
                 static_cast<int16_t>(y + stroke(random))};
        } else if (kind == Kind::FarCrossing) {
            // Both ends 20,000 to 32,000 pixels away on either side of a screen point.
            const double x = screenX(random);
            const double y = screenY(random);
            const double a = angle(random);
            const double d1 = reach(random);
            const double d2 = reach(random);
            auto clamp = [](double v) {
                return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
            };
            s = {clamp(x + d1 * std::cos(a)), clamp(y + d1 * std::sin(a)),
                 clamp(x - d2 * std::cos(a)), clamp(y - d2 * std::sin(a))};
            if (PixelsOf(s) == 0) {
                continue;  // the clamp moved it off the screen
            }
        } else {
            s = {static_cast<int16_t>(far(random)), static_cast<int16_t>(far(random)),
                 static_cast<int16_t>(far(random)), static_cast<int16_t>(far(random))};
        }
        segments.push_back(s);
    }
    return segments;
}

void DrawLines(benchmark::State& state, Kind kind) {
    ResetMachine();
    ResetHeadless(nullptr, 1);
    std::string message;
    GraphStart(message);
    const std::vector<Segment> segments = MakeSegments(kind);
    int64_t pixels = 0;
    int64_t crossing = 0;
    for (const Segment& s : segments) {
        const int64_t lit = PixelsOf(s);
        pixels += lit;
        crossing += lit > 0;
    }
    int colour = 1;
    for (auto _ : state) {
        SetColor(colour);
        colour = colour % 15 + 1;
        for (const Segment& s : segments) {
            Line(s.x1, s.y1, s.x2, s.y2);
        }
        benchmark::ClobberMemory();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pixels_per_s"] =
        benchmark::Counter(runs * static_cast<double>(pixels), benchmark::Counter::kIsRate);
    state.counters["lines_per_s"] = benchmark::Counter(runs * static_cast<double>(segments.size()),
                                                       benchmark::Counter::kIsRate);
    state.counters["pixels_per_line"] = static_cast<double>(pixels) / segments.size();
    state.counters["lines_on_screen_pct"] = 100.0 * crossing / segments.size();
}

}  // namespace

void BM_LineAcrossScreen(benchmark::State& state) {
    DrawLines(state, Kind::OnScreen);
}
BENCHMARK(BM_LineAcrossScreen)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LineShortStroke(benchmark::State& state) {
    DrawLines(state, Kind::Short);
}
BENCHMARK(BM_LineShortStroke)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LineFarCrossing(benchmark::State& state) {
    DrawLines(state, Kind::FarCrossing);
}
BENCHMARK(BM_LineFarCrossing)->Repetitions(5)->ReportAggregatesOnly(true);

// Ends anywhere in the 16-bit range: most lines miss the screen altogether.
void BM_LineFarOutside(benchmark::State& state) {
    DrawLines(state, Kind::FarOutside);
}
BENCHMARK(BM_LineFarOutside)->Repetitions(5)->ReportAggregatesOnly(true);
