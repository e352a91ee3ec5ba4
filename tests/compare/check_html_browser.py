#!/usr/bin/python3
"""zirozev-compare's HTML report in a real browser: Debian's chromium,
headless, driven by chromium-driver through python3-selenium. The page must
load with no console error and no network request, run no script (the
hostile labels included), show every label as text and show the numbers of
the CSV.

check_html_browser.py COMPARE REPORT... [--- REPORT...]...
Exits with 77 (skipped) when chromium, chromium-driver or selenium is
missing."""
import json
import os
import shutil
import sys
import tempfile

from report_bytes import as_text, campaigns, check, csv_rows, failures, measure, run, verdict

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def skip(reason):
    print(f"SKIPPED: {reason}; install it with scripts/setup (see scripts/packages)")
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
except ImportError:
    skip("python3-selenium is not installed")
for program, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
    if not os.access(program, os.X_OK):
        skip(f"{program} is missing (Debian package {package})")

def shown(text):
    """A report text as the page shows it: control bytes as Control Pictures."""
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 and c not in "\t\n" else
                   "\u2421" if c == "\x7f" else c for c in text)


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--user-data-dir=" + profile):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


ROWS_SCRIPT = """
return Array.from(document.querySelectorAll('tr[data-row]')).map(
    tr => [tr.dataset.row, tr.className].concat(Array.from(tr.cells).map(td => td.textContent)));
"""
CHANGES_SCRIPT = """
const table = document.getElementById('changes');
return table ? Array.from(table.rows).slice(1).map(tr => Array.from(tr.cells).map(td => td.textContent)) : [];
"""


def check_page(driver, page, rows, runs):
    url = "file://" + page
    # What the browser did before, for its own start page, is not the page's.
    driver.get_log("performance")
    driver.get_log("browser")
    driver.get(url)
    try:
        alert = driver.switch_to.alert
        failures.append(f"an alert ran: {alert.text!r}")
        alert.dismiss()
    except NoAlertPresentException:
        pass
    for entry in driver.get_log("browser"):
        check(entry["level"] not in ("SEVERE", "WARNING"), f"console: {entry['message']}")
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            params = message["params"]
            requested = params["request"]["url"]
            # The browser's own pages (its new tab page) load for themselves.
            own = (params.get("documentURL", ""), requested)
            if not any(u.startswith(("chrome://", "chrome-search://", "chrome-untrusted://")) for u in own):
                check(requested == url, f"network request to {requested} from {params.get('documentURL')}")
    active = driver.execute_script(
        "return document.querySelectorAll('script, img, iframe, object, embed, link, [onerror], [onload]').length")
    check(active == 0, f"{active} active elements in the page")

    # Every row of the CSV, with its key, label and numbers as text.
    shown_rows = driver.execute_script(ROWS_SCRIPT)
    check(sorted(int(r[0]) for r in shown_rows) == list(range(len(rows))), f"{page}: every row is shown once")
    for number, flag, key, kind, label, *cells in shown_rows:
        row = rows[int(number)]
        check(key == shown(row["key"]), f"key {key!r} != {row['key']!r}")
        check(label == shown(row["label"]), f"label {label!r} != {row['label']!r}")
        check(kind == row["type"], f"type of {key!r}")
        values, changes = cells[:runs], cells[runs:]
        for r in range(1, runs + 1):
            value = measure(row, r)
            check(values[r - 1] == ("" if value is None else str(value)), f"{key!r} run {r}: {values[r - 1]!r}")
        for r, text in zip(range(2, runs + 1), changes):
            difference, flag_r = row["change %d" % r], row["flag %d" % r]
            if difference:
                check(text.split(" ")[0].lstrip("+") == difference, f"{key!r} change {r}: {text!r}")
            else:
                check(text == flag_r, f"{key!r} change {r}: {text!r} != {flag_r!r}")
        flags = [row["flag %d" % r] for r in range(2, runs + 1) if row["flag %d" % r]]
        check(flag == ("regression" if "regression" in flags else flags[-1] if flags else ""),
              f"{key!r} highlighted as {flag!r}, flags {flags}")

    # The largest changes: the numbers of the CSV.
    by_key = {shown(row["key"]): row for row in rows}
    listed = driver.execute_script(CHANGES_SCRIPT)
    flagged = sum(1 for row in rows for r in range(2, runs + 1)
                  if row["flag %d" % r] in ("regression", "improvement", "changed"))
    check(len(listed) == flagged, f"{page}: {len(listed)} largest changes, {flagged} flagged")
    for key, kind, r, base, value, change, flag in listed:
        row = by_key[key]
        check((base, value) == (str(measure(row, 1)), str(measure(row, int(r)))), f"largest change {key!r}")
        check(change.split(" ")[0].lstrip("+") == row["change " + r] and flag == row["flag " + r],
              f"largest change {key!r}: {change!r} {flag!r}")
    return driver.execute_script("return document.body.innerText")


