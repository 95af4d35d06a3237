// The correctly rounded sine and cosine: a table of hard arguments (zeros, tiny ones, the
// doubles nearest multiples of pi/2, values next to a midpoint between two doubles, huge
// ones) against mpmath's values, the quick evaluation giving up where its bound must, and
// the quick and slow evaluations agreeing over the whole range.

#include "base/exact_trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct TrigCase {
    double x;
    double sin;
    double cos;
    // N: sin x (cos x) lies within 2^-N of a last place of a midpoint between two doubles,
    // so that its rounding needs N bits past the double's 53.
    int sinBits;
    int cosBits;
};

// Made by tests/trig/hard_cases.py, which finds the arguments from the mathematics and
// rounds mpmath's values at 3000 bits.
const TrigCase kHardCases[] = {
    // zero
    {0x0p+0, 0x0p+0, 0x1p+0, 0, 0},
    // negative zero
    {-0x0p+0, -0x0p+0, 0x1p+0, 0, 0},
    // the least double
    {0x0.0000000000001p-1022, 0x0.0000000000001p-1022, 0x1p+0, 1, 1},
    // the largest whose cosine is 1
    {0x1.fffffffffffffp-28, 0x1.fffffffffffffp-28, 0x1p+0, 1, 1},
    // the largest whose sine is itself
    {0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-1, 2, 1},
    // the first sine past the rule
    {0x1p-26, 0x1p-26, 0x1.fffffffffffffp-1, 2, 1},
    // the spawn heading
    {0x1.91eb851eb851fp+0, 0x1.fffff55c67bb1p-1, 0x1.a181296fadbfbp-11, 1, 2},
    // the full turn
    {0x1.921fb3fa6defcp+2, -0x1.49d4e1c46983ep-22, 0x1.ffffffffffe57p-1, 4, 1},
    // pi/4 as a double
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1, 2, 1},
    // the quick limit less a half
    {0x1.fffffffp+27, -0x1.927ab2823b59ap-1, -0x1.3c78ca5b8e438p-1, 1, 1},
    // the quick limit
    {0x1p+28, -0x1.f8eef8d66d4eap-1, -0x1.5315d441272dep-3, 1, 2},
    // 1e22
    {0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1, 1, 3},
    // 1e300
    {0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1, 3, 1},
    // the largest double
    {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1, 2, 1},
    // headings reached by turning, nearest a midpoint
    {0x1.1d689ca1cbb08p+1, 0x1.94cd7d3aaa309p-1, -0x1.397e9559d64fcp-1, 2, 23},
    {0x1.36f1023639697p+2, -0x1.fa8c28e67013p-1, 0x1.2a173bc5f35bbp-3, 1, 23},
    {0x1.8da4fca44ba65p+2, -0x1.1e72408fc55ep-4, 0x1.febf17f384d01p-1, 2, 23},
    {0x1.92973969955c6p-2, 0x1.884c92e683677p-2, 0x1.d8efdb68bc565p-1, 22, 3},
    {0x1.a82e87d2fb786p+1, -0x1.5f2ea4fdbac3fp-3, -0x1.f86a9b913a471p-1, 21, 2},
    // the double nearest a multiple of pi/2
    {0x1.921fb54442d18p+0, 0x1p+0, 0x1.1a62633145c07p-54, 1, 1},
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0, 1, 1},
    {0x1.2d97c7f3321d2p+2, -0x1p+0, -0x1.a79394c9e8a0ap-53, 1, 2},
    {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1p+0, 1, 1},
    // x - x^3/6 next to a midpoint
    {0x1.7137449123ef6p-26, 0x1.7137449123ef6p-26, 0x1.ffffffffffffep-1, 53, 1},
    {0x1.7137449123ef7p-26, 0x1.7137449123ef6p-26, 0x1.ffffffffffffep-1, 52, 1},
    {0x1.4f747439b348ap-25, 0x1.4f747439b3489p-25, 0x1.ffffffffffff9p-1, 50, 1},
    {0x1.4f747439b348bp-25, 0x1.4f747439b3489p-25, 0x1.ffffffffffff9p-1, 51, 1},
    {0x1.8db9cb7511e9dp-25, 0x1.8db9cb7511e9bp-25, 0x1.ffffffffffff6p-1, 49, 2},
    {0x1.8db9cb7511e9ep-25, 0x1.8db9cb7511e9bp-25, 0x1.ffffffffffff6p-1, 52, 2},
    {0x1.bcee70ebe7ec9p-25, 0x1.bcee70ebe7ec6p-25, 0x1.ffffffffffff4p-1, 49, 1},
    {0x1.bcee70ebe7ecap-25, 0x1.bcee70ebe7ec6p-25, 0x1.ffffffffffff4p-1, 51, 1},
    {0x1.184a0aa58191fp-24, 0x1.184a0aa58191cp-24, 0x1.fffffffffffedp-1, 49, 1},
    {0x1.184a0aa58192p-24, 0x1.184a0aa58191cp-24, 0x1.fffffffffffedp-1, 50, 1},
    {0x1.30c7efbee12adp-24, 0x1.30c7efbee12a9p-24, 0x1.fffffffffffe9p-1, 48, 2},
    {0x1.30c7efbee12aep-24, 0x1.30c7efbee12a9p-24, 0x1.fffffffffffe9p-1, 51, 2},
    {0x1.45dd7c26e54bbp-24, 0x1.45dd7c26e54b6p-24, 0x1.fffffffffffe6p-1, 50, 1},
    {0x1.45dd7c26e54bcp-24, 0x1.45dd7c26e54b6p-24, 0x1.fffffffffffe6p-1, 48, 1},
    // 1 - x^2/2 next to a midpoint
    {0x1.6a09e667f3bccp-27, 0x1.6a09e667f3bccp-27, 0x1p+0, 1, 53},
    {0x1.6a09e667f3bcdp-27, 0x1.6a09e667f3bcdp-27, 0x1.fffffffffffffp-1, 1, 53},
    {0x1.3988e1409212ep-26, 0x1.3988e1409212ep-26, 0x1.fffffffffffffp-1, 2, 51},
    {0x1.3988e1409212fp-26, 0x1.3988e1409212fp-26, 0x1.ffffffffffffep-1, 2, 51},
    {0x1.94c583ada5b52p-26, 0x1.94c583ada5b51p-26, 0x1.ffffffffffffep-1, 2, 50},
    {0x1.94c583ada5b53p-26, 0x1.94c583ada5b52p-26, 0x1.ffffffffffffdp-1, 2, 52},
    {0x1.deeea11683f49p-26, 0x1.deeea11683f48p-26, 0x1.ffffffffffffdp-1, 1, 51},
    {0x1.deeea11683f4ap-26, 0x1.deeea11683f49p-26, 0x1.ffffffffffffcp-1, 1, 50},
    {0x1.0f876ccdf6cd9p-25, 0x1.0f876ccdf6cd8p-25, 0x1.ffffffffffffcp-1, 1, 49},
    {0x1.0f876ccdf6cdap-25, 0x1.0f876ccdf6cd9p-25, 0x1.ffffffffffffbp-1, 1, 50},
    {0x1.2c2fc595456a7p-25, 0x1.2c2fc595456a6p-25, 0x1.ffffffffffffbp-1, 1, 52},
    {0x1.2c2fc595456a8p-25, 0x1.2c2fc595456a7p-25, 0x1.ffffffffffffap-1, 1, 48},
    {0x1.465655f122ff6p-25, 0x1.465655f122ff5p-25, 0x1.ffffffffffffap-1, 3, 49},
    {0x1.465655f122ff7p-25, 0x1.465655f122ff6p-25, 0x1.ffffffffffff9p-1, 3, 50},
    // 2^-60.5 from a multiple of pi/2
    {0x1.6c6cbc45dc8dep+5, 0x1p+0, -0x1.6d61b58c99c43p-61, 1, 1},
    // 2^-59.5 from a multiple of pi/2
    {0x1.6c6cbc45dc8dep+6, -0x1.6d61b58c99c43p-60, -0x1p+0, 1, 1},
    // 2^-59.0 from a multiple of pi/2
    {0x1.b951f1572eba5p+23, -0x1p+0, -0x1.f54f5227a4e84p-60, 1, 1},
    // 2^-58.5 from a multiple of pi/2
    {0x1.6c6cbc45dc8dep+7, 0x1.6d61b58c99c43p-59, 0x1p+0, 1, 1},
    // 2^-60.9 from a multiple of pi/2
    {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61, 1, 1},
    // 2^-59.9 from a multiple of pi/2
    {0x1.6ac5b262ca1ffp+850, -0x1.14ae72e6ba22fp-60, -0x1p+0, 1, 1},
    // 2^-58.9 from a multiple of pi/2
    {0x1.504cac51f1eafp+131, -0x1p+0, -0x1.0cb604d34f341p-59, 1, 1},
    {0x1.6ac5b262ca1ffp+851, 0x1.14ae72e6ba22fp-59, 0x1p+0, 1, 1},
};

