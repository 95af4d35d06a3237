// zader_speaker_analyse: what a capture of zader_speaker_capture (SDL's disk audio
// driver, 32-bit float mono at 48 kHz) sounds like, shot by shot.
//
// Usage: zader_speaker_analyse CAPTURE [AUDIO_LOG]
//
// For every shot sweep: where each of its fifteen tones begins and ends, found from the
// wave itself (the zero crossings on both sides of a change of pitch fix the sample at
// which the pitch changed, because the phase runs on across the change), and the
// strongest component of each tone that is no harmonic of it (a Blackman-Harris window
// over the tone's inside, a zero-padded DFT). With the backend's audio log
// (ZADER_AUDIO_LOG) it also shows the delay from each request's stamp to the moment its
// change of tone was handed to SDL, over the whole capture, and how much that drifts.
//
// Sections: the capture | tones of a sweep | spectrum | the audio log | report

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/fft.h"

namespace {

constexpr double kRate = 48000.0;  // samples per second of the wave, as written
constexpr double kLevel = 0.12;    // the speaker's level in the backend
constexpr int kTones = 15;
constexpr double kShotHz[kTones] = {10000, 7000, 4900, 3430, 2401, 1681, 1176, 824,
                                    576,   404,  282,  198,  138,  97,   68};
constexpr double kFrameSeconds = 15360.0 / 1193182.0;

// ---------------------------------------------------------------- the capture

struct Capture {
    const float* samples = nullptr;
    size_t count = 0;
};

bool MapCapture(const char* path, Capture& capture) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    fstat(fd, &info);
    capture.count = static_cast<size_t>(info.st_size) / sizeof(float);
    if (capture.count == 0) {
        close(fd);
        return true;
    }
    void* data = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) {
        return false;
    }
    capture.samples = static_cast<const float*>(data);
    return true;
}

// A stretch of sound between two silences (runs of at least kSilence exact zeros).
struct Sweep {
    size_t first;  // first non-zero sample
    size_t last;   // one past the last non-zero sample
};

constexpr size_t kSilence = 512;

std::vector<Sweep> FindSweeps(const Capture& capture) {
    std::vector<Sweep> sweeps;
    size_t i = 0;
    const float* x = capture.samples;
    while (i < capture.count) {
        while (i < capture.count && x[i] == 0.0f) {
            ++i;
        }
        if (i == capture.count) {
            break;
        }
        const size_t first = i;
        size_t lastNonZero = i;
        size_t zeros = 0;
        while (i < capture.count && zeros < kSilence) {
            if (x[i] == 0.0f) {
                ++zeros;
            } else {
                zeros = 0;
                lastNonZero = i;
            }
            ++i;
        }
        if (zeros < kSilence) {
            break;  // the capture ends inside this sound
        }
        sweeps.push_back(Sweep{first, lastNonZero + 1});
    }
    return sweeps;
}

// ---------------------------------------------------------------- tones of a sweep

struct SweepTones {
    bool complete = false;
    double bounds[kTones + 1];  // where tone i begins is bounds[i], where it ends bounds[i + 1]
};

// Where the wave first rises through half the level (the middle of the step that
// starts the sound), and where it last falls through it.
double Onset(const float* x, const Sweep& s) {
    const double half = kLevel / 2;
    for (size_t i = s.first; i < s.last; ++i) {
        const double a = std::fabs(x[i]);
        if (a >= half) {
            const double b = i > 0 ? std::fabs(x[i - 1]) : 0.0;
            return static_cast<double>(i) - 1.0 + (half - b) / (a - b);
        }
    }
    return static_cast<double>(s.first);
}

double Offset(const float* x, const Sweep& s) {
    const double half = kLevel / 2;
    for (size_t i = s.last; i-- > s.first;) {
        const double a = std::fabs(x[i]);
        if (a >= half) {
            const double b = std::fabs(x[i + 1]);
            return static_cast<double>(i) + (a - half) / (a - b);
        }
    }
    return static_cast<double>(s.last);
}

// The sample at which the pitch changed from `fa` to `fb` inside the half-cycle from
// crossing ca to crossing cb: the phase runs on, so the two pieces make half a cycle.
double ChangeInside(double ca, double cb, double fa, double fb) {
    return (kRate / 2 + ca * fa - cb * fb) / (fa - fb);
}

// Within a tone the zero crossings are evenly spaced, half a cycle apart, and the
// phase runs on across a change of pitch: crossing k of the sweep lies at
// offset + k * halfCycle of its own tone. Each tone's offset is fitted to a few of its
// crossings beside the change (the pitch is known, only the offset is unknown), and the
// change is where the two tones' lines give the same count of half-cycles.
struct Line {
    double offset = 0.0;
    double residual = 0.0;  // sum of squares
};

