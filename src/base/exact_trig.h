// Sine and cosine of a double, correctly rounded (to nearest, ties to even), so that
// the ship's heading has the same bits whichever compiler and C library built the game.
#pragma once

#include <optional>

// sin x and cos x rounded correctly, for every finite x (NaN for an infinity or a NaN).
// |x| < 2^28 is first tried by the quick evaluation below; the slow one takes over where
// the quick one cannot prove its rounding, and for every larger |x|.
double ExactSin(double x);
double ExactCos(double x);

// The two evaluations apart, for the tests and the benchmark.
//
// The quick one works in double-double: it reduces x by pi/2 held to 159 bits, sums the
// series with a proven bound on its error, and answers only when every value inside that
// bound rounds to the same double; otherwise, and for |x| >= 2^28, it gives nothing.
std::optional<double> QuickSin(double x);
std::optional<double> QuickCos(double x);

// The slow one reduces x exactly with big integers (pi from Machin's formula, to as many
// bits as x needs) and sums the series in fixed point, doubling its precision until the
// rounding is decided. It is always right, for every finite x.
double SlowSin(double x);
double SlowCos(double x);
