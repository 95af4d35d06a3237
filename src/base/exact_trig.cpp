// Correctly rounded sine and cosine: a quick double-double evaluation with a proven error
// bound, and an exact big-integer one for the arguments whose rounding that bound leaves
// open. Both are plain IEEE double and integer arithmetic, the same on every build.
//
// Sections: arguments of their own | double-double | the quick evaluation | big integers |
// the slow evaluation | sine and cosine

#include "base/exact_trig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Every operation must round once, to double: no wider registers (the x87's) and no
// fused multiply-adds (the build compiles this file with -ffp-contract=off).
static_assert(FLT_EVAL_METHOD == 0, "doubles are evaluated as doubles");
static_assert(std::numeric_limits<double>::is_iec559, "IEEE doubles");
#ifdef __FAST_MATH__
#error "the error-free sums and products below need IEEE arithmetic, not -ffast-math"
#endif

namespace {

// ---------------------------------------------------------------- arguments of their own

// Below these, sin x rounds to x and cos x to 1: |sin x - x| < |x|^3 / 6, which is less
// than a quarter of x's last place (the gap below a power of two is half of one) when
// x^2 < 1.5 * 2^-52, and 1 - cos x < x^2 / 2 stays under 2^-54, half the gap below 1.
constexpr double kSinIsX = 0x1p-26;
constexpr double kCosIsOne = 0x1p-27;

// The value of the arguments that need no evaluation: NaN for an infinity or a NaN, x
// for sin of a tiny x (keeping the sign of zero), 1 for cos of a tiny x.
std::optional<double> OwnValue(double x, bool cosine) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (!cosine && std::fabs(x) < kSinIsX) {
        return x;
    }
    if (cosine && std::fabs(x) < kCosIsOne) {
        return 1.0;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- double-double

// A double-double: the real hi + lo, with |lo| at most half a unit in hi's last place.
// u = 2^-53 below is the unit roundoff of a double.
struct Dd {
    double hi;
    double lo;
};

// a + b exactly (Knuth), for any a and b.
Dd TwoSum(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    return {s, (a - aPart) + (b - bPart)};
}

// a + b exactly (Dekker), when |a| >= |b| or a is 0.
Dd FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as two halves of 26 bits each (Veltkamp), whose products are exact.
Dd Split(double a) {
    constexpr double kSplitter = 0x1p27 + 1;
    const double c = kSplitter * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker), without a fused multiply-add.
Dd TwoProduct(double a, double b) {
    const double p = a * b;
    const Dd x = Split(a);
    const Dd y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// x + y, within 3u^2 of the exact sum relative to it, cancellation or not (the
// "accurate" sum of Joldes, Muller and Popescu, 2017).
Dd Add(Dd x, Dd y) {
    const Dd s = TwoSum(x.hi, y.hi);
    const Dd t = TwoSum(x.lo, y.lo);
    const Dd v = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(v.hi, t.lo + v.lo);
}

// x * y, within 9u^2 of the exact product relative to it: hi * hi is exact, the two
// cross products and their two sums round once each (u^2 of |xy| for each cross product
// and 2u^2 and 3u^2 for the sums), and lo * lo (under u^2) is left out.
Dd Mul(Dd x, Dd y) {
    const Dd p = TwoProduct(x.hi, y.hi);
    const double cross = x.hi * y.lo + x.lo * y.hi;
    return FastTwoSum(p.hi, p.lo + cross);
}

Dd Negate(Dd x) {
    return {-x.hi, -x.lo};
}

// ---------------------------------------------------------------- the quick evaluation

// pi/2 as a sum of three doubles, each the nearest double to what the ones before leave;
// the sum is within 2^-163 of pi/2. 2/pi to the nearest double picks the multiple.
constexpr double kHalfPi1 = 0x1.921fb54442d18p+0;
constexpr double kHalfPi2 = 0x1.1a62633145c07p-54;
constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// The quick reduction's range. Below it the multiple k < 2^28 keeps the reduced argument
// within pi/4 + 2^-24 and the reduction's error under 2^-104 |r| + k 2^-152.
constexpr double kQuickLimit = 0x1p28;

// The Taylor coefficients, each the nearest double-double to its value: (-1)^n / (2n+1)!
// for the sine, (-1)^n / (2n)! for the cosine, n = 0..13.
// (tests/trig/check_constants.py recomputes them, and the figures of the comments here.)
constexpr int kTerms = 14;
constexpr Dd kSinCoefficients[kTerms] = {
    {0x1p+0, 0x0p+0},
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},
};
constexpr Dd kCosCoefficients[kTerms] = {
    {0x1p+0, 0x0p+0},
    {-0x1p-1, -0x0p+0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd16540p-143},
};

// The quick evaluations' error relative to their result: for |r| <= pi/4 + 2^-24 the
// series left out is under 2^-112 of the sine and 2^-107 of the cosine, the terms summed
// in plain double are off by under 2^-112 and 2^-107, and the rounding errors of the
// double-double products and sums (the bounds above, followed through Horner's scheme)
// come to under 17u^2 of the sine and 15u^2 of the cosine. 2^-100 is 64u^2.
constexpr double kSeriesError = 0x1p-100;

// x reduced to r = x - k pi/2 with |r| <= pi/4 + 2^-24, as a double-double within
// `error` of the exact r, and k mod 4.
struct Reduced {
    Dd r;
    int quadrant;
    double error;
};

// a >= 0 and a < kQuickLimit. k pi/2 is subtracted as the exact products of k with the
// three parts; a - k * kHalfPi1 is exact, the rest is summed in double-double.
Reduced Reduce(double a) {
    // The nearest whole number (ties to even), by the rounding of an addition at 2^52.
    constexpr double kRoundingShift = 0x1.8p52;
    const double k = (a * kTwoOverPi + kRoundingShift) - kRoundingShift;
    if (k == 0) {
        return {{a, 0}, 0, 0};
    }
    const Dd p1 = TwoProduct(k, kHalfPi1);
    const Dd p2 = TwoProduct(k, kHalfPi2);
    const Dd p3 = TwoProduct(k, kHalfPi3);
    const Dd head = TwoSum(a, -p1.hi);
    const Dd tail = Add(Add({p1.lo, 0}, p2), p3);
    const Dd r = Add(head, Negate(tail));
    // The last sum's 3u^2 of r; the tail's two sums, each 3u^2 of |tail| < k 2^-51.7; and
    // k times what the three parts miss of pi/2.
    const double error = 0x1p-104 * std::fabs(r.hi) + k * 0x1p-152;
    return {r, static_cast<int>(static_cast<int64_t>(k) & 3), error};
}

// The terms from this one on are summed in plain double: they are under 2^-62 of the
// sine's sum and 2^-58 of the cosine's, so their rounding (under 10u of them) is under
// 2^-112 and 2^-107 of the result.
constexpr int kDoubleTerms = 9;

// sum of c[n] z^n by Horner's scheme, in double-double for the first kDoubleTerms.
Dd Series(const Dd (&c)[kTerms], Dd z) {
    double tail = c[kTerms - 1].hi;
    for (int n = kTerms - 2; n >= kDoubleTerms; --n) {
        tail = c[n].hi + tail * z.hi;
    }
    Dd sum = {tail, 0};
    for (int n = kDoubleTerms - 1; n >= 0; --n) {
        sum = Add(c[n], Mul(sum, z));
    }
    return sum;
}

// The gap from |y| (a normal double) down to the next double towards 0: a unit in its last
// place, or half of one at a power of 2. (The bits are copied: the browser build's C++
// library has no std::bit_cast.)
double GapBelow(double y) {
    const double magnitude = std::fabs(y);
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const uint64_t exponent = bits >> 52;
    const uint64_t lastPlace = (exponent - 52) << 52;  // 2^(e - 52) as a double's bits
    double gap = 0;
    std::memcpy(&gap, &lastPlace, sizeof gap);
    return (bits & ((uint64_t{1} << 52) - 1)) == 0 ? 0.5 * gap : gap;
}

// The double nearest to y, if every real within `error` of y rounds to it.
std::optional<double> DecidedRounding(Dd y, double error) {
    // Only a normal y.hi with 52 bits of exponent room below it: the quick results are
    // above 2^-70, and a zero or a subnormal result is left to the slow evaluation.
    if (!(std::fabs(y.hi) >= 0x1p-960)) {
        return std::nullopt;
    }
    // Half the gap below, the smaller one at a power of 2, less 2^-45 of it for the
    // rounding of the sum on the left.
    const double room = (0.5 - 0x1p-45) * GapBelow(y.hi);
    if (std::fabs(y.lo) + error < room) {
        return y.hi;
    }
    return std::nullopt;
}

std::optional<double> Quick(double x, bool cosine) {
    if (const auto own = OwnValue(x, cosine)) {
        return own;
    }
    const double a = std::fabs(x);
    if (!(a < kQuickLimit)) {
        return std::nullopt;
    }
    const Reduced reduced = Reduce(a);
    // cos a = sin(a + pi/2): the cosine is the sine one quadrant on.
    const int quadrant = (reduced.quadrant + (cosine ? 1 : 0)) & 3;
    const Dd r = reduced.r;
    const Dd z = Mul(r, r);
    Dd y = (quadrant & 1) != 0 ? Series(kCosCoefficients, z) : Mul(r, Series(kSinCoefficients, z));
    if ((quadrant & 2) != 0) {
        y = Negate(y);
    }
    if (!cosine && x < 0) {
        y = Negate(y);
    }
    // sin and cos change by at most the change of their argument.
    return DecidedRounding(y, reduced.error + kSeriesError * std::fabs(y.hi));
}

// ---------------------------------------------------------------- big integers

// A natural number in base 2^32, the lowest digit first, without leading zero digits
// (zero is empty).
using Big = std::vector<uint32_t>;

void Trim(Big& a) {
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
}

Big FromU64(uint64_t value) {
    Big a = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    Trim(a);
    return a;
}

int BitLength(const Big& a) {
    if (a.empty()) {
        return 0;
    }
    int bits = 32 * static_cast<int>(a.size() - 1);
    for (uint32_t top = a.back(); top != 0; top >>= 1) {
        ++bits;
    }
    return bits;
}

bool Bit(const Big& a, int index) {
    const auto digit = static_cast<size_t>(index / 32);
    return digit < a.size() && ((a[digit] >> (index % 32)) & 1) != 0;
}

// Whether any of the bits below `index` is set.
bool AnyBitBelow(const Big& a, int index) {
    const auto digits = static_cast<size_t>(index / 32);
    for (size_t i = 0; i < digits && i < a.size(); ++i) {
        if (a[i] != 0) {
            return true;
        }
    }
    const uint32_t mask = (uint32_t{1} << (index % 32)) - 1;
    return digits < a.size() && (a[digits] & mask) != 0;
}

Big ShiftLeft(const Big& a, int bits) {
    if (a.empty()) {
        return a;
    }
    const auto digits = static_cast<size_t>(bits / 32);
    const int rest = bits % 32;
    Big out(digits + a.size() + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        const uint64_t moved = uint64_t{a[i]} << rest;
        out[i + digits] |= static_cast<uint32_t>(moved);
        out[i + digits + 1] |= static_cast<uint32_t>(moved >> 32);
    }
    Trim(out);
    return out;
}

// floor(a / 2^bits)
Big ShiftRight(const Big& a, int bits) {
    const auto digits = static_cast<size_t>(bits / 32);
    if (digits >= a.size()) {
        return {};
    }
    const int rest = bits % 32;
    Big out(a.size() - digits, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        uint64_t window = a[i + digits];
        if (i + digits + 1 < a.size()) {
            window |= uint64_t{a[i + digits + 1]} << 32;
        }
        out[i] = static_cast<uint32_t>(window >> rest);
    }
    Trim(out);
    return out;
}

int Compare(const Big& a, const Big& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

Big Plus(const Big& a, const Big& b) {
    const Big& longer = a.size() >= b.size() ? a : b;
    const Big& shorter = a.size() >= b.size() ? b : a;
    Big out(longer.size() + 1, 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        carry += uint64_t{longer[i]} + (i < shorter.size() ? shorter[i] : 0);
        out[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    out[longer.size()] = static_cast<uint32_t>(carry);
    Trim(out);
    return out;
}

// a - b, for a >= b.
Big Minus(const Big& a, const Big& b) {
    Big out(a.size(), 0);
    int64_t borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int64_t digit = int64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        borrow = digit < 0 ? 1 : 0;
        digit += borrow * (int64_t{1} << 32);
        out[i] = static_cast<uint32_t>(digit);
    }
    Trim(out);
    return out;
}

Big Times(const Big& a, const Big& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    Big out(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            carry += uint64_t{a[i]} * b[j] + out[i + j];
            out[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        out[i + b.size()] = static_cast<uint32_t>(carry);
    }
    Trim(out);
    return out;
}

// floor(a / divisor), divisor > 0.
Big DividedBy(const Big& a, uint32_t divisor) {
    Big out(a.size(), 0);
    uint64_t remainder = 0;
    for (size_t i = a.size(); i-- > 0;) {
        remainder = (remainder << 32) | a[i];
        out[i] = static_cast<uint32_t>(remainder / divisor);
        remainder %= divisor;
    }
    Trim(out);
    return out;
}

// The remainder of a / b (b > 0) by shifting and subtracting; the quotient's two lowest
// bits go to `quotientMod4`.
Big Remainder(Big a, const Big& b, int& quotientMod4) {
    quotientMod4 = 0;
    const int shift = BitLength(a) - BitLength(b);
    for (int i = shift; i >= 0; --i) {
        const Big shifted = ShiftLeft(b, i);
        if (Compare(a, shifted) >= 0) {
            a = Minus(a, shifted);
            if (i < 2) {
                quotientMod4 |= 1 << i;
            }
        }
    }
    return a;
}

// ---------------------------------------------------------------- the slow evaluation

// A value in fixed point (units of 2^-bits) and a bound on its error in those units.
struct Fixed {
    Big value;
    uint64_t error;
};

// atan(1/m) 2^bits from its series, each term too small by less than 2 units.
Big ArctanOfInverse(uint32_t m, int bits) {
    Big power = DividedBy(ShiftLeft(FromU64(1), bits), m);  // 2^bits / m^(2n+1)
    Big sum = power;
    bool subtract = true;
    for (uint32_t n = 3; !power.empty(); n += 2) {
        power = DividedBy(power, m * m);
        const Big term = DividedBy(power, n);
        sum = subtract ? Minus(sum, term) : Plus(sum, term);
        subtract = !subtract;
    }
    return sum;
}

// pi/2 2^bits, less than 2 units from the truth: Machin's pi = 16 atan(1/5) -
// 4 atan(1/239), with 32 bits to spare for the terms' errors (at most 32 units a term of
// the first, 8 of the second: under 2^20 units for up to 100,000 bits).
Big HalfPi(int bits) {
    constexpr int kGuard = 32;
    const int wide = bits + 1 + kGuard;
    const Big pi =
        Minus(ShiftLeft(ArctanOfInverse(5, wide), 4), ShiftLeft(ArctanOfInverse(239, wide), 2));
    return ShiftRight(pi, kGuard + 2);
}

// sin t (or cos t) from its Taylor series in fixed point, t = `t` 2^-bits in [0, pi/4 +
// 2^-bits]. Every product and quotient rounds down, so each term comes out below the
// truth by less than 3 units (an error of e becomes at most (0.62 e + 1) / d + 1 with a
// divisor d >= 2); the terms stop where they reach 0, leaving a tail under 3 units.
Fixed TaylorSeries(const Big& t, int bits, bool cosine) {
    const Big tSquared = ShiftRight(Times(t, t), bits);
    Big term = cosine ? ShiftLeft(FromU64(1), bits) : t;
    Big added = term;
    Big taken;
    uint64_t terms = 1;
    for (uint32_t n = cosine ? 1 : 2; !term.empty(); n += 2) {
        term = DividedBy(ShiftRight(Times(term, tSquared), bits), n * (n + 1));
        Big& into = terms % 2 == 1 ? taken : added;
        into = Plus(into, term);
        ++terms;
    }
    return {Minus(added, taken), 3 * terms + 3};
}

// The lowest 64 bits of a.
uint64_t Low64(const Big& a) {
    return (a.empty() ? 0 : uint64_t{a[0]}) | (a.size() > 1 ? uint64_t{a[1]} << 32 : 0);
}

// `value` 2^-bits rounded to the nearest double (ties to even); value > 0 and the result
// a normal double.
double RoundToDouble(const Big& value, int bits) {
    const int dropped = std::max(BitLength(value) - 53, 0);
    uint64_t m = Low64(ShiftRight(value, dropped));
    if (dropped > 0 && Bit(value, dropped - 1) &&
        (AnyBitBelow(value, dropped - 1) || (m & 1) != 0)) {
        ++m;  // 2^53 at most, still exact
    }
    return std::ldexp(static_cast<double>(m), dropped - bits);
}

double Slow(double x, bool cosine) {
    if (const auto own = OwnValue(x, cosine)) {
        return *own;
    }
    // |x| = mantissa 2^exponent with a 53-bit mantissa.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    for (int bits = 128;; bits *= 2) {
        // The multiple k < 2^(exponent + 53) times the error of pi/2 (under 2 units of
        // 2^-reduceBits) stays under half a unit of 2^-bits.
        const int reduceBits = std::max(bits + std::max(exponent + 53, 0) + 2, -exponent);
        const Big halfPi = HalfPi(reduceBits);
        int quadrant = 0;
        Big r = Remainder(ShiftLeft(FromU64(mantissa), exponent + reduceBits), halfPi, quadrant);
        // r in [0, pi/2): past pi/4, take r - pi/2 one quadrant on, whose sine is negative.
        bool negative = false;
        if (Compare(ShiftLeft(r, 1), halfPi) > 0) {
            r = Minus(halfPi, r);
            negative = true;
            ++quadrant;
        }
        // The shift adds less than a unit to the reduction's half.
        const Big t = ShiftRight(r, reduceBits - bits);
        quadrant = (quadrant + (cosine ? 1 : 0)) & 3;
        const bool useCosine = (quadrant & 1) != 0;
        Fixed y = TaylorSeries(t, bits, useCosine);
        y.error += 2;  // sin and cos change by at most the change of their argument
        bool negated = (quadrant & 2) != 0;
        if (!useCosine && negative) {
            negated = !negated;
        }
        if (!cosine && x < 0) {
            negated = !negated;
        }
        const Big error = FromU64(y.error);
        if (Compare(y.value, error) <= 0) {
            continue;
        }
        const double low = RoundToDouble(Minus(y.value, error), bits);
        const double high = RoundToDouble(Plus(y.value, error), bits);
        if (low == high) {
            return negated ? -low : low;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- sine and cosine

std::optional<double> QuickSin(double x) {
    return Quick(x, false);
}

std::optional<double> QuickCos(double x) {
    return Quick(x, true);
}

double SlowSin(double x) {
    return Slow(x, false);
}

double SlowCos(double x) {
    return Slow(x, true);
}

double ExactSin(double x) {
    if (const auto quick = QuickSin(x)) {
        return *quick;
    }
    return SlowSin(x);
}

double ExactCos(double x) {
    if (const auto quick = QuickCos(x)) {
        return *quick;
    }
    return SlowCos(x);
}
