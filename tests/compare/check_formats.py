#!/usr/bin/python3
"""zirozev-compare's CSV read back by Python's csv module, checked against
zirozev's own table, against the JSON and against changes computed here;
the text summary and its colours.

check_formats.py COMPARE ZIROZEV REPORT... [--- REPORT...]..."""
import csv
import io
import json
import os
import pty
import subprocess
import sys
import tempfile

from report_bytes import as_text, campaigns, check, measure, run, verdict

THRESHOLD = 10.0
def read_csv(octets):
    # Latin-1 keeps every byte as one character: the labels come back as bytes.
    check(octets.endswith(b"\r\n"), "CSV records end with CRLF")
    rows = list(csv.reader(io.StringIO(octets.decode("latin-1"), newline="")))
    header = rows[0]
    return header, [dict(zip(header, row)) for row in rows[1:]], rows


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
    if difference != 0 and abs(difference) * 100 > THRESHOLD * abs(base):
        if row["type"] == "PRINT":
            flag = "changed"
        else:
            flag = "regression" if difference > 0 else "improvement"
    return str(difference), percent, flag


def check_campaign(compare, zirozev, files):
    runs = len(files)
    octets = run(compare, "--format=csv", *files)
    header, rows, raw = read_csv(octets)
    check(all(len(r) == len(header) for r in raw), "every CSV record has the header's field count")

    # The same rows, in the same order, as zirozev's table (with a separator
    # that no label holds).
    separator = "\x1f|\x1f"
    env = dict(os.environ, VORPEXDIR=tempfile.mkdtemp())
    os.makedirs(os.path.join(env["VORPEXDIR"], "lib", "locale"))
    table = run(zirozev, "-SEPARATOR=" + separator, "-TITLE", *files, env=env).decode("latin-1")
    table_rows = table.split("\n")[4:-1]
    check(len(table_rows) == len(rows), f"{files}: {len(rows)} CSV rows, {len(table_rows)} table rows")
    for table_row, row in zip(table_rows, rows):
        cells = table_row.split(separator)
        mine = [row["type"], row["label"]] + [row["value %d" % (i + 1)] for i in range(runs)]
        check(cells == mine, f"CSV row {mine!r} is zirozev's {cells!r}")
    keys = [row["key"] for row in rows]
    check(len(set(keys)) == len(keys), f"{files}: keys are unique")

    # Changes and flags against run 1, computed here from the values.
    for row in rows:
        for r in range(2, runs + 1):
            got = (row["change %d" % r], row["percent %d" % r], row["flag %d" % r])
            want = expected_change(row, r, 1)
            check(got == want, f"{row['key']!r} run {r}: {got} != {want}")

    # The JSON: valid UTF-8, the same rows and numbers as the CSV.
    document = json.loads(run(compare, "--format=json", *files).decode("utf-8"))
    check(document["runs"] == [as_text(os.fsencode(f)) for f in files], "JSON runs")
    check(document["baseline"] == 1 and document["threshold"] == THRESHOLD, "JSON baseline and threshold")
    check(len(document["rows"]) == len(rows), "JSON rows")
    summary = {"rows": len(rows), "regressions": 0, "missing": 0, "new": 0}
    for item, row in zip(document["rows"], rows):
        as_json = lambda text: as_text(text.encode("latin-1"))
        check(item["key"] == as_json(row["key"]) and item["label"] == as_json(row["label"]),
              f"JSON key and label of {row['key']!r}")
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
    check(document["summary"] == summary, f"JSON summary {document['summary']} != {summary}")

    # The text: its summary line, no colour in a pipe.
    text = run(compare, *files)
    last = text.rstrip(b"\n").split(b"\n")[-1].decode()
    check(last == "rows: %(rows)d, regressions: %(regressions)d, missing: %(missing)d, new: %(new)d" % summary,
          f"text summary {last!r}")
    check(b"\x1b[" not in text, "no colour in a pipe")
    return summary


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
    for files in campaigns(sys.argv[3:]):
        summary = check_campaign(compare, zirozev, files)
        if summary["regressions"]:
            check(b"\x1b[1;31m" in on_terminal(compare, files), "colours on a terminal")
            check(b"\x1b[" not in on_terminal(compare, files, NO_COLOR="1"), "no colour with NO_COLOR")
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
