#!/usr/bin/python3
"""zirozev-compare's HTML report in a real browser: Debian's chromium,
headless, driven by chromium-driver through python3-selenium. The page must
load with no console error and no network request, run no script (the
hostile labels included), show every label as text and show the numbers of
the CSV: each row's summary and, in a part that opens, each run's cells.
Campaigns of 3 to 20 runs made here from small report files: one percent
axis for every chart, colours by flag, keys that wrap only between their
steps at 1280 and 1920 px, and printed pages that follow the rows, not the
runs.

check_html_browser.py COMPARE REPORT... [--- REPORT...]...
Exits with 77 (skipped) when chromium, chromium-driver or selenium is
missing."""
import base64
import collections
import json
import os
import re
import shutil
import sys
import tempfile

from browser_checks import brightness, browser, load_page
from report_bytes import (as_text, campaigns, candidate_summary, check, csv_rows, measure, p_shown,
                          ratio_text, run, sides_summary_checks, verdict)


def shown(text):
    """A report text as the page shows it: control bytes as Control Pictures."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 and c not in "\t\n" else
                   "\u2421" if c == "\x7f" else c for c in text)


# Cells as text, the no-break space that holds a ratio's interval together
# read as a blank.
ROWS_SCRIPT = """
return Array.from(document.querySelectorAll(arguments[0])).map(
    tr => [tr.getAttribute(arguments[1]), tr.className].concat(
        Array.from(tr.cells).map(td => td.textContent.replace(/\\u00a0/g, ' '))));
"""
CHANGES_SCRIPT = """
const table = document.getElementById('changes');
return table ? Array.from(table.tBodies[0].rows).map(
    tr => Array.from(tr.cells).map(td => td.textContent.replace(/\\u00a0/g, ' '))) : [];
"""


def layout(header, rows, runs):
    """sides, or the candidate runs compared with run 1 one by one."""
    return "sides" if "baseline median" in header else "candidates" if runs > 2 else "one"


def check_runs_cells(rows, shown_rows, runs, named, what):
    """Rows of a table of each run's values and each candidate's change, in
    the CSV's numbers; named: the rows show their type and label."""
    check(sorted(int(r[0]) for r in shown_rows) == list(range(len(rows))), f"{what}: every row is shown once")
    for number, flag, key, *cells in shown_rows:
        row = rows[int(number)]
        check(key == shown(row["key"]), f"key {key!r} != {row['key']!r}")
        if named:
            kind, label, *cells = cells
            check(label == shown(row["label"]), f"label {label!r} != {row['label']!r}")
            check(kind == row["type"], f"type of {key!r}")
        values, changes = cells[:runs], cells[runs:]
        for r in range(1, runs + 1):
            value = measure(row, r)
            check(values[r - 1] == ("" if value is None else str(value)), f"{key!r} run {r}: {values[r - 1]!r}")
        check(len(changes) == (0 if "baseline median" in row else runs - 1), f"{what}: {key!r} has {len(changes)} changes")
        for r, text in zip(range(2, runs + 1), changes):
            difference, flag_r = row["change %d" % r], row["flag %d" % r]
            if difference:
                check(text.split(" ")[0].lstrip("+") == difference, f"{key!r} change {r}: {text!r}")
            else:
                check(text == flag_r, f"{key!r} change {r}: {text!r} != {flag_r!r}")
        flags = [row["flag"]] if "baseline median" in row else [row["flag %d" % r] for r in range(2, runs + 1)]
        flags = [f for f in flags if f]
        check(flag == ("regression" if "regression" in flags else flags[-1] if flags else ""),
              f"{key!r} highlighted as {flag!r}, flags {flags}")


def check_summary_cells(rows, shown_rows, runs, sides):
    """The summary rows: per side its median and spread, the change and p; or
    against one baseline run the candidates' median, spread, largest change
    and the runs flagged."""
    check(sorted(int(r[0]) for r in shown_rows) == list(range(len(rows))), "every row's summary is shown once")
    for number, flag, key, kind, *cells in shown_rows:
        row = rows[int(number)]
        check((key, kind) == (shown(row["key"]), row["type"]), f"summary of {key!r}")
        if sides:
            sides_summary_checks(cells, row, repr(key))
            check(flag == row["flag"], f"{key!r} highlighted as {flag!r}")
        else:
            want, _ = candidate_summary(row, runs)
            check(cells == want, f"{key!r}: summary {cells} != {want}")


