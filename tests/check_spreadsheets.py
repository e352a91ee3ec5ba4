#!/usr/bin/python3
"""The README's spreadsheet recipes, run as they are written there, on a
zirozev table and on zirozev-compare CSV reports whose labels trip
spreadsheets up: Latin-1 and UTF-8 labels, 007, 1e5, 1/2, NA, formulas,
quotes, blanks, control bytes.

check_spreadsheets.py pandas|libreoffice ZIROZEV COMPARE README

pandas: Python's csv module and pandas on the table, pandas on the CSV.
libreoffice: headless soffice on both, the converted .ods read back (zipfile
and xml) for every cell's type and text. Exits with status 77 (skipped),
saying why, when python3-pandas or libreoffice-calc-nogui is missing."""
import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare"))
from report_bytes import as_text, check, unescaped, verdict  # noqa: E402

# The labels of the table, as bytes, in their rows' order; the second run
# lacks the last one (an empty cell).
LABELS = [b"007", b"1e5", b"1/2", b"NA", b"None", b"=HYPERLINK(\"x\")", b"\"quoted\" label", b"caf\xe9",
          b"caf\xc3\xa9", b" lead", b"-3"]
# More for the CSV, whose cells escape them: control bytes, a comma.
LABELS_CSV = LABELS + [b"tab\there", b"esc\x1b[31mred", b"a,b", b"back\\slash", b"'=x"]
LABELS_UTF8 = [label for label in LABELS if label != b"caf\xe9"]
UTF8 = "encoding='utf-8', encoding_errors='surrogateescape'"


def report(labels, base, missing_last=False):
    """A report file's text: one scenario, a PRINT per label, a SEND."""
    kept = labels[:-1] if missing_last else labels
    lines = [b"VEX_", b"DS"]
    for number, label in enumerate(kept):
        lines.append(b'PT "' + label.replace(b'"', b'""') + b'" "" "' + str(base * (number + 1) - 5).encode() + b'"')
    lines += [b'SN "send" "" "0" "' + str(base).encode() + b'"', b"CH", b'FS "s" "1"', b""]
    return b"\n".join(lines)


def code_blocks(readme):
    """The README's indented code blocks, unindented."""
    blocks, current = [], []
    for line in readme.split("\n") + [""]:
        if line.startswith("    ") or (current and not line):
            current.append(line[4:])
        elif current:
            blocks.append("\n".join(current).strip("\n") + "\n")
            current = []
    return blocks


def block_with(readme, marker):
    found = [block for block in code_blocks(readme) if marker in block]
    if len(found) != 1:
        raise SystemExit(f"the README has {len(found)} code blocks with {marker!r}")
    return found[0]


