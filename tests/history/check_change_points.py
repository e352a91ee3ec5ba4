#!/usr/bin/python3
"""zirozev-history trend's change points against an independent model of
the method, written here from its description in Python with SciPy's
Student distribution: E-Divisive means (the split where n1 n2 / n times the
squared difference of the sides' means is largest, 3 points a side at
least), kept when the pooled t test's p-value times the number of candidate
splits is below the level, each side split again, then every change point
tested again between its neighbours, the least significant dropped while
one is not significant. The medians are taken as sign(x) ln(1 + |x|).

check_change_points.py HISTORY
Records generated histories (steps, noise, zeros, keys missing some nights,
1 to 3 runs a night) with zirozev-history, then compares trend's JSON, key
by key: the same campaigns of change, the same medians before and after,
and p-values within 1e-9 relative."""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

from scipy import stats

LEVEL = 0.01
MINIMUM = 3


def p_split(y, start, point, end):
    n1, n2 = point - start, end - point
    left, right = y[start:point], y[point:end]
    m1, m2 = sum(left) / n1, sum(right) / n2
    inside = sum((v - m1) ** 2 for v in left) + sum((v - m2) ** 2 for v in right)
    scale = max(1.0, max(abs(v) for v in y[start:end]))
    tiny = 1e-12 * scale
    if abs(m1 - m2) <= tiny:
        return 1.0
    if inside <= tiny * tiny * (end - start):
        return 0.0
    df = end - start - 2
    t = (m1 - m2) / math.sqrt(inside / df * (1 / n1 + 1 / n2))
    return min(1.0, 2 * stats.t.sf(abs(t), df) * (end - start - 2 * MINIMUM + 1))


def best_split(y, start, end):
    best, weight = None, -1.0
    total = sum(y[start:end])
    for point in range(start + MINIMUM, end - MINIMUM + 1):
        left = sum(y[start:point])
        n1, n2 = point - start, end - point
        w = n1 * n2 / (end - start) * (left / n1 - (total - left) / n2) ** 2
        if w > weight:
            best, weight = point, w
    return best


def change_points(y):
    found = []

    def split(start, end):
        if end - start < 2 * MINIMUM:
            return
        point = best_split(y, start, end)
        if p_split(y, start, point, end) < LEVEL:
            found.append(point)
            split(start, point)
            split(point, end)

    split(0, len(y))
    found.sort()
    while True:
        ps = [p_split(y, found[i - 1] if i else 0, found[i], found[i + 1] if i + 1 < len(found) else len(y))
              for i in range(len(found))]
        weak = [i for i in range(len(found)) if ps[i] >= LEVEL]
        if not weak:
            return list(zip(found, ps))
        del found[max(weak, key=lambda i: ps[i])]


def median(values):
    values = sorted(values)
    n = len(values)
    return Fraction(values[n // 2]) if n % 2 else Fraction(values[n // 2 - 1] + values[n // 2], 2)


def number(text):
    return Fraction(text)


def histories(rng):
    """Per key: its kind, and per night its runs' values (None: absent)."""
    nights = 40
    keys = {}
    def noisy(base, noise):
        return max(0, int(round(base * rng.lognormvariate(0, noise))))
    for k in range(12):
        step_at = 25 if k < 4 else 12 if k < 6 else None
        base = rng.choice([15, 120, 900, 5000])
        second = 32 if k == 4 else None
        keys[f"send{k}"] = ("SEND", [lambda n, b=base, s=step_at, t=second: noisy(
            b * (1.5 if s is not None and n >= s else 1) * (0.6 if t is not None and n >= t else 1), 0.1)
            for _ in range(1)])
    series = {}
    runs = [rng.randint(1, 3) for _ in range(nights)]
    for name, (kind, (make,)) in keys.items():
        series[name] = (kind, [[make(n) for _ in range(runs[n])] for n in range(nights)])
    # A counter at 0 that rises to 2 and 3 from night 30 on, with no noise.
    series["errors"] = ("PRINT", [[0 if n < 30 else 2 + (r % 2) for r in range(runs[n])] for n in range(nights)])
    # A time without noise that steps once: an exact change.
    series["exact"] = ("SEND", [[7 if n < 20 else 9 for _ in range(runs[n])] for n in range(nights)])
    # A key absent some nights: its points skip them.
    series["sometimes"] = ("SEND", [[noisy(300 if n < 22 else 420, 0.05) for _ in range(runs[n])]
                                    if n % 5 != 3 else [None] * runs[n] for n in range(nights)])
    return nights, runs, series


def report(series, night, run):
    lines = ['VEX_REPORT "history"', "DS"]
    clock = 1000
    for name, (kind, values) in series.items():
        value = values[night][run]
        if value is None:
            continue
        if kind == "SEND":
            clock += value + 1
            lines += [f'SN "{name}" "" "{clock}" "{value}"', "CH"]
        else:
            lines.append(f'PT "{name}" "x" "{value}"')
    lines.append('FS "s" "1"')
    return "\n".join(lines) + "\n"


def main():
    program = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for seed in range(3):
            rng = random.Random(seed)
            nights, runs, series = histories(rng)
            store = os.path.join(work, f"store{seed}.db")
            for night in range(nights):
                files = []
                for run in range(runs[night]):
                    path = os.path.join(work, f"s{seed}n{night}r{run}.rod")
                    with open(path, "w") as out:
                        out.write(report(series, night, run))
                    files.append(path)
                subprocess.run([program, "--db=" + store, "record", f"--campaign=night-{night + 1:02d}",
                                f"--time=2027-01-01T00:00:00Z"] + files, check=True)
            trend = json.loads(subprocess.run([program, "--db=" + store, "trend", "--format=json"], check=True,
                                              capture_output=True).stdout)
            names = [c["name"] for c in trend["campaigns"]]
            seen = 0
            for key in trend["keys"]:
                name = key["key"].split("/")[-1]
                if name not in series:
                    continue
                seen += 1
                kind, values = series[name]
                nights_with = [n for n in range(nights) if values[n][0] is not None]
                medians = [median(values[n]) for n in nights_with]
                got_points = [(p["campaign"], number(str(p["median"]))) for p in key["points"]]
                want_points = [(names[n], m) for n, m in zip(nights_with, medians)]
                y = [math.copysign(math.log1p(abs(float(m))), float(m)) for m in medians]
                model = change_points(y)
                want = []
                bounds = [0] + [p for p, _ in model] + [len(y)]
                for i, (point, p) in enumerate(model):
                    before = median(medians[bounds[i]:point])
                    after = median(medians[point:bounds[i + 2]])
                    want.append((names[nights_with[point]], before, after, p))
                got = [(c["campaign"], number(str(c["before"])), number(str(c["after"])), c["p"])
                       for c in key["changes"]]
                same = got_points == want_points and len(got) == len(want) and all(
                    g[:3] == w[:3] and math.isclose(g[3], w[3], rel_tol=1e-9, abs_tol=1e-300)
                    for g, w in zip(got, want))
                if not same:
                    failures += 1
                    print(f"seed {seed}, key {key['key']}: trend gives {got}, the model {want}")
            if seen != len(series):
                failures += 1
                print(f"seed {seed}: {seen} of {len(series)} keys in trend's output")
            # The steps of the generator are found where they are.
            steps = {k["key"]: [c["campaign"] for c in k["changes"]] for k in trend["keys"]}
            for k in range(4):
                if "night-26" not in steps[f"s/send{k}"]:
                    failures += 1
                    print(f"seed {seed}: s/send{k} steps at night 26, trend gives {steps[f's/send{k}']}")
    print(f"change points: {failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
