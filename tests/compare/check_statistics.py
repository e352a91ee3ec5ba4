#!/usr/bin/python3
"""zirozev-compare's tests of sides checked against real references, on a
table of small campaigns: the moderated t and the interval of its ratio
against R's limma (lmFit, eBayes and topTable's confidence interval on the
logarithms), Welch's t and its interval against SciPy, a row with a 0 against
the U test's exact permutation (ties included), and the Benjamini-Hochberg correction against
statsmodels' multipletests.

check_statistics.py COMPARE"""
import csv
import io
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import scipy.stats
from statsmodels.stats.multitest import multipletests

from report_bytes import check, exact_permutation, run, verdict

# R's limma on a matrix of logarithms (rows, runs; NA where a run has no
# value): the moderated t of the candidates against the baseline, its
# p-value and the 95 % interval of the difference of the mean logs.
LIMMA = r"""
suppressMessages(library(limma))
arguments <- commandArgs(trailingOnly = TRUE)
y <- as.matrix(read.table(arguments[1], header = FALSE, na.strings = "NA"))
baseline <- as.integer(arguments[2])
group <- factor(c(rep("b", baseline), rep("c", ncol(y) - baseline)))
fit <- eBayes(lmFit(y, model.matrix(~group)))
table <- topTable(fit, coef = 2, number = Inf, sort.by = "none", confint = 0.95)
write.table(data.frame(table$P.Value, table$logFC, table$CI.L, table$CI.R, fit$df.prior, fit$s2.prior),
            stdout(), row.names = FALSE, col.names = FALSE)
"""


def row_values(rng, baseline, candidates, sigma, factor, missing):
    """One row's own times: log-normal around a typical time of its own, the
    candidates times factor; the runs in missing have none."""
    typical = rng.uniform(500, 5000)
    values = []
    for run in range(baseline + candidates):
        value = typical * math.exp(rng.gauss(0, sigma)) * (factor if run >= baseline else 1)
        values.append(None if run in missing else max(1, round(value)))
    return values


def campaign(seed, rows, baseline, candidates, sigmas=(0.05, 0.3), changed=(), missing=None, zero=False,
             same_spread=False):
    """Rows of own times per run. same_spread: every row the same spread
    around its own level, so that the variances are as equal as can be and
    the prior's degrees of freedom infinite."""
    rng = random.Random(seed)
    table = []
    for r in range(rows):
        if same_spread:
            level = rng.uniform(500, 5000)
            ratio = rng.choice([1, 1.5, 0.7])
            pattern = [1.0, 1.12, 0.93, 1.05, 0.9, 1.08, 0.96][:max(baseline, candidates)]
            table.append([round(level * p) for p in pattern[:baseline]] +
                         [round(level * ratio * p) for p in pattern[:candidates]])
            continue
        sigma = math.exp(rng.uniform(math.log(sigmas[0]), math.log(sigmas[1])))
        table.append(row_values(rng, baseline, candidates, sigma, 2.0 if r in changed else 1,
                                (missing or {}).get(r, ())))
    if zero:
        table[0][0] = 0
    return table


def write_reports(work, table):
    """One report file per run: a scenario of one SEND per row (the
    scenario's value is 1 in every run: a row that never varies)."""
    files = []
    for run in range(len(table[0])):
        lines = ['VEX_REPORT "statistics"', 'DS "s"']
        for r, values in enumerate(table):
            if values[run] is not None:
                lines += [f'SN "e{r}" "" "0" "{values[run]}"', 'CH "x" "y"']
        lines.append('FS "s" "1"')
        path = os.path.join(work, f"run{run + 1:02d}.rod")
        with open(path, "w") as report:
            report.write("\n".join(lines) + "\n")
        files.append(path)
    return files


def compare_rows(compare, files, baseline, test, correction):
    octets = run(compare, "--format=csv", f"--baseline=1-{baseline}", f"--test={test}",
                 f"--correction={correction}", *files)
    rows = list(csv.DictReader(io.StringIO(octets.decode("utf-8"), newline="")))
    return {row["key"]: row for row in rows}


def number(text):
    return float(text) if text else None


def close(got, want, tolerance=1e-9):
    return got is not None and abs(got - want) <= tolerance * max(1.0, abs(want))


def positive(values):
    present = [v for v in values if v is not None]
    return all(v > 0 for v in present)


