#!/usr/bin/env python3
"""The figures of the hand-checked fixture of statistics_test.cpp, computed independently of the
C++ code: Python's statistics module for means, medians, standard deviations and correlations,
the definitions written out for the rest, mpmath for the F quantiles of Feldt's interval. Run it and paste its output into the test's tables
when the fixture changes:  python3 tests/report/fixture_figures.py
"""
import math
import statistics

import mpmath

KEYS = ["1000", "0100", "0010", "1100", "0001"]
WEIGHTS = [1, 1, 2, 0.5, 0]
# One row an attempt: the answers to questions 1 to 5, the seconds spent on each, aid on question 2.
ANSWERS = [
    (["1000", "0100", "0010", "1100", "0001"], [10, 20, 30, 40, 5], False),
    (["1000", "0100", "0010", "1000", "0001"], [12, 18, 25, 44, 6], True),
    (["1000", "0010", "0010", "1100", "0000"], [8, 30, 41, 35, 4], False),
    (["1000", "0100", "0001", "0100", "0001"], [15, 22, 33, 20, 7], True),
    (["0100", "0010", "0010", "0000", "1000"], [9, 25, 28, 0, 3], False),
    (["1000", "0010", "0100", "1100", "0001"], [11, 27, 35, 38, 5], False),
    (["0010", "0010", "0001", "0000", "0001"], [7, 19, 22, 0, 2], True),
    (["0000", "0010", "0010", "0100", "0010"], [0, 21, 30, 31, 9], False),
]


def beta_cdf(x, a, b):
    """The beta distribution's CDF by quadrature of its density, split around its peak, which
    stays accurate where the hypergeometric series of mpmath.betainc does not converge."""
    log_beta = mpmath.log(mpmath.beta(a, b))
    density = lambda t: mpmath.exp((a - 1) * mpmath.log(t) + (b - 1) * mpmath.log(1 - t) - log_beta)
    mode = (a - 1) / (a + b - 2) if a > 1 and b > 1 else mpmath.mpf("0.5")
    spread = mpmath.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
    points = [mode + k * spread for k in range(-12, 13) if 0 < mode + k * spread < x]
    return mpmath.quad(density, [mpmath.mpf(0)] + points + [x])


def f_quantile(p, d1, d2):
    """The F quantile from the beta distribution's, by bisection."""
    mpmath.mp.dps = 40
    a, b = mpmath.mpf(d1) / 2, mpmath.mpf(d2) / 2
    low, high = mpmath.mpf(0), mpmath.mpf(1)
    for _ in range(120):
        middle = (low + high) / 2
        if beta_cdf(middle, a, b) < p:
            low = middle
        else:
            high = middle
    x = (low + high) / 2
    return d2 * x / (d1 * (1 - x))


def percent(answers):
    points = sum(w for a, k, w in zip(answers, KEYS, WEIGHTS) if a == k)
    return round(100 * points / sum(WEIGHTS))


def main():
    x = [[1 if a == k else 0 for a, k in zip(row[0], KEYS)] for row in ANSWERS]
    totals = [sum(xi * w for xi, w in zip(r, WEIGHTS)) for r in x]
    n = len(ANSWERS)
    print("percents:", [percent(row[0]) for row in ANSWERS])
    for q in range(len(KEYS)):
        xs = [r[q] for r in x]
        rest = [t - xi * WEIGHTS[q] for t, xi in zip(totals, xs)]
        mx, mr = statistics.mean(xs), statistics.mean(rest)
        cov = sum((a - mx) * (b - mr) for a, b in zip(xs, rest))
        cov_max = sum((a - mx) * (b - mr) for a, b in zip(sorted(xs), sorted(rest)))
        options = [sum(1 for row in ANSWERS if row[0][q][k] == "1") / n for k in range(4)]
        none = sum(1 for row in ANSWERS if row[0][q] == "0000") / n
        secs = [row[1][q] for row in ANSWERS]
        print(f"q{q + 1}: facility {statistics.mean(xs):.12f} sd {statistics.stdev(xs):.12f} "
              f"discrimination {statistics.correlation(xs, rest):.12f} efficiency {cov / cov_max:.12f} "
              f"none {none} options {options} mean_s {statistics.mean(secs)} median_s {statistics.median(secs)}")
    p = [percent(row[0]) for row in ANSWERS]
    m, s = statistics.mean(p), statistics.stdev(p)
    skew = n / ((n - 1) * (n - 2)) * sum(((v - m) / s) ** 3 for v in p)
    kurt = (n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum(((v - m) / s) ** 4 for v in p)
            - 3 * (n - 1) ** 2 / ((n - 2) * (n - 3)))
    counted = [q for q in range(len(KEYS)) if WEIGHTS[q] > 0]
    k = len(counted)
    item_var = sum(statistics.variance([r[q] * WEIGHTS[q] for r in x]) for q in counted)
    total_var = statistics.variance([sum(r[q] * WEIGHTS[q] for q in counted) for r in x])
    alpha = k / (k - 1) * (1 - item_var / total_var)
    print(f"test: mean {m:.12f} median {statistics.median(p)} sd {s:.12f} skewness {skew:.12f} "
          f"kurtosis {kurt:.12f} alpha {alpha:.12f} sem {s * math.sqrt(1 - alpha):.12f}")
    d1, d2 = n - 1, (n - 1) * (k - 1)
    low = 1 - (1 - alpha) * f_quantile(0.975, d1, d2)
    high = 1 - (1 - alpha) * f_quantile(0.025, d1, d2)
    print(f"alpha 95% interval (Feldt): {float(low):.12f} to {float(high):.12f}")
    for p, a, b in ((0.975, 1, 1), (0.95, 5, 10), (0.975, 10, 20), (0.025, 10, 20), (0.5, 3, 7),
                    (0.999, 69, 4761), (0.975, 9999, 689931)):
        print(f"F quantile {p} ({a}, {b}): {float(f_quantile(p, a, b)):.12f}")


main()
