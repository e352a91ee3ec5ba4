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
