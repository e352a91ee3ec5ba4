#!/usr/bin/python3
"""zirozev-compare's CSV read back by Python's csv module as UTF-8, checked
against zirozev's own table, against the JSON and against changes computed
here; the Markdown read by a real Markdown parser into the numbers of the
CSV; the text summary and its colours; the U test against SciPy.

check_formats.py COMPARE ZIROZEV REPORT... [--- REPORT...]..."""
import html.parser
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile

import markdown
import scipy.stats

from report_bytes import (as_text, campaigns, candidate_summary, check, csv_rows, exact_permutation, measure,
                          p_shown, ratio_text, row_flag, run, sides_summary_checks, verdict)

THRESHOLD = 10.0
def exact_percent(difference, base):
    """difference * 100 / |base| at 2 decimals, rounded half away from zero."""
    hundredths, rest = divmod(abs(difference) * 10000, max(abs(base), 1))
    hundredths += 2 * rest >= max(abs(base), 1)
    sign = "-" if difference < 0 and hundredths else ""
    return f"{sign}{hundredths // 100}.{hundredths % 100:02d}"


def expected_change(row, run, baseline):
    base, value = measure(row, baseline), measure(row, run)
    if base is None or value is None:
        return "", "", "new" if value is not None else "missing" if base is not None else ""
    difference = value - base
    percent = "" if base == 0 and difference != 0 else exact_percent(difference, base)
    flag = ""
    if abs(difference) * 100 > THRESHOLD * abs(base) and abs(difference) > 0:
        if row["type"] == "PRINT":
            flag = "changed"
        else:
            flag = "regression" if difference > 0 else "improvement"
    return str(difference), percent, flag


def check_campaign(compare, zirozev, files):
    runs = len(files)
    names = [as_text(os.fsencode(f)) for f in files]
    header, rows = csv_rows(run(compare, "--format=csv", *files), files)

    # Every run's cells are the column of zirozev's table for its file (with
    # a separator that no label holds); the baseline's rows in its order.
    separator = "\x1f|\x1f"
    env = dict(os.environ, VORPEXDIR=tempfile.mkdtemp())
    os.makedirs(os.path.join(env["VORPEXDIR"], "lib", "locale"))
    table = run(zirozev, "-SEPARATOR=" + separator, "-TITLE", *files, env=env)
    table_rows = [[as_text(cell) for cell in line.split(separator.encode())] for line in table.split(b"\n")[4:-1]]
    for r in range(runs):
        mine = [(row["type"], row["label"], row["value %d" % (r + 1)]) for row in rows if row["value %d" % (r + 1)]]
        theirs = [(cells[0], cells[1], cells[2 + r]) for cells in table_rows if cells[2 + r]]
        if r == 0:
            check(mine == theirs, f"{files}: the baseline's rows are zirozev's, in order")
        check(sorted(mine) == sorted(theirs), f"{files}: run {r + 1}'s cells are zirozev's")
    keys = [row["key"] for row in rows]
    check(len(set(keys)) == len(keys), f"{files}: keys are unique")

    # Changes and flags against run 1, computed here from the values.
    for row in rows:
        for r in range(2, runs + 1):
            got = (row["change %d" % r], row["percent %d" % r], row["flag %d" % r])
            want = expected_change(row, r, 1)
            check(got == want, f"{row['key']!r} run {r}: {got} != {want}")

    # The JSON: the same rows and numbers as the CSV.
    document = json.loads(run(compare, "--format=json", *files).decode("utf-8"))
    check([r["file"] for r in document["runs"]] == names, "JSON runs")
    check(document["baseline"] == [1] and document["threshold"] == THRESHOLD, "JSON baseline and threshold")
    check(len(document["rows"]) == len(rows), "JSON rows")
    summary = {"rows": len(rows), "regressions": 0, "missing": 0, "new": 0, "ambiguous": 0, "ambiguous_regressions": 0}
    for item, row in zip(document["rows"], rows):
        check(item["key"] == row["key"] and item["label"] == row["label"], f"JSON key and label of {row['key']!r}")
        check(item["type"] == row["type"], "JSON type")
        check(item["values"] == [int(row["value %d" % i]) if row["value %d" % i] else None for i in range(1, runs + 1)],
              f"JSON values of {row['key']!r}")
        if row["type"] in ("SEND", "MESSAGE"):
            check(item["times"] == [measure(row, i) for i in range(1, runs + 1)], f"JSON times of {row['key']!r}")
        else:
            check(item["times"] is None, "JSON times of a SCENARIO or PRINT row")
        for change in item["changes"]:
            r = change["run"]
            csv_change = (row["change %d" % r], row["percent %d" % r], row["flag %d" % r])
            json_change = ("" if change["difference"] is None else str(change["difference"]),
                           "" if change["percent"] is None else "%.2f" % change["percent"], change["flag"] or "")
            check(json_change == csv_change, f"JSON change of {row['key']!r} run {r}: {json_change} != {csv_change}")
            summary["regressions"] += change["flag"] == "regression"
            summary["missing"] += change["flag"] == "missing"
            summary["new"] += change["flag"] == "new"
            ambiguous = change["ambiguous"]
            summary["ambiguous"] += ambiguous is not None
            summary["ambiguous_regressions"] += (ambiguous is not None and ambiguous["worst_flag"] == "regression"
                                                 and change["flag"] != "regression")
    check(document["summary"] == summary, f"JSON summary {document['summary']} != {summary}")

    # The text: its summary line, no colour in a pipe.
    text = run(compare, *files)
    last = text.rstrip(b"\n").split(b"\n")[-1].decode()
    check(last == "rows: %(rows)d, regressions: %(regressions)d, missing: %(missing)d, new: %(new)d" % summary,
          f"text summary {last!r}")
    check(b"\x1b[" not in text, "no colour in a pipe")
    check_text(text, rows, runs, False, False)
    check_text(run(compare, "--per-run", *files), rows, runs, False, True)
    check_markdown(run(compare, "--format=markdown", *files), rows, runs, summary)
    check_markdown(run(compare, "--format=markdown", "--per-run", *files), rows, runs, summary, per_run=True)
    return summary