def check_page(driver, page, header, rows, runs):
    load_page(driver, page)

    kind = layout(header, rows, runs)
    summaries = driver.execute_script(ROWS_SCRIPT, "tr[data-row]", "data-row")
    per_run = driver.execute_script(ROWS_SCRIPT, "tr[data-runs-of]", "data-runs-of")
    if kind == "one":
        check_runs_cells(rows, summaries, runs, True, page)
        check(not per_run, f"{page}: one candidate run needs no part for each run")
    else:
        check_summary_cells(rows, summaries, runs, kind == "sides")
        check_runs_cells(rows, per_run, runs, False, page + " (each run)")
        closed = driver.execute_script("return Array.from(document.querySelectorAll('details')).every(d => !d.open)")
        check(closed, f"{page}: each run's cells wait in closed parts")

    # The largest changes: each row's largest flagged change, with the
    # numbers of the CSV.
    by_key = {shown(row["key"]): row for row in rows}
    listed = driver.execute_script(CHANGES_SCRIPT)
    if kind == "sides":
        flagged = [row for row in rows if row["flag"] in ("regression", "improvement", "changed")]
    else:
        flagged = [row for row in rows
                   if any(row["flag %d" % r] in ("regression", "improvement", "changed") for r in range(2, runs + 1))]
    check(len(listed) == min(len(flagged), 100), f"{page}: {len(listed)} largest changes, {len(flagged)} flagged rows")
    for key, kind_shown, *rest in listed:
        row = by_key[key]
        if kind == "sides":
            base, value, change, p, adjusted, ratio, flag = rest
            check((base, value, change.split(" ")[0].lstrip("+"), flag) ==
                  (row["baseline median"], row["candidate median"], row["change"], row["flag"]),
                  f"largest change {key!r}")
            check(p_shown(p, row["p"]) and p_shown(adjusted, row["p adjusted"]) and ratio == ratio_text(row),
                  f"largest change {key!r}: p {p!r}, adjusted {adjusted!r}, ratio {ratio!r}")
            continue
        r, base, value, change, flag, *count = rest
        summary, largest = candidate_summary(row, runs)
        check(int(r) == largest, f"largest change {key!r}: run {r}, not {largest}")
        check((base, value) == (str(measure(row, 1)), str(measure(row, int(r)))), f"largest change {key!r}")
        check(change.split(" ")[0].lstrip("+") == row["change " + r] and flag == row["flag " + r],
              f"largest change {key!r}: {change!r} {flag!r}")
        check(count == ([summary[4]] if kind == "candidates" else []), f"largest change {key!r}: flagged {count}")
    check_charts(driver, page, kind, rows, runs)
    return driver.execute_script("return document.body.innerText")


CHARTS_SCRIPT = """
return Array.from(document.querySelectorAll('svg')).map(svg => ({
    axis: Array.from(svg.querySelectorAll(':scope > text')).map(t => [t.textContent, +t.getAttribute('x')]),
    threshold: Array.from(svg.querySelectorAll('line.seuil')).map(l => +l.getAttribute('x1')),
    title: svg.querySelector('title').textContent,
    rows: Array.from(svg.querySelectorAll('g')).map(g => ({
        title: g.querySelector('title').textContent,
        bar: Array.from(g.querySelectorAll('rect')).map(r => [r.getAttribute('class'), +r.getAttribute('x'),
                                                              +r.getAttribute('width')]),
        marks: Array.from(g.querySelectorAll('line.run')).map(l => [l.getAttribute('class'), +l.getAttribute('x1')]),
        arrows: g.querySelectorAll('polygon').length,
    })),
}));
"""


def summary_change(row, kind, runs):
    """The doubled baseline and compared numbers of the change a row's bar draws."""
    if kind == "sides":
        if not row["change"]:
            return None
        median = float(row["baseline median"])
        return int(2 * median), int(2 * median + 2 * float(row["change"]))
    base = measure(row, 1)
    present = sorted(v for v in (measure(row, r) for r in range(2, runs + 1)) if v is not None)
    if base is None or not present:
        return None
    middle = len(present) // 2
    return 2 * base, present[middle] * 2 if len(present) % 2 else present[middle - 1] + present[middle]