STYLE_SCRIPT = """
const style = getComputedStyle(document.body);
const section = document.querySelector('section');
return [style.backgroundColor, style.color, section ? getComputedStyle(section).breakInside : 'avoid'];
"""


def brightness(color):
    """The mean of the channels of a CSS rgb() colour, 0 to 255."""
    channels = [float(c) for c in color[color.index("(") + 1:color.index(")")].split(",")[:3]]
    return sum(channels) / 3


def check_media(driver, page):
    """Light and dark as the system prefers, and a print layout that keeps
    each scenario's chart with its table, in chromium's emulated media."""
    driver.get("file://" + page)
    for media, scheme, dark in (("screen", "light", False), ("screen", "dark", True), ("print", "dark", False)):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        background, text, breaking = driver.execute_script(STYLE_SCRIPT)
        check((brightness(background) < 80) == dark and (brightness(text) > 150) == dark,
              f"{media}, {scheme}: background {background}, text {text}")
        if media == "print":
            check(breaking == "avoid", f"print: a scenario's section breaks ({breaking})")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})


def check_many_runs(compare, driver, work):
    """Beyond 8 runs every run has a colour of its own and every bar names
    its run."""
    files = []
    for number in range(12):
        path = os.path.join(work, f"many{number}.rod")
        with open(path, "w") as report:
            report.write(f'VEX_\nDS\nSN "a" "" "0" "{100 + 7 * number}"\nCH\nFS "S" "1"\n')
        files.append(path)
    page = os.path.join(work, "many.html")
    run(compare, "--format=html", "--output=" + page, *files)
    driver.get("file://" + page)
    colours = driver.execute_script(
        "return Array.from(document.querySelectorAll('.swatch')).map(s => getComputedStyle(s).backgroundColor)")
    check(len(colours) == 12 and len(set(colours)) == 12, f"12 runs, colours {colours}")
    bars = driver.execute_script("return Array.from(document.querySelectorAll('svg text')).map(t => t.textContent)")
    for number in range(2, 13):
        check(any(text.startswith(f"run {number} ") for text in bars), f"no bar names run {number}")


def main():
    compare = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zirozev-compare-browser-")
    driver = browser(os.path.join(work, "profile"))
    try:
        for number, files in enumerate(campaigns(sys.argv[2:])):
            page = os.path.join(work, f"report{number}.html")
            run(compare, "--format=html", "--output=" + page, *files)
            _, rows = csv_rows(run(compare, "--format=csv", *files), files)
            body = check_page(driver, page, rows, len(files))
            for hostile in ("<img src=x onerror=alert(1)>", "</table><script>alert(2)</script>"):
                if any(row["label"] == hostile for row in rows):
                    check(hostile in body, f"{hostile!r} shown as text")
        check_media(driver, page)
        check_many_runs(compare, driver, work)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
