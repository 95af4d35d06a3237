#!/usr/bin/env python3
"""Recomputes with mpmath the constants written into base/exact_trig.cpp, and the figures its
comments state for the quick evaluation's error bound:
- kHalfPi1..3: each the double nearest what the ones before leave of pi/2, their sum within
  2^-163 of pi/2; kTwoOverPi the double nearest 2/pi;
- the series coefficients: each pair the double-double nearest (-1)^n/(2n+1)! (sine) or
  (-1)^n/(2n)! (cosine);
- for |r| <= pi/4 + 2^-24: the series left out under 2^-112 of the sine and 2^-107 of the
  cosine; the terms summed in plain double under 2^-62 and 2^-58 of them.

Usage: check_constants.py EXACT_TRIG_CPP
Exit status 0 when all hold."""

import re
import sys

from mpmath import mp, mpf, factorial, sin, cos

mp.prec = 1000
failures = []


def expect(ok, what):
    print(("ok: " if ok else "WRONG: ") + what)
    if not ok:
        failures.append(what)


def nearest(value):
    return mpf(float(value))


def parse_float(text):
    return float.fromhex(text.replace("'", ""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source = open(sys.argv[1], encoding="utf-8").read()

    def constant(name):
        match = re.search(rf"constexpr double {name} = ([-0-9a-fx.p+]+);", source)
        return parse_float(match.group(1))

    def table(name):
        body = re.search(rf"{name}\[kTerms\] = \{{(.*?)\n\}};", source, re.S).group(1)
        pairs = re.findall(r"\{([-0-9a-fx.p+]+), ([-0-9a-fx.p+]+)\}", body)
        return [(parse_float(hi), parse_float(lo)) for hi, lo in pairs]

    half_pi = mp.pi / 2
    parts = [constant("kHalfPi1"), constant("kHalfPi2"), constant("kHalfPi3")]
    rest = half_pi
    for i, part in enumerate(parts, 1):
        expect(mpf(part) == nearest(rest), f"kHalfPi{i} is the double nearest what is left")
        rest -= mpf(part)
    expect(abs(rest) < mpf(2) ** -163, "the three parts are within 2^-163 of pi/2")
    expect(mpf(constant("kTwoOverPi")) == nearest(2 / mp.pi), "kTwoOverPi is nearest 2/pi")

    terms = int(re.search(r"constexpr int kTerms = (\d+);", source).group(1))
    double_terms = int(re.search(r"constexpr int kDoubleTerms = (\d+);", source).group(1))
    for name, offset in (("kSinCoefficients", 1), ("kCosCoefficients", 0)):
        pairs = table(name)
        expect(len(pairs) == terms, f"{name} has {terms} pairs")
        for n, (hi, lo) in enumerate(pairs):
            value = (-1) ** n / factorial(2 * n + offset)
            if mpf(hi) != nearest(value) or mpf(lo) != nearest(value - mpf(hi)):
                expect(False, f"{name}[{n}] is the double-double nearest its coefficient")
                break
        else:
            expect(True, f"{name}: each pair the double-double nearest its coefficient")

    r = mp.pi / 4 + mpf(2) ** -24
    z = r * r
    sin_left = r ** (2 * terms + 1) / factorial(2 * terms + 1) / sin(r)
    cos_left = r ** (2 * terms) / factorial(2 * terms) / cos(r)
    expect(sin_left < mpf(2) ** -112, "the sine's series left out is under 2^-112 of it")
    expect(cos_left < mpf(2) ** -107, "the cosine's series left out is under 2^-107 of it")
    sin_tail = z ** double_terms / factorial(2 * double_terms + 1) / (sin(r) / r)
    cos_tail = z ** double_terms / factorial(2 * double_terms) / cos(r)
    expect(sin_tail < mpf(2) ** -62, "the sine's terms in plain double are under 2^-62 of it")
    expect(cos_tail < mpf(2) ** -58, "the cosine's terms in plain double are under 2^-58 of it")
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