Line FitLine(const std::vector<double>& c, size_t from, size_t to, double halfCycle) {
    Line line;
    for (size_t k = from; k < to; ++k) {
        line.offset += c[k] - static_cast<double>(k) * halfCycle;
    }
    line.offset /= static_cast<double>(to - from);
    for (size_t k = from; k < to; ++k) {
        const double r = c[k] - static_cast<double>(k) * halfCycle - line.offset;
        line.residual += r * r;
    }
    return line;
}

SweepTones TimeTones(const float* x, const Sweep& s) {
    SweepTones result;
    const double onset = Onset(x, s);
    const double offset = Offset(x, s);
    std::vector<double> crossings;
    for (size_t i = s.first + 1; i < s.last; ++i) {
        const double t = static_cast<double>(i);
        if ((x[i - 1] > 0.0f) != (x[i] > 0.0f) && t > onset + 0.5 && t < offset) {
            crossings.push_back(t - 1.0 + x[i - 1] / (x[i - 1] - x[i]));
        }
    }
    auto half = [](int tone) { return kRate / (2.0 * kShotHz[tone]); };
    // Walk the half-cycles: the sweep moves on to the next tone at the first two
    // half-cycles in a row that are nearer the next tone's length than this one's (one
    // is enough where the two lengths differ by more than the wave's steps of a sample).
    // The crossings around that place are then split between the two tones where
    // their lines fit best.
    result.bounds[0] = onset;
    int tone = 0;
    size_t toneStart = 0;  // the tone's first crossing
    const size_t n = crossings.size();
    for (size_t j = 0; j + 1 < n && tone + 1 < kTones; ++j) {
        auto nearerNext = [&](size_t k) {
            const double h = crossings[k + 1] - crossings[k];
            return std::fabs(h - half(tone + 1)) < std::fabs(h - half(tone));
        };
        const bool coarse = half(tone + 1) - half(tone) < 3.0;
        if (!nearerNext(j) || (coarse && (j + 2 >= n || !nearerNext(j + 1)))) {
            continue;
        }
        const double ha = half(tone);
        const double hb = half(tone + 1);
        const size_t reachB = std::clamp<size_t>(static_cast<size_t>(500.0 / hb), 2, 8);
        auto outside = [&](double p, size_t k) {  // how far p lies outside half-cycle k
            const double d = p - std::clamp(p, crossings[k], crossings[k + 1]);
            return d * d;
        };
        double bestCost = 1e300;
        size_t split = j + 1;
        double where = crossings[j];
        for (size_t cut = std::max(toneStart + 1, j >= 1 ? j - 1 : 0); cut <= j + 2 && cut < n;
             ++cut) {
            const size_t fromA = cut - std::min<size_t>(cut - toneStart, 8);
            size_t toB = cut + 1;  // the next tone's crossings: as long as they keep its pace
            while (toB < std::min(n, cut + reachB) &&
                   std::fabs(crossings[toB] - crossings[toB - 1] - hb) < 2.0) {
                ++toB;
            }
            const Line a = FitLine(crossings, fromA, cut, ha);
            const Line b = FitLine(crossings, cut, toB, hb);
            const double p = (a.offset / ha - b.offset / hb) / (1.0 / ha - 1.0 / hb);
            // The change must lie in the half-cycle between the two tones' crossings.
            double cost = a.residual + b.residual + outside(p, cut - 1);
            if (toB == cut + 1 && toB < n) {
                // A next tone of one crossing: the half-cycle after it holds the change
                // to the tone after that, or (the last tone) is the next tone's own.
                if (tone + 2 < kTones) {
                    cost += outside(ChangeInside(crossings[cut], crossings[cut + 1],
                                                 kShotHz[tone + 1], kShotHz[tone + 2]),
                                    cut);
                } else {
                    const double d = crossings[cut + 1] - crossings[cut] - hb;
                    cost += d * d;
                }
            }
            if (cost < bestCost) {
                bestCost = cost;
                split = cut;
                where = std::clamp(p, crossings[cut - 1], crossings[cut]);
            }
        }
        result.bounds[++tone] = where;
        toneStart = split;
        j = split;  // the next tone's first half-cycle begins at its first crossing
    }
    if (tone == kTones - 2) {
        // The last tone may be too short for a half-cycle of its own: the change to it
        // then lies in the half-cycle that ends in its only crossing.
        for (size_t k = n - 1; k-- > toneStart;) {
            const double p =
                ChangeInside(crossings[k], crossings[k + 1], kShotHz[tone], kShotHz[tone + 1]);
            if (p > crossings[k] && p < crossings[k + 1]) {
                result.bounds[++tone] = p;
                break;
            }
        }
    }
    result.bounds[kTones] = offset;
    result.complete = tone == kTones - 1;
    return result;
}

// ---------------------------------------------------------------- spectrum

