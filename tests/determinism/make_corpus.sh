#!/usr/bin/env bash
# Writes a deterministic corpus of systems for solve3 (twelve lines each, the
# "." decimal separator, so feed it with LC_ALL=C) and prints on standard
# output how it must come out:
#
#     systems N answers A data-errors E
#
# the same line that count_outcomes.sh prints for solve3's output, so the two
# can be compared as they stand.
#
# Most systems are well posed and answer: dense rows that dominate their
# diagonal (so D cannot cancel to zero, however the digits fall), with
# coefficients of many shapes (small integers, short decimals, 15-digit
# decimals, digit strings of 20 to 40 digits, exponent forms, long runs of
# zeros with exponents beyond 512 in magnitude, blanks around the number,
# "5.", ".5", "+7", "1e"); diagonal systems whose magnitudes reach towards
# both ends of the double range; results that are subnormal; homogeneous
# systems whose results are zeros of either sign. About one system in eight
# is a data error, of each cause in turn: a text that is not a number, a
# coefficient beyond the double range, a determinant beyond it (D or one of
# Dx, Dy, Dz), a zero D (exactly singular or underflowing) and a quotient
# beyond the range. Every outcome is known by construction, without reading
# any text back as a number.
#
# Usage: make_corpus.sh OUT_FILE [SYSTEMS]   (SYSTEMS defaults to 20000)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 OUT_FILE [SYSTEMS]" >&2
  exit 2
fi
out=$1
systems=${2:-20000}
if ! [[ $systems =~ ^[0-9]+$ ]]; then
  echo "make_corpus.sh: SYSTEMS must be a non-negative integer, not '$systems'" >&2
  exit 2
fi

python3 - "$out" "$systems" <<'EOF'
import random
import sys

out_path, systems = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261224)  # integer seeds give the same sequence on every Python 3


def digits(n):
    """n decimal digits, the first non-zero."""
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(n - 1))


def sign():
    return "-" if rng.random() < 0.4 else ""


def positional(sig, k):
    """The digit string sig (first digit non-zero) written without an exponent
    so that its value lies in [10^k, 10^(k+1))."""
    n = len(sig)
    if k < 0:
        return "0." + "0" * (-k - 1) + sig
    if k + 1 >= n:
        return sig + "0" * (k + 1 - n)
    return sig[: k + 1] + "." + sig[k + 1:]


def number(k, extreme=True):
    """A non-zero coefficient text of magnitude in [10^k, 10^(k+1)), in a
    randomly chosen shape. With extreme=False only short texts."""
    s = sign()
    shape = rng.randrange(12 if extreme else 6)
    if shape == 0 and 0 <= k <= 6:  # small integer
        text = s + digits(k + 1)
    elif shape == 1:  # short decimal
        text = s + positional(digits(rng.randint(1, 4)), k) if -4 <= k <= 6 else s + digits(2) + "e" + str(k - 1)
    elif shape == 2:  # exponent form d.ddd e k
        sig = digits(rng.randint(1, 17))
        mant = sig[0] + ("." + sig[1:] if len(sig) > 1 else "")
        text = s + mant + rng.choice("eE") + ("+" if k >= 0 and rng.random() < 0.3 else "") + str(k)
    elif shape == 3:  # integer mantissa, shifted exponent
        sig = digits(rng.randint(1, 19))
        text = s + sig + "e" + str(k - len(sig) + 1)
    elif shape == 4:  # blanks around
        text = " " * rng.randint(0, 3) + s + digits(3) + "e" + str(k - 2) + " " * rng.randint(0, 3)
    elif shape == 5 and -3 <= k <= 3:  # 15 significant digits, like an answer
        text = s + positional(digits(15), k)
    elif shape == 6 and -40 <= k <= 40:  # long digit string, 20 to 40 digits, no exponent
        text = s + positional(digits(rng.randint(20, 40)), k)
    elif shape == 7:  # long digit string with an exponent
        sig = digits(rng.randint(20, 40))
        text = s + sig[0] + "." + sig[1:] + "e" + str(k)
    elif shape == 8 and rng.random() < 0.3:  # long run of trailing zeros, exponent beyond 512 below
        sig = digits(rng.randint(1, 6))
        zeros = rng.randint(520, 700)
        text = s + sig + "0" * zeros + "e" + str(k - len(sig) + 1 - zeros)
    elif shape == 9 and rng.random() < 0.3:  # long run of leading fraction zeros, exponent beyond 512 above
        sig = digits(rng.randint(1, 25))
        zeros = rng.randint(520, 700)
        text = s + "0." + "0" * zeros + sig + "e" + str(k + zeros + 1)
    elif shape == 10 and 0 <= k <= 3:  # "+7", "5.", ".5" style forms
        sig = digits(k + 1)
        text = rng.choice(["+" + sig, s + sig + ".", s + sig + ".0"])
    elif shape == 11 and k == -1:
        text = s + "." + digits(rng.randint(1, 8))
    else:
        text = s + digits(1) + "e" + str(k)
    return text


ZEROS = ["0", "-0", "0.0", "-0.000", "0e5", "0e-999", " 0 ", ".", "-.", "+0", "0" * 30, "1e-400", "-1e-499"]


def zero():
    return rng.choice(ZEROS)


def system(rows):
    """rows: three lists [a, b, c, d] of texts -> twelve lines."""
    return [t for row in rows for t in row]


def dense():
    """Each row dominates its diagonal by a factor ten, so D keeps the sign
    and about the size of a1*b2*c3."""
    rows = []
    for i in range(3):
        o = rng.randint(-60, 60)
        row = []
        for j in range(3):
            if j == i:
                row.append(number(o))
            elif rng.random() < 0.15:
                row.append(zero())
            else:
                row.append(number(rng.randint(o - 25, o - 2)))
        row.append(number(rng.randint(o - 40, o + 40)) if rng.random() < 0.9 else zero())
        rows.append(row)
    return system(rows)