def run(program, *arguments, cwd):
    result = subprocess.run([program, *arguments], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise SystemExit(f"{program} {arguments}: status {result.returncode}: {result.stderr!r}")
    return result.stdout


def make_work(zirozev, compare):
    """A directory with latin.tsv (zirozev -TITLE, banner kept, two runs),
    its UTF-8 twin utf8.tsv (no Latin-1 label), csv.csv (two runs) and
    sides.csv (ten runs against ten, p-values below 1e-4)."""
    work = tempfile.mkdtemp(prefix="zirozev-spreadsheets-")
    files = {"run1.rod": report(LABELS, 10), "run2.rod": report(LABELS, 20, missing_last=True),
             "utf1.rod": report(LABELS_UTF8, 10), "utf2.rod": report(LABELS_UTF8, 20),
             "csv1.rod": report(LABELS_CSV, 10), "csv2.rod": report(LABELS_CSV, 20, missing_last=True)}
    for number in range(20):
        files[f"side{number:02d}.rod"] = report(LABELS_CSV[:3], 100 + number + 50 * (number >= 10))
    for name, text in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(text)
    environment = dict(os.environ, VORPEXDIR=tempfile.mkdtemp(dir=work))
    os.makedirs(os.path.join(environment["VORPEXDIR"], "lib", "locale"))
    for name, runs in (("latin.tsv", ["run1.rod", "run2.rod"]), ("utf8.tsv", ["utf1.rod", "utf2.rod"])):
        with open(os.path.join(work, name), "wb") as f:
            f.write(subprocess.run([zirozev, "-TITLE", *runs], cwd=work, env=environment, check=True,
                                   stdout=subprocess.PIPE).stdout)
    with open(os.path.join(work, "csv.csv"), "wb") as f:
        f.write(run(compare, "--format=csv", "csv1.rod", "csv2.rod", cwd=work))
    with open(os.path.join(work, "sides.csv"), "wb") as f:
        f.write(run(compare, "--format=csv", "--baseline=1-10",
                    *sorted(n for n in files if n.startswith("side")), cwd=work))
    return work


def expected_values(run_number, count, missing_last):
    """A run's values in the table, None for an empty cell."""
    values = [10 * run_number * (number + 1) - 5 for number in range(count)]
    return values[:-1] + [None] if missing_last else values


# The two tables: their file, labels, whether run 2 lacks the last, and the
# encoding that each recipe is given, with the function that gives a label's
# bytes back from its text.
TABLES = (("latin.tsv", LABELS, True, "encoding='latin-1'", "encoding='latin-1'",
           lambda label: label.encode("latin-1")),
          ("utf8.tsv", LABELS_UTF8, False, "encoding='utf-8', errors='surrogateescape'", UTF8,
           lambda label: label.encode("utf-8", "surrogateescape")))


def as_table(work, name, target):
    """The file name of work, copied to target, which the recipes read."""
    shutil.copy(os.path.join(work, name), os.path.join(work, target))


def run_recipe(recipe, work):
    """The names that a README recipe leaves, run in work."""
    names = {}
    os.chdir(work)
    exec(recipe, names)
    return names


def csv_cells(path):
    """The CSV's records as Python's csv module reads them."""
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def is_text_column(column):
    return column in ("key", "type", "label") or column.startswith("flag")


def check_pandas(readme, work):
    import pandas as pd

    # The table, read by the csv module and by pandas in Latin-1, then as a
    # UTF-8 campaign; without an encoding, pandas stops on the Latin-1 label.
    csv_recipe = block_with(readme, "csv.reader(itertools.islice")
    pandas_recipe = block_with(readme, "pd.read_csv('table.txt'")
    check(UTF8 in readme, "the README names the UTF-8 reading")
    for name, labels, missing_last, for_open, for_pandas, bytes_of in TABLES:
        as_table(work, name, "table.txt")
        rows = run_recipe(csv_recipe.replace("encoding='latin-1'", for_open), work)["rows"]
        check(rows[0][:2] == ["TYPE", "LABEL"], f"{name}: csv module title row {rows[0]}")
        check([bytes_of(row[1]) for row in rows[2:-1]] == labels, f"{name}: csv module labels {rows[2:-1]}")
        table = run_recipe(pandas_recipe.replace("encoding='latin-1'", for_pandas), work)["table"]
        prints = table[table["TYPE"] == "PRINT"]
        check([bytes_of(label) for label in prints["LABEL"]] == labels,
              f"{name}: pandas labels {list(prints['LABEL'])}")
        for column, run_number in zip(table.columns[2:], (1, 2)):
            check(str(table[column].dtype) == "Int64", f"{name}: pandas {column} is {table[column].dtype}")
            want = expected_values(run_number, len(labels), missing_last and run_number == 2)
            got = [None if pd.isna(value) else int(value) for value in prints[column]]
            check(got == want, f"{name}: pandas {column} {got} != {want}")
    as_table(work, "latin.tsv", "table.txt")
    try:
        run_recipe(pandas_recipe.replace(", encoding='latin-1'", ""), work)
        check(False, "pandas read a Latin-1 label as UTF-8")
    except UnicodeDecodeError:
        pass

    # The CSV reports: texts as the csv module reads them, the guard
    # apostrophe dropped and the labels' escapes read back; numbers typed by
    # column, empty cells missing.
    recipe = block_with(readme, 'pd.read_csv("report.csv"')
    for name in ("csv.csv", "sides.csv"):
        as_table(work, name, "report.csv")
        cells = csv_cells(os.path.join(work, name))
        rows = run_recipe(recipe, work)["rows"]
        header = cells[0]
        check(list(rows.columns) == header, f"{name}: pandas columns {list(rows.columns)}")
        for number, column in enumerate(header):
            text = is_text_column(column)
            want_type = "object" if text else "Int64" if column.startswith(("value ", "time ")) else "Float64"
            check(str(rows[column].dtype) == want_type, f"{name}: {column} is {rows[column].dtype}, not {want_type}")
            for record, value in zip(cells[1:], rows[column]):
                cell = record[number]
                if column in ("key", "label") and cell[:1] == "'" and cell[1:2] and cell[1:2] in "=+-@'":
                    cell = cell[1:]
                if column == "label":
                    cell = unescaped(cell)
                if text:
                    check(value == cell, f"{name}: {column} {value!r} != {cell!r}")
                elif cell:
                    # pandas' own parser may take a 15-digit number to the
                    # double next to Python's.
                    check(not pd.isna(value) and math.isclose(float(value), float(cell), rel_tol=1e-15),
                          f"{name}: {column} {value!r} != {cell}")
                else:
                    check(pd.isna(value), f"{name}: {column} {value!r} for an empty cell")
        if name == "csv.csv":
            labels = list(rows[rows["type"] == "PRINT"]["label"])
            check(labels == [as_text(label) for label in LABELS_CSV], f"{name}: the labels read back {labels}")


ODF = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
       "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
       "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}


def paragraph_text(paragraph):
    """A text:p's text, its spaces (text:s) and tabs (text:tab) included."""
    parts = [paragraph.text or ""]
    for child in paragraph:
        if child.tag == "{%s}s" % ODF["text"]:
            parts.append(" " * int(child.get("{%s}c" % ODF["text"], "1")))
        elif child.tag == "{%s}tab" % ODF["text"]:
            parts.append("\t")
        else:
            parts.append(paragraph_text(child))
        parts.append(child.tail or "")
    return "".join(parts)


def ods_cells(path):
    """The rows of the first sheet of an .ods: (value type, value, text) per cell."""
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    sheet = next(root.iter("{%s}table" % ODF["table"]))
    rows = []
    for row in sheet.iter("{%s}table-row" % ODF["table"]):
        cells = []
        for cell in row:
            repeated = int(cell.get("{%s}number-columns-repeated" % ODF["table"], "1"))
            entry = (cell.get("{%s}value-type" % ODF["office"]), cell.get("{%s}value" % ODF["office"]),
                     "\n".join(paragraph_text(p) for p in cell.findall("text:p", ODF)))
            cells.extend([entry] * min(repeated, 64))
        while cells and cells[-1] == (None, None, ""):
            cells.pop()
        if cells:
            rows.append(cells)
    return rows


def soffice(command, work):
    """A README command line, run in work with a LibreOffice profile of its
    own, in a French Latin-1 locale: the filter string alone must make
    UTF-8 read as UTF-8 and 2.70 read as a number."""
    environment = dict(os.environ, HOME=os.path.join(work, "home"), LC_ALL="fr_FR", LANG="fr_FR")
    result = subprocess.run(command, shell=True, cwd=work, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    check(result.returncode == 0, f"{command!r}: status {result.returncode}: {result.stdout!r}")


def check_libreoffice(readme, work):
    # The table, in UTF-8 (76) and in ISO-8859-1 (12): the labels as text,
    # the values as numbers, empty cells empty.
    command = block_with(readme, "(StarCalc):9,")
    for name, labels, missing_last, charset, decode in (("utf8.tsv", LABELS_UTF8, False, "76", "utf-8"),
                                                         ("latin.tsv", LABELS, True, "12", "latin-1")):
        as_table(work, name, "table.txt")
        soffice(command.replace(",76,", "," + charset + ","), work)
        rows = ods_cells(os.path.join(work, "table.ods"))
        check(rows[0][:2] == [("string", None, "TYPE"), ("string", None, "LABEL")], f"{name}: title row {rows[0]}")
        prints = [row + [(None, None, "")] * (4 - len(row)) for row in rows if row[0][2] == "PRINT"]
        check([row[1] for row in prints] == [("string", None, label.decode(decode)) for label in labels],
              f"{name}: labels {[row[1] for row in prints]}")
        for run_number in (1, 2):
            want = expected_values(run_number, len(labels), missing_last and run_number == 2)
            got = [int(float(row[1 + run_number][1])) if row[1 + run_number][0] == "float" else None
                   for row in prints]
            check(got == want, f"{name}: run {run_number} {got} != {want}")

    # The CSV reports: every text cell a string as the csv module reads it,
    # every number a float of its value, every empty cell empty.
    command = block_with(readme, "(StarCalc):44,")
    for name in ("csv.csv", "sides.csv"):
        as_table(work, name, "report.csv")
        cells = csv_cells(os.path.join(work, name))
        soffice(command, work)
        rows = ods_cells(os.path.join(work, "report.ods"))
        check(len(rows) == len(cells), f"{name}: {len(rows)} rows, the CSV has {len(cells)}")
        header = cells[0]
        for record, row in zip(cells, rows):
            row = row + [(None, None, "")] * (len(record) - len(row))
            for column, cell, (kind, value, text) in zip(header, record, row):
                where = f"{name}: {column} {cell!r}"
                if not cell:
                    check(kind is None, f"{where}: {kind} for an empty cell")
                elif record is header or is_text_column(column):
                    check(kind == "string" and text == cell, f"{where}: {kind} {text!r}")
                else:
                    check(kind == "float" and float(value) == float(cell), f"{where}: {kind} {value}")
        if name == "sides.csv":
            p = header.index("p (moderated)")
            check(any("e-" in record[p] for record in cells[1:]), f"{name}: a p-value below 1e-4")


def main():
    tool, zirozev, compare, readme_path = sys.argv[1:5]
    if tool == "pandas":
        try:
            import pandas  # noqa: F401
        except ImportError:
            print("skipped: python3-pandas is missing (scripts/setup installs it)")
            return 77
    elif not shutil.which("soffice"):
        print("skipped: soffice is missing (scripts/setup installs libreoffice-calc-nogui)")
        return 77
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    work = make_work(zirozev, compare)
    try:
        (check_pandas if tool == "pandas" else check_libreoffice)(readme, work)
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
