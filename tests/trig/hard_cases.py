#!/usr/bin/env python3
"""Finds the arguments of the table in tests/unit/exact_trig_test.cpp and prints its rows:
each argument with its sine and cosine rounded to the nearest double by mpmath at 3000 bits,
and for each how close it lies to a midpoint between two doubles: N for a distance under
2^-N of the double's last place (so its rounding needs N bits past the double's 53).

The hard cases are found from the mathematics, not taken from any list:
- near 0, sin x = x - x^3/6 + ... and cos x = 1 - x^2/2 + ...: as the mantissa m of x grows,
  the correction passes the midpoints between doubles in steps of about 2^-50 of a last
  place, so the m nearest to each crossing gives a value within about 2^-50 of a midpoint;
- the doubles nearest a multiple of pi/2, from the continued fraction of 2^e 2/pi for each
  exponent e: the best denominator below 2^53 is the mantissa of the closest double;
- the ship's headings that check_turns.py reports nearest a midpoint.
Usage: hard_cases.py (a minute or so)."""

import math
from fractions import Fraction

from mpmath import mp, mpf, sin, cos, floor, nint

PRECISION = 3000


def nearest(value):
    """value rounded to the nearest double, and the bits past 53 its rounding needs."""
    # |value| = f 2^e with f in [0.5, 1): the last place of its binade is 2^(e - 53).
    exponent = mp.frexp(abs(value))[1]
    scaled = abs(value) / mpf(2) ** (exponent - 53)
    hardness = -float(mp.log(abs(scaled - floor(scaled) - mpf(0.5)), 2))
    result = math.ldexp(float(nint(scaled)), exponent - 53)
    return (result if value > 0 else -result), hardness


def row(x, why):
    mp.prec = PRECISION
    x = float(x)
    if x == 0:
        return x, x, 1.0, 0, 0, why  # mpmath has no signed zero: sin keeps x's sign
    s, sh = nearest(sin(mpf(x)))
    c, ch = nearest(cos(mpf(x)))
    return x, s, c, sh, ch, why


def series_crossings(cosine, binade, count):
    """Mantissas m in [2^52, 2^53) of x = m 2^(binade - 52) where x^3/6 (or x^2/2) minus
    the next term sits nearest a midpoint, for the first `count` midpoints."""
    mp.prec = PRECISION
    found = []
    scale = Fraction(2) ** (binade - 52)
    # The last place of sin x is x's (2^(binade - 52)); of cos x below 1, 2^-53.
    place = scale if not cosine else Fraction(1, 2**53)

    def offset(m):
        x = m * scale
        if cosine:
            correction = x**2 / 2 - x**4 / 24 + x**6 / 720
        else:
            correction = x**3 / 6 - x**5 / 120 + x**7 / 5040
        return correction / place

    low, high = 2**52, 2**53 - 1
    first = math.floor(offset(low) - Fraction(1, 2)) + 1
    for j in range(first, first + count):
        target = j + Fraction(1, 2)
        if offset(high) < target:
            break
        a, b = low, high
        while b - a > 1:
            mid = (a + b) // 2
            if offset(mid) < target:
                a = mid
            else:
                b = mid
        for m in (a, b):
            found.append(float(m * scale))
    return found


def near_multiples(exponents):
    """For each e, the double m 2^e (m < 2^53) nearest a multiple of pi/2."""
    found = []
    for e in exponents:
        mp.prec = PRECISION
        alpha = (mpf(2) ** e * 2 / mp.pi) % 1
        # Convergents of alpha's continued fraction: the best m is the largest q < 2^53.
        p0, q0, p1, q1 = 0, 1, 1, 0
        value = alpha
        best = None
        for _ in range(200):
            a = int(floor(value))
            p0, q0, p1, q1 = p1, q1, a * p1 + p0, a * q1 + q0
            if q1 >= 2**53:
                break
            if q1 > 0:
                best = q1
            frac = value - a
            if frac == 0:
                break
            value = 1 / frac
        if best:
            found.append(math.ldexp(best, e))
    return found


def short_hex(x):
    """x in C's hexadecimal form without the mantissa's trailing zeros."""
    text = x.hex()
    mantissa, exponent = text.split("p")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def distance_to_multiple(x):
    mp.prec = PRECISION
    quotient = mpf(x) / (mp.pi / 2)
    return abs(quotient - nint(quotient)) * mp.pi / 2


def main():
    rows = []
    for x, why in [(0.0, "zero"), (-0.0, "negative zero"), (5e-324, "the least double"),
                   (math.ldexp(1, -27) * (1 - 2**-53), "the largest whose cosine is 1"),
                   (math.ldexp(1, -26) * (1 - 2**-53), "the largest whose sine is itself"),
                   (math.ldexp(1, -26), "the first sine past the rule"),
                   (1.57, "the spawn heading"), (6.283185, "the full turn"),
                   (math.pi / 4, "pi/4 as a double"), (2**28 - 0.5, "the quick limit less a half"),
                   (2**28, "the quick limit"), (1e22, "1e22"), (1e300, "1e300"),
                   (1.7976931348623157e308, "the largest double")]:
        rows.append(row(x, why))
    # The hardest of the four million headings that check_turns.py checks.
    for x in ("0x1.1d689ca1cbb08p+1", "0x1.36f1023639697p+2", "0x1.8da4fca44ba65p+2",
              "0x1.92973969955c6p-2", "0x1.a82e87d2fb786p+1"):
        rows.append(row(float.fromhex(x), "headings reached by turning, nearest a midpoint"))
    for x in (math.pi / 2, math.pi, 3 * math.pi / 2, 2 * math.pi):
        rows.append(row(x, "the double nearest a multiple of pi/2"))
    for binade in (-26, -25, -24):
        for x in series_crossings(False, binade, 3):
            rows.append(row(x, "x - x^3/6 next to a midpoint"))
    for binade in (-27, -26, -25):
        for x in series_crossings(True, binade, 3):
            rows.append(row(x, "1 - x^2/2 next to a midpoint"))
    # The closest of them to their multiple, in the quick range and beyond it.
    for exponents, count in ((range(-53, -24), 4), (range(-24, 972), 4)):
        closest = sorted(set(near_multiples(exponents)), key=distance_to_multiple)[:count]
        for x in closest:
            bits = -float(mp.log(distance_to_multiple(x), 2))
            rows.append(row(x, f"2^-{bits:.1f} from a multiple of pi/2"))
    said = None
    for x, s, c, sh, ch, why in rows:
        if why != said:
            print(f"    // {why}")
            said = why
        print(f"    {{{short_hex(x)}, {short_hex(s)}, {short_hex(c)}, {int(sh)}, {int(ch)}}},")


if __name__ == "__main__":
    main()