def diagonal(orders, rhs_orders, extreme=True):
    rows = []
    for i in range(3):
        row = [zero() for _ in range(3)]
        row[i] = number(orders[i], extreme)
        row.append(zero() if rhs_orders[i] is None else number(rhs_orders[i], extreme))
        rows.append(row)
    return system(rows)


def wide_diagonal():
    """Magnitudes towards both ends of the double range; D, Dx, Dy, Dz and
    the results stay inside it."""
    while True:
        o = [rng.randint(-300, 300) for _ in range(3)]
        x = [rng.randint(-300, 300) for _ in range(3)]
        d = [x[i] + o[i] for i in range(3)]
        total = sum(o)
        if all(-300 <= v <= 300 for v in d) and -300 <= total <= 300 and all(
                -300 <= total - o[i] + d[i] <= 300 for i in range(3)):
            return diagonal(o, d)


def subnormal_result():
    """x = d1/a1 of about 10^-310 ... 10^-322; y and z ordinary. The d's own
    coefficient may be subnormal too."""
    i = rng.randrange(3)
    o = [rng.randint(-3, 3) for _ in range(3)]
    d = [rng.randint(-3, 3) for _ in range(3)]
    o[i] = rng.randint(0, 15)
    d[i] = o[i] - rng.randint(310, 322)
    return diagonal(o, d)


def signed_zero_results():
    """A homogeneous system: every result is a zero whose sign follows D and
    the zeros of d."""
    perm = rng.choice([(0, 1, 2), (1, 0, 2), (0, 2, 1), (2, 1, 0), (1, 2, 0), (2, 0, 1)])
    rows = []
    for i in range(3):
        row = [zero() for _ in range(3)]
        row[perm[i]] = number(rng.randint(-5, 5))
        row.append(zero())
        rows.append(row)
    return system(rows)


def small_integer():
    return str(rng.randint(-999, 999))


BAD_TEXTS = ["", " ", "abc", "1,5", "--1", "+-1", "1.2.3", "1\t", "\t1", "0x10", "1 2", "inf", "nan", "-",
             "+", "e5", "1e5000", "1e+-5", "1_000", "1'000", "\u0661", "\uff11", "1e5.", "12a", "1.5e3e2"]


def bad_text():
    texts = dense()
    texts[rng.randrange(12)] = rng.choice(BAD_TEXTS)
    return texts


def coefficient_overflow():
    texts = dense()
    texts[rng.randrange(12)] = sign() + rng.choice(
        ["1e309", "2e308", "1.8e308", "1.7976931348623159e308", "17976931348623159" + "0" * 292,
         "9" * 400, "1" + "0" * 700 + "e-391", "0." + "0" * 600 + "5e910", "1e4931"])
    return texts


def determinant_overflow():
    if rng.random() < 0.5:  # D itself
        o = [rng.randint(100, 150) for _ in range(3)]
        while sum(o) < 310:
            o[rng.randrange(3)] += 5
        return diagonal(o, [rng.randint(-3, 3) for _ in range(3)], extreme=False)
    # D fine, one of Dx, Dy, Dz beyond the range
    i = rng.randrange(3)
    o = [rng.randint(140, 150) for _ in range(3)]
    o[i] = -rng.randint(140, 150)
    d = [rng.randint(-3, 3) for _ in range(3)]
    d[i] = rng.randint(30, 100)
    while sum(o) - o[i] + d[i] < 310:
        d[i] += 5
    return diagonal(o, d, extreme=False)


def zero_determinant():
    kind = rng.randrange(4)
    if kind == 3:  # D underflows to a zero
        o = [rng.randint(-120, -109) for _ in range(3)]
        while sum(o) > -330:
            o[rng.randrange(3)] -= 3
        return diagonal(o, [rng.randint(-3, 3) for _ in range(3)], extreme=False)
    rows = [[small_integer() for _ in range(4)] for _ in range(3)]
    if kind == 0:  # two equal left-hand sides
        i, j = rng.sample(range(3), 2)
        rows[j][:3] = rows[i][:3]
    elif kind == 1:  # one row the sum of the others: exact in small integers
        i = rng.randrange(3)
        p, q = [r for r in range(3) if r != i]
        rows[i][:3] = [str(int(rows[p][c]) + int(rows[q][c])) for c in range(3)]
    else:  # a zero column
        c = rng.randrange(3)
        for r in range(3):
            rows[r][c] = zero()
    return system(rows)


def quotient_overflow():
    i = rng.randrange(3)
    o = [rng.randint(-3, 3) for _ in range(3)]
    d = [rng.randint(-3, 3) for _ in range(3)]
    o[i] = -rng.randint(150, 200)
    d[i] = rng.randint(150, 200)
    while d[i] - o[i] < 312:
        d[i] += 5
    return diagonal(o, d, extreme=False)


ANSWERS = [dense] * 10 + [wide_diagonal] * 3 + [subnormal_result] * 2 + [signed_zero_results]
ERRORS = [bad_text, coefficient_overflow, determinant_overflow, zero_determinant, quotient_overflow]

answers = errors = 0
with open(out_path, "w", encoding="utf-8", newline="\n") as out:
    for s in range(systems):
        if s % 8 == 7:
            texts = ERRORS[(s // 8) % len(ERRORS)]()
            errors += 1
        else:
            texts = rng.choice(ANSWERS)()
            answers += 1
        assert len(texts) == 12 and not any("\n" in t or "\r" in t for t in texts)
        out.write("\n".join(texts) + "\n")
print(f"systems {systems} answers {answers} data-errors {errors}")
EOF
