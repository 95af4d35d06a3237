// The cost of the ship's correctly rounded sine and cosine (base/exact_trig.h), one pair of
// each per frame of flight: ExactSin and ExactCos of the headings a long left turn
// reaches, the C library's std::sin and std::cos of the same for comparison, and the slow
// exact evaluation that takes over where the quick one cannot decide.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/exact_trig.h"

namespace {

// 4096 headings of a left turn from the spawn heading, each step and wrap rounding as the
// ship's do: 160 full turns.
const std::vector<double>& Headings() {
    static const std::vector<double> kHeadings = [] {
        std::vector<double> list;
        double angle = 1.57;
        for (int i = 0; i < 4096; ++i) {
            angle = angle + 0.05;
            if (angle > 6.283185) {
                angle = angle - 6.283185;
            }
            list.push_back(angle);
        }
        return list;
    }();
    return kHeadings;
}

template <double (*Sin)(double), double (*Cos)(double)>
void SineAndCosine(benchmark::State& state) {
    const std::vector<double>& headings = Headings();
    size_t i = 0;
    for (auto _ : state) {
        const double angle = headings[i];
        benchmark::DoNotOptimize(Sin(angle));
        benchmark::DoNotOptimize(Cos(angle));
        i = (i + 1) % headings.size();
    }
}

double LibrarySin(double x) {
    return std::sin(x);
}

double LibraryCos(double x) {
    return std::cos(x);
}

void BM_ExactSinCos(benchmark::State& state) {
    SineAndCosine<ExactSin, ExactCos>(state);
}
BENCHMARK(BM_ExactSinCos)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LibrarySinCos(benchmark::State& state) {
    SineAndCosine<LibrarySin, LibraryCos>(state);
}
BENCHMARK(BM_LibrarySinCos)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SlowSinCos(benchmark::State& state) {
    SineAndCosine<SlowSin, SlowCos>(state);
}
BENCHMARK(BM_SlowSinCos)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
