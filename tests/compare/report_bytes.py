"""Shared by the format checks: runs of zirozev-compare, the reading of
report texts, which are bytes in the local 8-bit encoding, and the list of
failed checks."""
import codecs
import csv
import io
import itertools
import os
import re
import subprocess

import scipy.stats


def _latin1_fallback(error):
    # A byte that starts no valid UTF-8 sequence stands for its Latin-1 character.
    return error.object[error.start:error.start + 1].decode("latin-1"), error.start + 1


codecs.register_error("latin1fallback", _latin1_fallback)


def as_text(octets):
    """Report bytes as the JSON and HTML formats show them."""
    return octets.decode("utf-8", errors="latin1fallback")


def run(program, *arguments, env=None):
    result = subprocess.run([program, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    if result.returncode != 0:
        raise SystemExit(f"{program} {arguments}: status {result.returncode}: {result.stderr!r}")
    return result.stdout


def campaigns(arguments):
    """Report files divided into campaigns by '---'."""
    groups = [[]]
    for argument in arguments:
        if argument == "---":
            groups.append([])
        else:
            groups[-1].append(argument)
    return [group for group in groups if group]


def measure(row, run):
    """The compared number of a CSV row in run (from 1), or None: the own time
    of SEND and MESSAGE rows, the value of the others."""
    timed = row["type"] in ("SEND", "MESSAGE")
    text = row[("time " if timed else "value ") + str(run)]
    return int(text) if text else None


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def verdict():
    """Prints the failures (the first 40) and their count; the exit status."""
    for failure in failures[:40]:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


def spreadsheet_text(text):
    """A CSV text cell as a spreadsheet reads it: the apostrophe before = + - @ ' dropped."""
    return text[1:] if text[:1] == "'" and text[1:2] in ("=", "+", "-", "@", "'") else text


def unescaped(text):
    """A label or file name of the CSV with its escapes dropped: \\\\, \\t and
    \\xHH give back the backslash, the tab and the control byte."""
    return re.sub(r"\\(\\|t|x([0-9A-F]{2}))",
                  lambda m: "\t" if m[1] == "t" else chr(int(m[2], 16)) if m[2] else "\\", text)


def csv_rows(octets, files):
    """The header and rows (dicts) of zirozev-compare's CSV, read as UTF-8;
    each run's cells also under "value N", "time N", "change N"... (N from 1),
    texts as a spreadsheet shows them, labels and file names unescaped."""
    check(octets.endswith(b"\r\n"), "CSV records end with CRLF")
    raw = list(csv.reader(io.StringIO(octets.decode("utf-8"), newline="")))
    header = [unescaped(cell) for cell in raw[0]]
    check(all(len(r) == len(header) for r in raw), "every CSV record has the header's field count")
    names = [as_text(os.fsencode(f)) for f in files]
    check(header[3:3 + len(files)] == ["value " + name for name in names], f"CSV header names the runs: {header}")
    rows = []
    for record in raw[1:]:
        row = dict(zip(header, record))
        row["key"], row["label"] = spreadsheet_text(row["key"]), unescaped(spreadsheet_text(row["label"]))
        if "flag (too few runs)" in row:
            row["flag"] = row["flag (too few runs)"]
        # The sides' p-values, whatever test and correction their titles name.
        for title in header:
            for what in ("p", "p adjusted"):
                if re.fullmatch(re.escape(what) + r" \([a-z]+\)", title):
                    row[what] = row[title]
        for r, name in enumerate(names, 1):
            for what in ("value", "time", "change", "percent", "flag"):
                if f"{what} {name}" in row:
                    row[f"{what} {r}"] = row[f"{what} {name}"]
            # One baseline run: the flag columns say that no test decides.
            if f"flag {name} (threshold only)" in row:
                row[f"flag {r}"] = row[f"flag {name} (threshold only)"]
        rows.append(row)
    return header, rows


def exact_permutation(baseline, candidates):
    """Two-sided p of the rank sum of the candidates, every split counted."""
    pooled = baseline + candidates
    ranks = scipy.stats.rankdata(pooled)
    k = len(candidates)
    mean = k * (len(pooled) + 1) / 2
    observed = abs(sum(ranks[len(baseline):]) - mean)
    splits = list(itertools.combinations(range(len(pooled)), k))
    return sum(abs(sum(ranks[i] for i in split) - mean) >= observed - 1e-9 for split in splits) / len(splits)


def half(doubled, sign=False):
    """A doubled number as the reports write it: "12", "-3.5", with sign "+12"."""
    whole = -(-doubled // 2) if doubled < 0 else doubled // 2
    text = ("+" if sign and doubled > 0 else "") + ("-" if -2 < doubled < 0 else "") + str(whole)
    return text + (".5" if doubled % 2 else "")


def quotient(numerator, denominator, decimals, sign=False):
    """numerator / denominator at decimals, rounded half away from zero."""
    scaled, rest = divmod(abs(numerator) * 10 ** decimals, denominator)
    scaled += 2 * rest >= denominator
    text = ("-" if numerator < 0 else "+" if sign else "") if scaled else ""
    whole, fraction = divmod(scaled, 10 ** decimals)
    return text + str(whole) + ("." + str(fraction).zfill(decimals) if decimals else "")


def change_text(base2, value2):
    """The change cell of two doubled numbers: "+25 (+2.7%)", "+1 (n/a)" from 0."""
    difference = value2 - base2
    percent = "n/a" if base2 == 0 and difference else quotient(difference * 100, max(abs(base2), 1), 1, True) + "%"
    return f"{half(difference, True)} ({percent})"


def row_flag(flags):
    """The flag that stands for a row: a regression before any other, else the last one."""
    worst = ""
    for flag in flags:
        if worst != "regression" and flag:
            worst = flag
    return worst


def candidate_summary(row, runs):
    """The summary cells of a row whose runs 2 to runs are compared with run 1:
    baseline, change of the candidates' median, their spread, the largest
    change (regressions first, then flagged ones, then by percent; the first
    run of equal ones) with its run, and the runs that carry the row's flag."""
    base = measure(row, 1)
    present = sorted(v for v in (measure(row, r) for r in range(2, runs + 1)) if v is not None)
    middle = len(present) // 2
    median2 = (present[middle] * 2 if len(present) % 2 else present[middle - 1] + present[middle]) if present else None
    best = None
    for r in range(2, runs + 1):
        value, flag = measure(row, r), row["flag %d" % r]
        if base is None or value is None:
            continue
        difference = value - base
        order = (flag == "regression", flag != "", base != 0 or difference == 0,
                 abs(difference) / abs(base) if base else 0, abs(difference))
        if best is None or order > best[0]:
            best = (order, r, difference)
    flag = row_flag(row["flag %d" % r] for r in range(2, runs + 1))
    count = sum(row["flag %d" % r] == flag for r in range(2, runs + 1)) if flag else 0
    return [
        "" if base is None else str(base),
        change_text(2 * base, median2) if base is not None and present else "",
        str(present[-1] - present[0]) if present else "",
        f"{change_text(2 * base, 2 * (base + best[2]))} run {best[1]}" if best and best[2] else "",
        f"{count} {flag}" if flag else "",
    ], best[1] if best else None


def p_shown(text, value):
    """Whether a p-value cell ("0.0286", "<0.0001", "") shows the CSV's."""
    if not value:
        return text == ""
    return text == "<0.0001" if float(value) < 0.00005 else abs(float(text) - float(value)) < 6e-5


def ratio_text(row):
    """The ratio cell of sides: "×1.16 [1.10, 1.23]", without the interval
    where the test gives none, "" without a ratio (2 decimals below a
    million, rounded half away from zero)."""
    def number(text):
        value = float(text)
        return f"{value:.3g}" if value >= 1e6 else quotient(int(value * 100 + 0.5), 100, 2)
    if not row["ratio"]:
        return ""
    interval = f" [{number(row['ratio low'])}, {number(row['ratio high'])}]" if row["ratio low"] else ""
    return "\u00d7" + number(row["ratio"]) + interval


def sides_summary_checks(cells, row, what):
    """The summary's cells of sides against the CSV: medians, spreads, the
    change (its difference first), p, the adjusted p and the ratio."""
    base, base_spread, value, value_spread, change, p, adjusted, ratio = cells
    check([base, base_spread, value, value_spread] ==
          [row["baseline median"], row["baseline spread"], row["candidate median"], row["candidate spread"]],
          f"{what}: sides {cells}")
    check(change.split(" ")[0].lstrip("+") == (row["change"] or row["flag"]), f"{what}: change {change!r}")
    check(p_shown(p, row["p"]) and p_shown(adjusted, row["p adjusted"]), f"{what}: p {p!r}, adjusted {adjusted!r}")
    check(ratio == ratio_text(row), f"{what}: ratio {ratio!r} != {ratio_text(row)!r}")
