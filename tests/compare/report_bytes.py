"""Shared by the format checks: runs of zirozev-compare, the reading of
report texts, which are bytes in the local 8-bit encoding, and the list of
failed checks."""
import codecs
import subprocess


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
    """The compared number of a CSV row (a dict of bytes) in run, or None."""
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
