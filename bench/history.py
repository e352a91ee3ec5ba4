#!/usr/bin/python3
"""Benchmark of zirozev-history: what record costs beside zirozev-compare on
the same files, what the store takes on disk per value, how trend and check
grow with the nights kept, how often trend's change points find the steps
of generated histories and how rarely they flag noise, and how often check
passes a night of noise and fails a night where one element slows down. Prints figures and
ratios beside the goals in one run; builds nothing (build the project
first).

usage: bench/history.py [BUILD_DIR]   (default: build/ at the top of the tree)

Environment, all optional:
  BENCH_REPEAT    measurements per command, the best time is printed (default 5)
  BENCH_NIGHTS    nights of the size campaign (default 1000)
  BENCH_HISTORIES histories of the change point and gate goals (default 10)
  TMPDIR          where the scratch directory goes

The report files are generated with a fixed seed. Times are wall times of
the whole program, the best of BENCH_REPEAT, the commands interleaved so
that a busy machine slows them alike."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
HISTORY = os.path.join(BUILD, "zirozev-history")
COMPARE = os.path.join(BUILD, "zirozev-compare")
REPEAT = int(os.environ.get("BENCH_REPEAT", "5"))
NIGHTS = int(os.environ.get("BENCH_NIGHTS", "1000"))
HISTORIES = int(os.environ.get("BENCH_HISTORIES", "10"))


def report(values, scenarios):
    """One run: the values of its SENDs, in scenarios of equal size."""
    lines = ['VEX_REPORT "bench"']
    per = len(values) // scenarios
    for s in range(scenarios):
        lines.append("DS")
        clock = 1000
        for e, value in enumerate(values[s * per:(s + 1) * per]):
            clock += value + 1
            lines.append(f'SN "e{e}" "srv" "{clock}" "{value}"')
            lines.append('CH "srv" "ok"')
        lines.append(f'FS "scenario{s}" "{clock}"')
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w") as out:
        out.write(text)
    return path


def run(*arguments, env=None):
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, env=env)


def best(commands):
    """The best wall time of each command over REPEAT rounds, interleaved;
    each command is a function that runs it once."""
    times = [float("inf")] * len(commands)
    for _ in range(REPEAT):
        for c, command in enumerate(commands):
            start = time.perf_counter()
            command()
            times[c] = min(times[c], time.perf_counter() - start)
    return times


def cost(work):
    print("record of 10 runs x 60,000 rows, beside zirozev-compare on the same files")
    rng = random.Random(1)
    files = [write(os.path.join(work, f"cost{r}.rod"), report([rng.randint(50, 450) for _ in range(60000)], 600))
             for r in range(10)]
    store = os.path.join(work, "cost.db")
    run(HISTORY, "--db=" + store, "record", "--campaign=first", *files)
    counter = iter(range(10 ** 6))
    fresh = os.path.join(work, "fresh.db")

    def into_fresh():
        if os.path.exists(fresh):
            os.remove(fresh)
        run(HISTORY, "--db=" + fresh, "record", "--campaign=first", *files)

    for threads in ("1", None):
        env = dict(os.environ)
        env.pop("ZIROZEV_THREADS", None)
        if threads:
            env["ZIROZEV_THREADS"] = threads
        compare, again, new = best([
            lambda: run(COMPARE, *files, env=env),
            lambda: run(HISTORY, "--db=" + store, "record", f"--campaign=n{next(counter)}", *files, env=env),
            into_fresh])
        label = "1 thread" if threads else "threads"
        print(f"  {label:9} zirozev-compare {compare * 1000:7.1f} ms   record {again * 1000:7.1f} ms "
              f"(x{again / compare:.2f}, goal at most x1.5)   record into a new store {new * 1000:7.1f} ms "
              f"(x{new / compare:.2f})")


def size_and_growth(work):
    print(f"the store at {NIGHTS} nights x 5,000 keys x 3 runs, and trend's growth with the nights kept")
    rng = random.Random(2)
    store = os.path.join(work, "size.db")
    base = [rng.randint(20, 2000) for _ in range(5000)]
    paths = [os.path.join(work, f"night{r}.rod") for r in range(3)]
    start = time.perf_counter()
    for night in range(NIGHTS):
        for path in paths:
            write(path, report([max(1, int(b * rng.lognormvariate(0, 0.05))) for b in base], 50))
        run(HISTORY, "--db=" + store, "record", f"--campaign=night-{night:04d}",
            f"--time=2027-01-01T00:00:00Z", *paths)
    recorded = time.perf_counter() - start
    # Rows: 5,000 SENDs and 50 scenarios.
    values = NIGHTS * 5050 * 3
    size = os.path.getsize(store)
    print(f"  {NIGHTS} records in {recorded:.1f} s; {size / 2 ** 20:.1f} MiB, {size / values:.2f} bytes per value "
          f"(goal at most 16)")
    steps = [n for n in (NIGHTS // 4, NIGHTS // 2, NIGHTS) if n]
    for command, option in (("trend", "--last"), ("check", "--window")):
        times = best([lambda n=n: run(HISTORY, "--db=" + store, command, f"{option}={n}", "--format=json")
                      for n in steps])
        line = f"  {command}: " + ", ".join(f"{n} nights {t * 1000:.0f} ms" for n, t in zip(steps, times))
        if len(steps) == 3:
            line += (f"; x{times[1] / times[0]:.2f} and x{times[2] / times[1]:.2f} for twice the nights "
                     "(linear: x2)")
        print(line)


def change_points(work):
    print(f"trend's change points: {HISTORIES} histories of 40 nights x 220 keys, 20 of them x1.5 from night 25, "
          "10 % noise, 1 run a night")
    found = stepped = flagged = unchanged = 0
    for history in range(HISTORIES):
        rng = random.Random(100 + history)
        base = [rng.randint(20, 2000) for _ in range(220)]
        store = os.path.join(work, f"steps{history}.db")
        path = os.path.join(work, "steps.rod")
        for night in range(40):
            values = [max(1, round(b * (1.5 if k < 20 and night >= 24 else 1) * rng.lognormvariate(0, 0.1)))
                      for k, b in enumerate(base)]
            write(path, report(values, 1))
            run(HISTORY, "--db=" + store, "record", f"--campaign=night-{night + 1:02d}", path)
        trend = subprocess.run([HISTORY, "--db=" + store, "trend", "--format=csv", "--filter=/e"], check=True,
                               capture_output=True, text=True).stdout.splitlines()[1:]
        changes = {}
        for line in trend:
            cells = line.split(",")
            changes.setdefault(cells[0], [])
            if cells[7]:
                changes[cells[0]].append(int(cells[2].split("-")[1]))
        for k in range(220):
            at = changes[f"scenario0/e{k}"]
            if k < 20:
                stepped += 1
                found += any(24 <= n <= 26 for n in at)
            else:
                unchanged += 1
                flagged += bool(at)
    print(f"  stepped keys with a change point at night 25 (+-1): {found} of {stepped}, {100 * found / stepped:.1f} % "
          "(goal at least 80 %)")
    print(f"  unchanged keys with any change point: {flagged} of {unchanged}, {100 * flagged / unchanged:.1f} % "
          "(goal at most 5 %)")


def gate(work):
    print(f"check --fail-on-regression: {HISTORIES} histories of 30 nights x 1 run x 50 keys, 10 % noise, then a 31st")
    passed = failed_alone = only_regression = 0
    for history in range(HISTORIES):
        rng = random.Random(300 + history)
        base = [10] + [rng.randint(20, 2000) for _ in range(49)]
        store = os.path.join(work, f"gate{history}.db")
        path = os.path.join(work, "gate.rod")
        for night in range(30):
            write(path, report([max(1, round(b * rng.lognormvariate(0, 0.1))) for b in base], 1))
            run(HISTORY, "--db=" + store, "record", f"--campaign=night-{night + 1:02d}", path)
        outcomes = []
        for step in (False, True):
            values = [max(1, round(b * rng.lognormvariate(0, 0.1))) for b in base]
            if step:
                values[0] = 900
            write(path, report(values, 1))
            run(HISTORY, "--db=" + store, "record", "--replace", "--campaign=night-31", path)
            gate = subprocess.run([HISTORY, "--db=" + store, "check", "--fail-on-regression", "--only-flagged",
                                   "--format=csv"], capture_output=True, text=True)
            # The elements flagged, and those flagged as regressions; the
            # scenario's own row rises with them.
            rows = [line.split(",") for line in gate.stdout.splitlines()[1:]]
            flagged = sorted(cells[0] for cells in rows if cells[1] != "SCENARIO")
            regressions = sorted(cells[0] for cells in rows if cells[1] != "SCENARIO" and "regression" in cells)
            outcomes.append((gate.returncode, flagged, regressions))
        passed += outcomes[0][0] == 0
        failed_alone += outcomes[1][0] == 3 and outcomes[1][1] == ["scenario0/e0"]
        only_regression += outcomes[1][0] == 3 and outcomes[1][2] == ["scenario0/e0"]
    print(f"  a 31st night of noise passes: {passed} of {HISTORIES} (goal at least 95 %)")
    print(f"  a 31st night where e0 goes from 10 to 900 fails with e0 the only regression: {only_regression} of "
          f"{HISTORIES}, with e0 alone flagged among the elements: {failed_alone} of {HISTORIES} (goal: every one)")


def main():
    for program in (HISTORY, COMPARE):
        if not os.access(program, os.X_OK):
            sys.exit(f"bench/history.py: no {program}: build the project first")
    work = tempfile.mkdtemp(prefix="zirozev-history-bench-")
    try:
        cost(work)
        change_points(work)
        gate(work)
        size_and_growth(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
