# Shared by the packaging tests; sourced, never run.
#
# Sets up a scratch directory removed on exit, a small report file in it, and
# checks of what the French catalogues make the program write.  A test calls
# the checks, then ends with `exit "$status"`: each failed check has printed
# what differed and set status to 1.

set -u
status=0
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT

# What a user of the French locales reads.
french_title='Générateur de rapports de charge des tests système'
french_copyright='Copyright (C) 2026 Les développeurs de zirozev'
french_printf_error='ERREUR FATALE lors de printf (),
 Veuillez contacter votre administrateur.
'

# Header line with the report tag, then one empty scenario.
report="$scratch/report.rod"
printf 'VEX_ packaging test\nDS\nFS "s" "1"\n' >"$report"

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# expect_same WHAT EXPECTED_FILE ACTUAL_FILE
expect_same() {
    if ! cmp -s "$2" "$3"; then
        fail "$1 differs (expected, then actual):"
        diff -u "$2" "$3" >&2
    fi
}

# run_zirozev PROGRAM VORPEXDIR LANG STDOUT: runs the program on the report
# file in a bare environment, standard output into the file STDOUT, standard
# error into $scratch/err; leaves the exit status in $run_status.
run_zirozev() {
    env -i VORPEXDIR="$2" LANG="$3" "$1" -TITLE "$report" >"$4" 2>"$scratch/err"
    run_status=$?
}

# check_french_banner PROGRAM VORPEXDIR LANG CODESET VERSION: the run ends
# with status 0, nothing on standard error, and standard output begins with
# the French banner in the locale's codeset.
check_french_banner() {
    run_zirozev "$1" "$2" "$3" "$scratch/out"
    [ "$run_status" -eq 0 ] || fail "LANG=$3: status $run_status instead of 0"
    if [ -s "$scratch/err" ]; then fail "LANG=$3: standard error: $(cat "$scratch/err")"; fi
    printf 'Vorpex-I-STARTEXEC, zirozev %s %s\nVorpex-I-COPYRIGHT, %s\n\n' \
        "$french_title" "$5" "$french_copyright" | iconv -f UTF-8 -t "$4" >"$scratch/expected"
    head -n 3 "$scratch/out" >"$scratch/banner"
    expect_same "LANG=$3: banner" "$scratch/expected" "$scratch/banner"
}

# check_french_fatal_error PROGRAM VORPEXDIR LANG CODESET: with standard
# output on a full device the final flush fails, which ends the run with
# status 7 and the French printf message, naming no format.
check_french_fatal_error() {
    run_zirozev "$1" "$2" "$3" /dev/full
    [ "$run_status" -eq 7 ] || fail "LANG=$3, full standard output: status $run_status instead of 7"
    printf '%s' "$french_printf_error" | iconv -f UTF-8 -t "$4" >"$scratch/expected"
    expect_same "LANG=$3, full standard output: standard error" "$scratch/expected" "$scratch/err"
}