// The same double, bit for bit: the sign of a zero counts.
testing::AssertionResult SameBits(double got, double want) {
    if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << std::hexfloat << got << " instead of " << want;
}

TEST(ExactTrig, HardCasesRoundAsMpmathRoundsThem) {
    for (const TrigCase& c : kHardCases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << "x = " << c.x);
        EXPECT_TRUE(SameBits(ExactSin(c.x), c.sin));
        EXPECT_TRUE(SameBits(ExactCos(c.x), c.cos));
        EXPECT_TRUE(SameBits(SlowSin(c.x), c.sin));
        EXPECT_TRUE(SameBits(SlowCos(c.x), c.cos));
        EXPECT_TRUE(SameBits(ExactSin(-c.x), -c.sin));
        EXPECT_TRUE(SameBits(ExactCos(-c.x), c.cos));
    }
}

// The quick evaluation's bound is 2^-100 of its result, between 2^-48 and 2^-47 of a last
// place: a value nearer than that to a midpoint is left to the slow one, and one it does
// give is right.
TEST(ExactTrig, QuickEvaluationLeavesTheHardestToTheSlowOne) {
    int leftForSlow = 0;
    for (const TrigCase& c : kHardCases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << "x = " << c.x);
        const auto sin = QuickSin(c.x);
        const auto cos = QuickCos(c.x);
        if (c.sinBits >= 48) {
            EXPECT_FALSE(sin.has_value());
        }
        if (c.cosBits >= 48) {
            EXPECT_FALSE(cos.has_value());
        }
        if (std::fabs(c.x) >= 0x1p28) {
            EXPECT_FALSE(sin.has_value() || cos.has_value());
        }
        if (sin) {
            EXPECT_TRUE(SameBits(*sin, c.sin));
        }
        if (cos) {
            EXPECT_TRUE(SameBits(*cos, c.cos));
        }
        leftForSlow += (sin ? 0 : 1) + (cos ? 0 : 1);
    }
    EXPECT_GE(leftForSlow, 30);
}