def check_charts(driver, page, kind, rows, runs):
    """Every chart on one percent axis with the threshold drawn: a bar's
    length is its percent of the axis, its colour its flag (grey without one,
    grey for the candidates' median), each candidate run a mark of its flag."""
    charts = driver.execute_script(CHARTS_SCRIPT)
    if not charts:
        return
    axes = {json.dumps(chart["axis"]) for chart in charts}
    check(len(axes) == 1, f"{page}: the charts have {len(axes)} axes")
    labels = dict(charts[0]["axis"])
    limit = float(charts[0]["axis"][-1][0].lstrip("+").rstrip("%"))
    centre, half = labels["0"], labels[charts[0]["axis"][-1][0]] - labels["0"]
    threshold = 10.0
    if threshold <= limit:
        want = [centre - half * threshold / limit, centre + half * threshold / limit]
        check(all(len(chart["threshold"]) == 2 and all(abs(x - w) <= 1 for x, w in zip(sorted(chart["threshold"]), want))
                  for chart in charts), f"{page}: the threshold's lines")
    by_key = {shown(row["key"]): row for row in rows}
    for chart in charts:
        check(chart["title"].startswith("Change against the baseline in percent"), f"{page}: chart title")
        for drawn in chart["rows"]:
            key, _ = drawn["title"].rsplit(": ", 1)
            row = by_key[key]
            change = summary_change(row, kind, runs) if kind != "one" else (
                (2 * measure(row, 1), 2 * measure(row, 2)) if row["change 2"] else None)
            if change is None:
                check(not drawn["bar"], f"{key!r}: a bar without a change")
                continue
            (base2, value2), ((classes, x, width),) = change, drawn["bar"]
            flag = row["flag"] if kind == "sides" else row["flag 2"] if kind == "one" else ""
            want = ("neutre" if flag in ("", "new", "missing") else flag) + ("" if base2 or base2 == value2 else " ouvert")
            check(classes == want, f"{key!r}: bar {classes!r}, not {want!r}")
            percent = abs(value2 - base2) * 100 / abs(base2) if base2 else limit if value2 else 0
            check(abs(width - max(1, half * min(percent, limit) / limit)) <= 1,
                  f"{key!r}: bar of {width} for {percent}% on an axis of {limit}%")
            check(drawn["arrows"] == (base2 != 0 and percent > limit), f"{key!r}: {drawn['arrows']} arrows for "
                                                                          f"{percent}% on an axis of {limit}%")
            if kind == "candidates" and base2:
                marks = collections.Counter(c for c, _ in drawn["marks"])
                want_marks = collections.Counter(
                    ("run " + (row["flag %d" % r] if row["flag %d" % r] in ("regression", "improvement", "changed")
                               else "marque")) for r in range(2, runs + 1) if measure(row, r) is not None)
                check(marks == want_marks, f"{key!r}: marks {marks} != {want_marks}")


STYLE_SCRIPT = """
const style = getComputedStyle(document.body);
const section = document.querySelector('section');
const svg = document.querySelector('svg');
const details = document.querySelector('details');
return [style.backgroundColor, style.color, section ? getComputedStyle(section).breakInside : 'avoid',
        svg ? getComputedStyle(svg).breakAfter : 'avoid', details ? getComputedStyle(details).display : 'none'];
"""


def check_media(driver, page):
    """Light and dark as the system prefers, and a print layout that keeps
    each scenario's chart with its table and leaves each run's cells out,
    in chromium's emulated media."""
    driver.get("file://" + page)
    for media, scheme, dark in (("screen", "light", False), ("screen", "dark", True), ("print", "dark", False)):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        background, text, breaking, after_chart, details = driver.execute_script(STYLE_SCRIPT)
        check((brightness(background) < 80) == dark and (brightness(text) > 150) == dark,
              f"{media}, {scheme}: background {background}, text {text}")
        if media == "print":
            check(breaking == "avoid" and after_chart == "avoid", f"print: a chart leaves its table ({breaking}, "
                                                                  f"{after_chart})")
            check(details == "none", f"print: each run's cells are printed closed ({details})")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})


BREAKS_SCRIPT = """
// The keys whose lines break elsewhere than after a step's '/' or a blank,
// and how far the page and its tables reach past the window.
const bad = [];
for (const cell of document.querySelectorAll('.key')) {
    if (!cell.offsetParent)
        continue;
    let top = null, before = '';
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());)
        for (let i = 0; i < node.length; ++i) {
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const box = range.getClientRects()[0];
            if (!box)
                continue;
            if (top !== null && box.top > top + 2 && before !== '/' && before !== ' ')
                bad.push(cell.textContent);
            top = box.top;
            before = node.data[i];
        }
}
const right = Math.max(...Array.from(document.querySelectorAll('body > table, section > table, section > svg'))
                           .map(t => t.getBoundingClientRect().right));
return [bad, document.documentElement.scrollWidth - window.innerWidth, right - document.body.getBoundingClientRect().right];
"""


