#!/usr/bin/python3
"""zirozev-history trend's HTML page in a real browser (browser_checks.py):
it loads with no console error, no network request and no script, hostile
key labels and campaign names shown as text; its table lists each key that
changed with its last change as the JSON gives it; each such key has a
chart with one point per campaign and one mark per change point; light,
dark and print styles apply.

check_trend_html.py HISTORY
Exits with 77 (skipped) when chromium, chromium-driver or selenium is
missing."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "compare"))
from browser_checks import brightness, browser, load_page  # noqa: E402
from report_bytes import check, verdict  # noqa: E402

HOSTILE_LABEL = "</table><script>alert(1)</script>"
HOSTILE_NAME = "<img src=x onerror=alert(2)>&amp;"

TABLE_SCRIPT = """
return Array.from(document.querySelectorAll('table.changes tr')).slice(1).map(
    tr => Array.from(tr.cells).map(td => td.textContent));
"""
CHARTS_SCRIPT = """
return Array.from(document.querySelectorAll('section.chart')).map(s => [
    s.querySelector('h3').textContent, s.querySelectorAll('circle').length,
    s.querySelectorAll('line.rupture').length,
    Array.from(s.querySelectorAll('circle title')).map(t => t.textContent)]);
"""


STYLE_SCRIPT = """
const style = getComputedStyle(document.body);
const section = document.querySelector('section');
return [style.backgroundColor, style.color, getComputedStyle(section).breakInside];
"""


def check_media(driver, page):
    """Light and dark as the system prefers, and a print layout that keeps
    each chart whole, in chromium's emulated media."""
    driver.get("file://" + page)
    for media, scheme, dark in (("screen", "light", False), ("screen", "dark", True), ("print", "dark", False)):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        background, text, breaking = driver.execute_script(STYLE_SCRIPT)
        check((brightness(background) < 80) == dark and (brightness(text) > 150) == dark,
              f"{media}, {scheme}: background {background}, text {text}")
        if media == "print":
            check(breaking == "avoid", f"print: a chart breaks across pages ({breaking})")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})


def record_history(program, store, work):
    """30 nights: the hostile key steps at night 20 (named with hostile
    bytes), another key at night 10, a third stays flat."""
    for night in range(30):
        step = 1.6 if night >= 19 else 1
        other = 0.5 if night >= 9 else 1
        noise = [1, 1.03, 0.98, 1.01, 0.99][night % 5]
        path = os.path.join(work, f"n{night}.rod")
        with open(path, "w") as out:
            out.write('VEX_REPORT "history"\nDS\n'
                      f'SN "{HOSTILE_LABEL}" "" "100" "{round(200 * step * noise)}"\nCH\n'
                      f'SN "other" "" "200" "{round(80 * other * noise)}"\nCH\n'
                      f'SN "flat" "" "300" "{round(50 * noise)}"\nCH\n'
                      'FS "s" "1"\n')
        name = HOSTILE_NAME + str(night) if night == 19 else f"night-{night + 1:02d}"
        subprocess.run([program, "--db=" + store, "record", "--campaign=" + name,
                        f"--time=2027-01-{night + 1:02d}T22:00:00Z", path], check=True)


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zirozev-history-browser-")
    driver = browser(os.path.join(work, "profile"))
    try:
        store = os.path.join(work, "store.db")
        record_history(program, store, work)
        page = os.path.join(work, "trend.html")
        subprocess.run([program, "--db=" + store, "trend", "--format=html", "--output=" + page], check=True)
        trend = json.loads(subprocess.run([program, "--db=" + store, "trend", "--format=json"], check=True,
                                          capture_output=True).stdout)
        load_page(driver, page)
        changed = [k for k in trend["keys"] if k["changes"]]
        check(len(changed) == 2, f"{len(changed)} keys changed: the step and the other")
        rows = driver.execute_script(TABLE_SCRIPT)
        check(len(rows) == len(changed), f"{len(rows)} rows in the table of changes")
        for row, key in zip(rows, changed):
            last = key["changes"][-1]
            check(row[:5] == [key["key"], key["type"], last["campaign"], str(last["before"]), str(last["after"])],
                  f"table row {row} for {key['key']}")
        charts = driver.execute_script(CHARTS_SCRIPT)
        check(len(charts) == len(changed), f"{len(charts)} charts")
        for (title, points, marks, tips), key in zip(charts, changed):
            check(title == key["key"], f"chart of {title!r}")
            check(points == len(key["points"]) and marks == len(key["changes"]),
                  f"{title!r}: {points} points, {marks} change marks")
            check(tips[19].startswith(HOSTILE_NAME), f"{title!r}: the 20th point is {tips[19]!r}")
        body = driver.execute_script("return document.body.innerText")
        hostile_key = "s/" + HOSTILE_LABEL.replace("/", "\\/")
        check(hostile_key in body and HOSTILE_NAME in body, "the hostile texts are shown as text")
        check_media(driver, page)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
