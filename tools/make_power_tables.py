#!/usr/bin/env python3
"""Prints the three power-of-ten tables as exact hexadecimal long double
literals: each entry is the 64-bit-significand value nearest to the exact
power, ties to even. Uses only Python's exact integers and fractions.
The output is pasted into solver/power_of_ten_tables.inc; a test
recomputes every entry with MPFR."""
from fractions import Fraction

def nearest64(k):
    """Return (M, e) with 2^63 <= M < 2^64 and M*2^e nearest to 10^k."""
    x = Fraction(10) ** k
    e = x.numerator.bit_length() - x.denominator.bit_length() - 64
    while True:
        scaled = x / (Fraction(2) ** e) if e >= 0 else x * (2 ** -e)
        if scaled >= 2 ** 64:
            e += 1
        elif scaled < 2 ** 63:
            e -= 1
        else:
            break
    m = scaled.numerator // scaled.denominator
    rem = scaled - m
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and m % 2 == 1):
        m += 1
    if m == 2 ** 64:
        m //= 2
        e += 1
    return m, e

def literal(k):
    m, e = nearest64(k)
    return "0x%016Xp%+dL" % (m, e)

def table(name, exps, note):
    print("// %s" % note)
    print("inline constexpr std::array<Extended, %d> %s = {" % (len(exps), name))
    for k in exps:
        print("    %s,  // 1e%d" % (literal(k), k))
    print("};")
    print()

table("kPowersOfTenA", range(0, 32), "10^k for k = 0 ... 31; exact up to 10^27.")
table("kPowersOfTenB", [32 * k for k in range(0, 16)], "10^(32k) for k = 0 ... 15; entry 0 is 1 and is never used.")
table("kPowersOfTenC", [512 * k for k in range(0, 10)], "10^(512k) for k = 0 ... 9; entry 0 is 1 and is never used.")
