"""Pages checked in a real browser: Debian's chromium, headless, driven by
chromium-driver through python3-selenium. Importing this module exits with
77 (skipped) when one of them is missing."""
import json
import os
import sys

from report_bytes import check, failures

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

def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--hide-scrollbars", "--user-data-dir=" + profile):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def load_page(driver, page):
    """Loads the page, which must log no console error, make no network
    request, run no script and hold no active element."""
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


def brightness(color):
    """The mean of the channels of a CSS rgb() colour, 0 to 255."""
    channels = [float(c) for c in color[color.index("(") + 1:color.index(")")].split(",")[:3]]
    return sum(channels) / 3