# The text table's columns of each layout: title, on the right (numbers).
SIDES_COLUMNS = [("baseline", True), ("change", False), ("adjusted", True), ("ratio", False)]
CANDIDATES_COLUMNS = [("baseline", True), ("change", False), ("spread", True), ("largest", False),
                      ("flagged", False)]


def check_text(octets, rows, runs, sides, per_run):
    """The text table: each row's summary cells as the CSV's numbers give
    them, then with per_run (or one candidate run) each run's number and
    change; the titles in that order."""
    lines = octets.decode("utf-8").split("\n")
    top = next(i for i, line in enumerate(lines) if line.startswith("  TYPE"))
    header = lines[top]
    columns = SIDES_COLUMNS if sides else CANDIDATES_COLUMNS if runs > 2 else []
    if per_run or not columns:
        columns = columns + [(str(r), True) for r in range(1, runs + 1)]
        columns += [] if sides else [(f"change {r}", False) for r in range(2, runs + 1)]
    places, start = [], header.index("KEY") + 3
    for title, right in columns:
        place = header.index("  " + title, start) + 2
        places.append((place, len(title), right))
        start = place + len(title)
    check(header[start:].strip() == "", f"text titles {header!r}")
    # A key longer than its column (60 characters at most) pushes the rest
    # of its row to the right.
    key_width = max(3, min(60, max(len(row["key"]) for row in rows)))
    for line, row in zip(lines[top + 1:], rows):
        key = line[12:12 + max(key_width, len(row["key"]))].rstrip()
        check(key == row["key"], f"text row {key!r} is {row['key']!r}")
        cells, shift = [], max(0, len(key) - key_width)
        for place, width, right in ((place + shift, width, right) for place, width, right in places):
            if right:
                before = line[:place + width]
                cells.append("" if len(before) < place + width or before[-1] == " " else before.split()[-1])
            else:
                after = line[place:]
                cells.append("" if not after or after[0] == " " else after.split("  ")[0])
        if sides:
            base, change, adjusted, ratio = cells[:4]
            check(base == row["baseline median"], f"text baseline of {key!r}: {base!r}")
            check(change.split(" ")[0].lstrip("+") == (row["change"] or row["flag"]) and
                  change.endswith(row["flag"]), f"text change of {key!r}: {change!r}")
            check(p_shown(adjusted, row["p adjusted"]) and ratio == ratio_text(row),
                  f"text adjusted p and ratio of {key!r}: {adjusted!r}, {ratio!r}")
            cells = cells[4:]
        elif runs > 2:
            want, _ = candidate_summary(row, runs)
            check(cells[:5] == want, f"text summary of {key!r}: {cells[:5]} != {want}")
            cells = cells[5:]
        values = [("" if measure(row, r) is None else str(measure(row, r))) for r in range(1, runs + 1)]
        check(cells[:runs] == (values if len(cells) else []), f"text runs of {key!r}: {cells[:runs]}")
        for r, change in zip(range(2, runs + 1), cells[runs:]):
            difference, flag = row["change %d" % r], row["flag %d" % r]
            check(change.split(" ")[0].lstrip("+") == (difference or flag) and change.endswith(flag),
                  f"text change {r} of {key!r}: {change!r}")