struct Alias {
    bool measured = false;
    double db = 0.0;  // relative to the fundamental
    double hz = 0.0;
};

// The strongest component of x[from, to) that lies away from every multiple of hz.
// Blackman-Harris (sidelobes below -92 dB) keeps the leakage of the harmonics out;
// its main lobe is four bins of the stretch wide on each side.
Alias StrongestAlias(const float* x, size_t from, size_t to, double hz) {
    Alias alias;
    const size_t len = to > from ? to - from : 0;
    const double lobe = 4.5 * kRate / static_cast<double>(len);
    if (len < 64 || hz < 2.5 * lobe) {
        return alias;  // too short to tell the harmonics apart
    }
    constexpr size_t kFft = 16384;
    std::vector<std::complex<double>> a(kFft);
    for (size_t i = 0; i < len && i < kFft; ++i) {
        const double p = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(len - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[i] = x[from + i] * w;
    }
    Fft(a);
    const double bin = kRate / kFft;
    double fundamental = 0.0;
    double worst = 0.0;
    for (size_t i = 0; i <= kFft / 2; ++i) {
        const double f = static_cast<double>(i) * bin;
        const double m = std::abs(a[i]);
        const double k = std::round(f / hz);
        if (std::fabs(f - hz) <= lobe) {
            fundamental = std::max(fundamental, m);
        }
        if (std::fabs(f - k * hz) <= lobe) {
            continue;
        }
        if (m > worst) {
            worst = m;
            alias.hz = f;
        }
    }
    alias.measured = fundamental > 0.0;
    alias.db = 20.0 * std::log10(std::max(worst, 1e-300) / fundamental);
    return alias;
}

// ---------------------------------------------------------------- the audio log

struct LogBuffer {
    double start;  // first sample of the buffer
    double ns;     // when it was handed to SDL
};

struct LogChange {
    double stampNs;
    double centre;  // the sample where the change is heard
};

struct LogTotals {
    long late = -1;  // changes placed after their sample was handed over; -1: not logged
    long restarts = -1;
    long rests = -1;  // the audio side's sleeps through silences; -1: not logged
    long long longestWakeNs = 0;
};

bool ReadLog(const char* path, std::vector<LogBuffer>& buffers, std::vector<LogChange>& changes,
             LogTotals& totals) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "buffer") {
            LogBuffer b{};
            fields >> b.start >> b.ns;
            buffers.push_back(b);
        } else if (kind == "change") {
            LogChange c{};
            int hz = 0;
            fields >> c.stampNs >> c.centre >> hz;
            changes.push_back(c);
        } else if (kind == "late") {
            std::string word;
            fields >> totals.late >> word >> totals.restarts;
            if (fields >> word >> totals.rests >> word >> totals.longestWakeNs) {
                // a log that knows the rests
            } else {
                totals.rests = -1;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- report

struct Range {
    double lo = 1e300, hi = -1e300, sum = 0.0;
    long n = 0;
    void Add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        ++n;
    }
    double Mean() const { return n > 0 ? sum / static_cast<double>(n) : 0.0; }
};

void ReportDelays(const char* path) {
    std::vector<LogBuffer> buffers;
    std::vector<LogChange> changes;
    LogTotals totals;
    if (!ReadLog(path, buffers, changes, totals) || buffers.size() < 2) {
        std::printf("\nno audio log in %s\n", path);
        return;
    }
    std::vector<double> at;     // stamp, seconds
    std::vector<double> delay;  // ms
    size_t k = 0;
    for (const LogChange& c : changes) {
        while (k + 2 < buffers.size() && buffers[k + 1].start <= c.centre) {
            ++k;
        }
        const LogBuffer& a = buffers[k];
        const LogBuffer& b = buffers[k + 1];
        if (c.centre < a.start || c.centre >= b.start + (b.start - a.start)) {
            continue;  // outside the logged buffers
        }
        const double ns = a.ns + (c.centre - a.start) * (b.ns - a.ns) / (b.start - a.start);
        at.push_back(c.stampNs * 1e-9);
        delay.push_back((ns - c.stampNs) * 1e-6);
    }
    if (delay.size() < 2) {
        std::printf("\nthe audio log has too few changes\n");
        return;
    }
    const double span = at.back() - at.front();
    const double seconds = (buffers.back().ns - buffers.front().ns) * 1e-9 /
                           ((buffers.back().start - buffers.front().start) / kRate);
    Range all;
    Range first;
    Range last;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < delay.size(); ++i) {
        all.Add(delay[i]);
        const double t = at[i] - at.front();
        if (t < span / 10) {
            first.Add(delay[i]);
        }
        if (t > span * 9 / 10) {
            last.Add(delay[i]);
        }
        sx += t;
        sy += delay[i];
        sxx += t * t;
        sxy += t * delay[i];
    }
    const double n = static_cast<double>(delay.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);  // ms per second
    std::vector<double> sorted = delay;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted[static_cast<size_t>(p * (n - 1))]; };
    std::printf(
        "\ndelay from a request's stamp to its change handed to SDL (%zu changes, "
        "%.1f s, %zu buffers)\n",
        delay.size(), span, buffers.size());
    std::printf("  device pace: %.4f s of the system clock per second of samples at 48 kHz\n",
                seconds);
    std::printf("  mean %.3f ms, min %.3f, p1 %.3f, p99 %.3f, max %.3f\n", all.Mean(), all.lo,
                pct(0.01), pct(0.99), all.hi);
    std::printf("  first tenth: mean %.3f ms (%.3f..%.3f); last tenth: mean %.3f ms (%.3f..%.3f)\n",
                first.Mean(), first.lo, first.hi, last.Mean(), last.lo, last.hi);
    if (span >= 600.0) {
        std::printf("  drift (least-squares slope): %+.4f ms per hour\n", slope * 3600.0);
    } else {
        std::printf("  drift: a capture of ten minutes or more tells\n");
    }
    if (totals.late >= 0) {
        std::printf(
            "  changes placed late (their sample already handed over): %ld; the device's "
            "pace lost and found again: %ld times\n",
            totals.late, totals.restarts);
    }
    if (totals.rests >= 0) {
        std::printf(
            "  rests through silences: %ld, the longest wake from a request to its "
            "buffer %.3f ms\n",
            totals.rests, static_cast<double>(totals.longestWakeNs) * 1e-6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CAPTURE [AUDIO_LOG]\n", argv[0]);
        return 2;
    }
    Capture capture;
    if (!MapCapture(argv[1], capture)) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const std::vector<Sweep> sweeps = FindSweeps(capture);
    Range lengths[kTones];
    Range all;
    Range firstFour;
    Alias worst[kTones];
    std::vector<double> aliasDb[kTones];
    long complete = 0;
    for (const Sweep& s : sweeps) {
        const SweepTones t = TimeTones(capture.samples, s);
        if (!t.complete) {
            continue;
        }
        ++complete;
        for (int i = 0; i < kTones; ++i) {
            const double len = t.bounds[i + 1] - t.bounds[i];
            lengths[i].Add(len);
            all.Add(len);
            if (i < 4) {
                firstFour.Add(len);
            }
            constexpr double kEdge = 24.0;  // keep the changes of pitch out of the window
            const auto from = static_cast<size_t>(std::ceil(t.bounds[i] + kEdge));
            const auto to = static_cast<size_t>(std::floor(t.bounds[i + 1] - kEdge));
            const Alias a = StrongestAlias(capture.samples, from, to, kShotHz[i]);
            if (a.measured) {
                aliasDb[i].push_back(a.db);
                if (!worst[i].measured || a.db > worst[i].db) {
                    worst[i] = a;
                }
            }
        }
    }
    std::printf("%s: %zu samples (%.1f s at 48 kHz), %zu sounds, %ld complete sweeps\n", argv[1],
                capture.count, static_cast<double>(capture.count) / kRate, sweeps.size(), complete);
    if (complete > 0) {
        const double frame = all.Mean();
        std::printf(
            "one frame is %.1f samples on average here (%.1f at exactly 48 kHz); the device "
            "runs %.2f %% %s\n",
            frame, kFrameSeconds * kRate, std::fabs(frame / (kFrameSeconds * kRate) - 1) * 100,
            frame > kFrameSeconds * kRate ? "fast" : "slow");
        std::printf(
            "\n tone     Hz   length in samples: min    mean     max   (ms at 48 kHz)"
            "      strongest alias: median  worst  at Hz\n");
        for (int i = 0; i < kTones; ++i) {
            const Range& r = lengths[i];
            std::printf("%5d %6.0f %24.1f %7.1f %7.1f   (%5.2f..%5.2f)", i + 1, kShotHz[i], r.lo,
                        r.Mean(), r.hi, r.lo / 48.0, r.hi / 48.0);
            if (!aliasDb[i].empty()) {
                std::vector<double>& v = aliasDb[i];
                std::sort(v.begin(), v.end());
                std::printf("   %24.1f %6.1f %6.0f", v[v.size() / 2], worst[i].db, worst[i].hz);
            }
            std::printf("\n");
        }
        std::printf(
            "\nthe first four tones: %.2f to %.2f ms at 48 kHz (spread %.2f ms); every tone: "
            "%.1f to %.1f samples (spread %.1f)\n",
            firstFour.lo / 48.0, firstFour.hi / 48.0, (firstFour.hi - firstFour.lo) / 48.0, all.lo,
            all.hi, all.hi - all.lo);
    }
    if (argc == 3) {
        ReportDelays(argv[2]);
    }
    return 0;
}