def check_widths(driver, page, what):
    """At 1280 and 1920 px, every part open, and printed on letter paper: no
    key breaks inside a step, the page never runs off to the right, and its
    tables and charts stay inside its text."""
    driver.get("file://" + page)
    driver.execute_script("document.querySelectorAll('details').forEach(d => d.open = true)")
    for media, width in (("screen", 1280), ("screen", 1920), ("print", 739)):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": media, "features": []})
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
        if media == "print":
            driver.execute_script("document.querySelectorAll('details').forEach(d => d.open = false)")
        bad, past_window, past_text = driver.execute_script(BREAKS_SCRIPT)
        check(not bad, f"{what}, {media} {width} px: keys broken inside a step: {bad[:3]}")
        check(past_window <= 0, f"{what}, {media} {width} px: the page runs {past_window} px off")
        check(past_text <= 1, f"{what}, {media} {width} px: a table runs {past_text} px past the text")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})


def printed_pages(driver, page):
    """The pages of the page printed to PDF on letter paper."""
    driver.get("file://" + page)
    pdf = base64.b64decode(driver.execute_cdp_cmd("Page.printToPDF", {"paperWidth": 8.5, "paperHeight": 11})["data"])
    return len(re.findall(rb"/Type\s*/Page(?![A-Za-z])", pdf))


# Rows of a campaign: scenario, procedure, label and the baseline's own time.
# Keys of ordinary length, a step longer than the others, a -1 ms (-7 %)
# change, a change of +200 % past the axis and, from the middle run on, a
# regression.
CAMPAIGN_ROWS = [
    ("FAILOVER", "primary_down_then_replica_promoted", "reconnect_clients_after_promotion", 150),
    ("FAILOVER", "primary_down_then_replica_promoted", "replay_pending_transactions", 480),
    ("search_catalogue_under_load", None, "query_faceted_with_sort", 88),
    ("search_catalogue_under_load", None, "query_simple", 14),
    ("logout", None, "disconnect", 5),
    ("logout", None, "drain_sessions", 4),
]


def own_time(row, base, run, runs):
    if row == 1 and run >= runs // 2:
        return base * 13 // 10
    if row == 3 and run > 0:
        return base - 1
    if row == 5 and run > 0:
        return base * 3
    return base + run % 3 - 1


def write_campaign(work, name, runs):
    """The report files of a campaign of runs runs."""
    files = []
    for run_number in range(runs):
        lines, scenario, procedure = ["VEX_"], None, None
        for row, (in_scenario, in_procedure, label, base) in enumerate(CAMPAIGN_ROWS):
            if procedure and procedure != in_procedure:
                lines.append("FP")
            if scenario != in_scenario:
                if scenario:
                    lines.append(f'FS "{scenario}" "100"')
                lines.append(f'DS "{in_scenario}"')
            if in_procedure and procedure != in_procedure:
                lines.append(f'DP "{in_procedure}"')
            scenario, procedure = in_scenario, in_procedure
            lines += [f'SN "{label}" "" "0" "{own_time(row, base, run_number, runs)}"', "CH"]
        lines.append(f'FS "{scenario}" "100"')
        path = os.path.join(work, f"{name}{run_number + 1:02d}.rod")
        with open(path, "w") as report:
            report.write("\n".join(lines) + "\n")
        files.append(path)
    return files


def check_campaign_page(compare, driver, work, name, files, *options):
    page = os.path.join(work, name + ".html")
    run(compare, "--format=html", "--output=" + page, *options, *files)
    header, rows = csv_rows(run(compare, "--format=csv", *options, *files), files)
    body = check_page(driver, page, header, rows, len(files))
    return page, rows, body


def check_many_runs(compare, driver, work):
    """Campaigns of 3, 9, 12 and 20 runs: their pages hold every number, and
    20 runs print on as many pages as 3, give or take the list of runs."""
    pages = {}
    for runs, options in ((3, ()), (9, ("--baseline=1-4",)), (12, ()), (20, ()), (20, ("--baseline=1-10",))):
        name = f"runs{runs}" + ("sides" if options else "")
        page, _, _ = check_campaign_page(compare, driver, work, name, write_campaign(work, name, runs), *options)
        pages[name] = printed_pages(driver, page)
        if runs == 20:
            check_widths(driver, page, name)
    check(pages["runs20"] <= pages["runs3"] + 1 and pages["runs12"] <= pages["runs3"] + 1 and
          pages["runs20sides"] <= pages["runs3"] + 1, f"printed pages: {pages}")


def main():
    compare = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zirozev-compare-browser-")
    driver = browser(os.path.join(work, "profile"))
    try:
        for number, files in enumerate(campaigns(sys.argv[2:])):
            _, rows, body = check_campaign_page(compare, driver, work, f"report{number}", files)
            for hostile in ("<img src=x onerror=alert(1)>", "</table><script>alert(2)</script>"):
                if any(row["label"] == hostile for row in rows):
                    check(hostile in body, f"{hostile!r} shown as text")
        check_media(driver, os.path.join(work, "report0.html"))
        check_many_runs(compare, driver, work)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