class Cells(html.parser.HTMLParser):
    """The cells of the tables of an HTML page, as text."""

    def __init__(self):
        super().__init__()
        self.tables, self.cell = [], None

    def handle_starttag(self, tag, attributes):
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.tables[-1][-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def check_markdown(octets, rows, runs, summary, sides=False, per_run=False):
    """The Markdown read by python3-markdown (tables): the flagged rows with
    the CSV's numbers, each row's summary first, then with per_run (or one
    candidate run) each run's cells."""
    page = markdown.markdown(octets.decode("utf-8"), extensions=["tables"])
    cells = Cells()
    cells.feed(page)
    check(len(cells.tables) == 2 or not summary["regressions"] + summary["missing"] + summary["new"],
          f"Markdown tables: {len(cells.tables)}")
    heading = octets.split(b"\n")[0].decode()
    check(heading.endswith("%(rows)d rows, %(regressions)d regressions, %(missing)d missing, %(new)d new" % summary),
          f"Markdown heading {heading!r}")
    flags = {row["key"]: [row["flag"]] if sides else [row["flag %d" % r] for r in range(2, runs + 1)] for row in rows}
    flagged = [row for row in rows if any(flags[row["key"]])]
    if len(cells.tables) < 2:
        check(not flagged, "Markdown: no table of flagged rows")
        return
    titles, shown = cells.tables[1][0], cells.tables[1][1:]
    check(len(shown) == min(len(flagged), 100), f"Markdown: {len(shown)} rows, {len(flagged)} flagged")
    for cells_row, row in zip(shown, flagged):
        flag, key, kind, *rest = cells_row
        check(key == row["key"] and kind == row["type"], f"Markdown row {key!r} is {row['key']!r}")
        check(flag == row_flag(flags[row["key"]]), f"Markdown flag of {key!r}: {flag!r}")
        if sides:
            sides_summary_checks(rest[:8], row, f"Markdown row {key!r}")
            values = rest[8:]
            check(values == ([("" if measure(row, r) is None else str(measure(row, r))) for r in range(1, runs + 1)]
                             if per_run else []), f"Markdown runs of {key!r}: {values}")
            continue
        if runs > 2:
            want, _ = candidate_summary(row, runs)
            check(rest[:5] == want, f"Markdown summary of {key!r}: {rest[:5]} != {want}")
            pairs = rest[5:]
            check(len(pairs) == (2 * (runs - 1) if per_run else 0), f"Markdown: {len(pairs)} cells of each run")
        else:
            base, *pairs = rest
            check(base == ("" if measure(row, 1) is None else str(measure(row, 1))), f"Markdown baseline of {key!r}")
        for r in range(2, runs + 1) if pairs else ():
            value, change = pairs[2 * (r - 2)], pairs[2 * (r - 2) + 1]
            check(value == ("" if measure(row, r) is None else str(measure(row, r))), f"Markdown run {r} of {key!r}")
            difference = row["change %d" % r]
            wanted = (("+" if difference and int(difference) > 0 else "") + difference) if difference else row["flag %d" % r]
            check(change.split(" ")[0] == wanted, f"Markdown change {r} of {key!r}: {change!r} {wanted!r}")
    check(len(titles) == 3 + len(shown[0]) - 3, "Markdown titles")


def check_mann_whitney(compare, work):
    """p-values of the sides against SciPy's mannwhitneyu (exact without
    ties, asymptotic with its corrections beyond 30 runs) and, with ties,
    against an exact permutation computed here."""
    cases = [([100, 101, 102], [105, 106, 107]), ([1, 2, 3, 4], [5, 6, 7, 8]), ([3, 9, 4, 7, 1], [8, 2, 6, 5]),
             ([5, 5, 6], [6, 7, 7]), ([10, 10, 10, 11], [10, 12, 12, 9, 9]),
             (list(range(20)), list(range(10, 30))), ([i % 7 for i in range(17)], [i % 5 + 2 for i in range(16)])]
    for baseline, candidates in cases:
        files = []
        for number, own_time in enumerate(baseline + candidates):
            path = os.path.join(work, f"u{number}.rod")
            with open(path, "w") as report:
                report.write(f'VEX_\nDS\nSN "a" "" "0" "{own_time}"\nCH\nFS "S" "1"\n')
            files.append(path)
        nb = len(baseline)
        octets = run(compare, "--format=csv", "--alpha=0.5", "--test=u", f"--baseline=1-{nb}", *files)
        header, rows = csv_rows(octets, files)
        got = float(rows[1]["p (u)"])
        n = len(baseline) + len(candidates)
        ties = len(set(baseline + candidates)) < n
        if n > 30:
            want = scipy.stats.mannwhitneyu(candidates, baseline, alternative="two-sided", method="asymptotic").pvalue
        elif not ties:
            want = scipy.stats.mannwhitneyu(candidates, baseline, alternative="two-sided", method="exact").pvalue
        else:
            want = exact_permutation(baseline, candidates)
        check(abs(got - want) < 1e-9, f"U test {baseline} against {candidates}: p {got} != {want}")


def check_many_runs(compare, examples, work):
    """Campaigns of 5, 10 and 20 runs made of the example's runs (keys of
    ordinary length): one baseline run against all the others, and sides of
    half the runs each. By default the text and Markdown tables show each
    row's summary, whatever the runs: the text at 10 runs fits a terminal of
    120 columns, the Markdown of 20 runs has its 8 or 9 columns; --per-run
    adds each run's cells, all of them checked."""
    widths = {}
    for runs in (5, 10, 20):
        files = []
        for number in range(runs):
            path = os.path.join(work, f"many{runs}-{number + 1:02d}.rod")
            shutil.copyfile(examples[0] if number == 0 else examples[1 + number % 2], path)
            files.append(path)
        for sides in (False, True):
            options = [f"--baseline=1-{runs // 2}"] if sides else []
            _, rows = csv_rows(run(compare, "--format=csv", *options, *files), files)
            summary = json.loads(run(compare, "--format=json", *options, *files).decode("utf-8"))["summary"]
            for per_run in (False, True):
                more = options + (["--per-run"] if per_run else [])
                text = run(compare, *more, *files)
                check_text(text, rows, runs, sides, per_run)
                table = text.decode("utf-8").split("\n  TYPE")[1].split("\n\n")[0]
                widths[runs, sides, per_run] = max(len(line) for line in ("  TYPE" + table).split("\n"))
                octets = run(compare, "--format=markdown", *more, *files)
                check_markdown(octets, rows, runs, summary, sides, per_run)
                titles = [line for line in octets.decode("utf-8").split("\n") if line.startswith("| flag |")]
                columns = [line.count("|") - 1 for line in titles]
                want = 3 + (8 if sides else 5) + ((runs if sides else 2 * (runs - 1)) if per_run else 0)
                check(columns in ([], [want]), f"Markdown of {runs} runs (sides {sides}, per run {per_run}): "
                                              f"{columns} columns, not {want}")
    check(all(width <= 120 for (_, _, per_run), width in widths.items() if not per_run) and
          widths[20, False, True] > 500, f"text widths (runs, sides, per run): {widths}")


def on_terminal(compare, files, **env):
    """The text format written to a terminal."""
    leader, follower = pty.openpty()
    process = subprocess.Popen([compare, *files], stdout=follower, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, **env))
    os.close(follower)
    chunks = []
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    process.wait()
    os.close(leader)
    return b"".join(chunks)


def main():
    compare, zirozev = sys.argv[1], sys.argv[2]
    environment = dict(os.environ)
    environment.pop("NO_COLOR", None)
    os.environ.clear()
    os.environ.update(environment)
    check_mann_whitney(compare, tempfile.mkdtemp())
    check_many_runs(compare, campaigns(sys.argv[3:])[0], tempfile.mkdtemp())
    for files in campaigns(sys.argv[3:]):
        summary = check_campaign(compare, zirozev, files)
        if summary["regressions"]:
            check(b"\x1b[1;31m" in on_terminal(compare, files, TERM="xterm"), "colours on a terminal")
            check(b"\x1b[" not in on_terminal(compare, files, NO_COLOR="1"), "no colour with NO_COLOR")
            check(b"\x1b[1;31m" in on_terminal(compare, files, NO_COLOR=""), "colours with NO_COLOR empty")
            check(b"\x1b[" not in on_terminal(compare, files, TERM="dumb"), "no colour on a dumb terminal")
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