def check_moderated(compare, name, work, table, baseline):
    files = write_reports(work, table)
    rows = compare_rows(compare, files, baseline, "moderated", "none")
    logged = [values for values in table if positive(values)]
    matrix = os.path.join(work, "logs.tsv")
    with open(matrix, "w") as out:
        for values in logged:
            out.write(" ".join("NA" if v is None else repr(math.log(v)) for v in values) + "\n")
    limma = subprocess.run(["Rscript", "-e", LIMMA, matrix, str(baseline)], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, check=True).stdout.decode().split("\n")
    references = iter(line.split() for line in limma if line)
    prior = variance = None
    for r, values in enumerate(table):
        row = rows[f"s/e{r}"]
        if not positive(values):
            continue
        p, difference, low, high, prior, variance = map(float, next(references))
        check(close(number(row["p (moderated)"]), p), f"{name} e{r}: p {row['p (moderated)']} != limma's {p}")
        check(close(number(row["ratio"]), math.exp(difference)),
              f"{name} e{r}: ratio {row['ratio']} != limma's {math.exp(difference)}")
        check(close(number(row["ratio low"]), math.exp(low)) and close(number(row["ratio high"]), math.exp(high)),
              f"{name} e{r}: interval {row['ratio low']}, {row['ratio high']} != limma's "
              f"{math.exp(low)}, {math.exp(high)}")
    document = json.loads(run(compare, "--format=json", f"--baseline=1-{baseline}", *files))["prior"]
    if math.isinf(prior):
        check(document["infinite_df"] and document["df"] is None, f"{name}: limma's prior df is infinite")
    else:
        check(not document["infinite_df"] and close(document["df"], prior), f"{name}: prior df {document['df']} "
              f"!= limma's {prior}")
    check(close(document["variance"], variance), f"{name}: prior variance {document['variance']} != {variance}")
    return files, rows


def check_zero(name, table, baseline, rows):
    """A row with a number at 0 or below takes the U test."""
    for r, values in enumerate(table):
        if positive(values):
            continue
        present_b = [v for v in values[:baseline] if v is not None]
        present_c = [v for v in values[baseline:] if v is not None]
        want = exact_permutation(present_b, present_c)
        got = number(rows[f"s/e{r}"]["p (moderated)"])
        check(close(got, want), f"{name} e{r}: the U test's p {got} != SciPy's {want}")
        check(rows[f"s/e{r}"]["ratio low"] == "", f"{name} e{r}: no interval from the U test")


def check_welch(compare, name, files, table, baseline):
    rows = compare_rows(compare, files, baseline, "welch", "none")
    for r, values in enumerate(table):
        if not positive(values):
            continue
        b = [math.log(v) for v in values[:baseline] if v is not None]
        c = [math.log(v) for v in values[baseline:] if v is not None]
        row = rows[f"s/e{r}"]
        if len(b) < 2 or len(c) < 2:
            # Welch's t needs two runs a side: the U test instead.
            want = exact_permutation([v for v in values[:baseline] if v is not None],
                                     [v for v in values[baseline:] if v is not None])
            check(close(number(row["p (welch)"]), want), f"{name} e{r}: the U test's p {row['p (welch)']} != {want}")
            continue
        result = scipy.stats.ttest_ind(c, b, equal_var=False)
        vb, vc = scipy.stats.tvar(b) / len(b), scipy.stats.tvar(c) / len(c)
        df = (vb + vc) ** 2 / (vb ** 2 / (len(b) - 1) + vc ** 2 / (len(c) - 1))
        half = scipy.stats.t.ppf(0.975, df) * math.sqrt(vb + vc)
        difference = sum(c) / len(c) - sum(b) / len(b)
        check(close(number(row["p (welch)"]), result.pvalue),
              f"{name} e{r}: Welch's p {row['p (welch)']} != SciPy's {result.pvalue}")
        check(close(number(row["ratio low"]), math.exp(difference - half)) and
              close(number(row["ratio high"]), math.exp(difference + half)),
              f"{name} e{r}: Welch's interval {row['ratio low']}, {row['ratio high']}")


def check_correction(compare, name, files, baseline):
    for test in ("moderated", "welch", "u"):
        rows = compare_rows(compare, files, baseline, test, "bh")
        column = f"p ({test})"
        # The scenario's row is 1 in every run: p = 1, and not counted.
        check(rows["s"][column] == "1" and rows["s"]["p adjusted (bh)"] == "1", f"{name}: the constant row")
        tested = [row for key, row in rows.items() if key != "s" and row[column]]
        adjusted = multipletests([float(row[column]) for row in tested], method="fdr_bh")[1]
        for row, want in zip(tested, adjusted):
            got = number(row["p adjusted (bh)"])
            check(close(got, want), f"{name} {test} {row['key']}: adjusted {got} != statsmodels' {want}")


CASES = [
    # name, campaign, baseline runs
    ("3 v 3, a noise of its own per row", campaign(1, 12, 3, 3), 3),
    ("5 v 5, three rows doubled", campaign(2, 15, 5, 5, changed=(1, 4, 9)), 5),
    ("4 v 3, runs missing here and there, a 0", campaign(3, 14, 4, 3, missing={2: (0,), 5: (4, 6), 7: (1,)},
                                                        zero=True), 4),
    ("2 v 1", campaign(4, 10, 2, 1), 2),
    ("5 v 5, one spread for all: infinite prior df", campaign(5, 8, 5, 5, same_spread=True), 5),
    ("6 v 6, nearly equal noise", campaign(6, 20, 6, 6, sigmas=(0.1, 0.11)), 6),
]


def main():
    compare = sys.argv[1]
    for name, table, baseline in CASES:
        work = tempfile.mkdtemp()
        files, rows = check_moderated(compare, name, work, table, baseline)
        check_zero(name, table, baseline, rows)
        check_welch(compare, name, files, table, baseline)
        check_correction(compare, name, files, baseline)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
