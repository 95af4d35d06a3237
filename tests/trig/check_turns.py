#!/usr/bin/env python3
"""Checks ExactSin and ExactCos bit for bit against mpmath on every distinct heading the ship
reaches by turning, as zader_turn_angles lists them.

mpmath gives each sine and cosine to 120 bits; that rounds to the same double as the exact
value unless it lies within a few units of its 120th bit of a midpoint between two doubles,
and those few are computed again at 400 bits. The work is shared by a few processes.

Usage: check_turns.py ZADER_TURN_ANGLES LEFT RIGHT MIXED
Exit status 0 when every value matches."""

import array
import math
import multiprocessing
import os
import subprocess
import sys
import time

from mpmath import libmp

FIRST_BITS = 120
AGAIN_BITS = 400
SLACK = 8  # units of the last of the first bits that mpmath's value may be off by


def nearest_double(value, bits):
    """The double nearest an mpmath value of `bits` bits, or None when the value is too near
    a midpoint for its error; and its distance from the midpoint in last places."""
    sign, man, exp, bc = value
    if bc <= 53:
        distance = 0.5
    else:
        dropped = bc - 53
        rest = man & ((1 << dropped) - 1)
        half = 1 << (dropped - 1)
        # mpmath's unit is 2^(bc - bits) of man's (it drops trailing zero bits).
        if abs(rest - half) << (bits - bc) <= SLACK:
            return None, 0.0
        man >>= dropped
        exp += dropped
        if rest > half:
            man += 1
        distance = abs(rest - half) / (1 << dropped)
    result = math.ldexp(man, exp)
    return (-result if sign else result), distance


def check(records):
    """Compares a slice of (heading, sine, cosine) records; returns the mismatches, the
    number computed again, and the hardest values (distance, heading, which)."""
    mismatches = []
    again = 0
    hardest = []
    for i in range(0, len(records), 3):
        angle, sin, cos = records[i], records[i + 1], records[i + 2]
        x = libmp.from_float(angle)
        c, s = libmp.mpf_cos_sin(x, FIRST_BITS)
        want_sin, sin_distance = nearest_double(s, FIRST_BITS)
        want_cos, cos_distance = nearest_double(c, FIRST_BITS)
        if want_sin is None or want_cos is None:
            again += 1
            c, s = libmp.mpf_cos_sin(x, AGAIN_BITS)
            want_sin, sin_distance = nearest_double(s, AGAIN_BITS)
            want_cos, cos_distance = nearest_double(c, AGAIN_BITS)
        if want_sin != sin or want_cos != cos:
            mismatches.append((angle, sin, want_sin, cos, want_cos))
        for distance, which in ((sin_distance, "sin"), (cos_distance, "cos")):
            if distance < 2**-16:
                hardest.append((distance, angle, which))
    return mismatches, again, hardest


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    start = time.monotonic()
    listing = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             check=True)
    print(listing.stderr.decode().strip())
    records = array.array("d")
    records.frombytes(listing.stdout)
    count = len(records) // 3
    workers = min(6, os.cpu_count() or 1)
    chunk = 3 * max(1, count // (8 * workers))
    slices = [records[i:i + chunk] for i in range(0, len(records), chunk)]
    with multiprocessing.Pool(workers) as pool:
        results = pool.map(check, slices)
    mismatches = [m for result in results for m in result[0]]
    again = sum(result[1] for result in results)
    hardest = sorted(h for result in results for h in result[2])[:5]
    print(f"{count} distinct headings against mpmath in {time.monotonic() - start:.1f} s "
          f"({workers} processes; {again} needed {AGAIN_BITS} bits)")
    for distance, angle, which in hardest:
        print(f"  hardest: {which}({angle.hex()}) lies 2^{math.log2(distance):.1f} of a last "
              f"place from a midpoint")
    for angle, sin, want_sin, cos, want_cos in mismatches[:20]:
        print(f"MISMATCH at {angle.hex()}: sin {sin.hex()} (mpmath {want_sin.hex()}), "
              f"cos {cos.hex()} (mpmath {want_cos.hex()})")
    if mismatches or count == 0:
        print(f"{len(mismatches)} headings differ from mpmath")
        sys.exit(1)


if __name__ == "__main__":
    main()