TEST(ExactTrig, InfinitiesAndNanGiveNan) {
    for (const double x :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(ExactSin(x)));
        EXPECT_TRUE(std::isnan(ExactCos(x)));
        EXPECT_TRUE(std::isnan(SlowSin(x)));
        EXPECT_TRUE(std::isnan(SlowCos(x)));
    }
}

// Both evaluations claim the correctly rounded value, by different means (a double-double
// series after a three-part pi/2, fixed-point big integers after an exact division), so
// wherever the quick one answers the two must agree. The arguments spread evenly over the
// exponents from 2^-27 to 2^40, both signs, by a fixed xorshift sequence.
TEST(ExactTrig, QuickAndSlowEvaluationsAgreeOverTheRange) {
    uint64_t state = 0x9E3779B97F4A7C15;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    constexpr int kArguments = 20000;
    int quick = 0;
    int inQuickRange = 0;
    for (int i = 0; i < kArguments; ++i) {
        const int exponent = static_cast<int>(next() % 68) - 27;
        const double mantissa = 1 + static_cast<double>(next() >> 11) * 0x1p-53;
        const double x = std::ldexp((next() & 1) != 0 ? -mantissa : mantissa, exponent);
        SCOPED_TRACE(testing::Message() << std::hexfloat << "x = " << x);
        const double sin = SlowSin(x);
        const double cos = SlowCos(x);
        const auto quickSin = QuickSin(x);
        const auto quickCos = QuickCos(x);
        if (quickSin) {
            EXPECT_TRUE(SameBits(*quickSin, sin));
        }
        if (quickCos) {
            EXPECT_TRUE(SameBits(*quickCos, cos));
        }
        EXPECT_TRUE(SameBits(ExactSin(-x), -sin));
        EXPECT_TRUE(SameBits(ExactCos(-x), cos));
        if (std::fabs(x) < 0x1p28) {
            ++inQuickRange;
            quick += (quickSin ? 1 : 0) + (quickCos ? 1 : 0);
        }
    }
    // The quick evaluation decides all but a few in 2^40 of random arguments.
    EXPECT_EQ(quick, 2 * inQuickRange);
}

}  // namespace
