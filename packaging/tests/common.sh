# Shared by the packaging tests; sourced, never run.
#
# Sets up a scratch directory removed on exit, a small report file in it,
# checks of what the French catalogues make the program write, and helpers
# for the package and the login script.  A test calls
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

# build_package CPACK BUILD_DIR: makes the Debian package of the build tree in
# $scratch/package and leaves its path in $deb; ends the test when cpack fails
# or makes other than one package.
build_package() {
    if ! "$1" --config "$2/CPackConfig.cmake" -G DEB -B "$scratch/package" \
            >"$scratch/cpack.log" 2>&1; then
        fail "cpack failed:"
        cat "$scratch/cpack.log" >&2
        exit 1
    fi
    deb=$(find "$scratch/package" -maxdepth 1 -name '*.deb')
    if [ "$(printf '%s\n' "$deb" | wc -l)" -ne 1 ] || [ ! -f "$deb" ]; then
        fail "cpack did not make one package: '$deb'"
        exit 1
    fi
}

# unpack_package: unpacks $deb into $scratch/root and leaves that path in
# $root; ends the test when dpkg-deb fails.
unpack_package() {
    root="$scratch/root"
    if ! dpkg-deb -x "$deb" "$root"; then
        fail "dpkg-deb -x failed"
        exit 1
    fi
}

# expect_environment WHAT LOGIN_SCRIPT VORPEXDIR PATH: a shell that reads the
# login script twice, as nested login shells do, from PATH=/usr/bin:/bin and
# no VORPEXDIR, ends with these two values (VORPEXDIR empty: unset).
expect_environment() {
    env -i PATH=/usr/bin:/bin sh -c '. "$1"; . "$1"; printf "%s\n%s\n" "${VORPEXDIR-}" "$PATH"' \
        sh "$2" >"$scratch/environment" 2>&1
    printf '%s\n%s\n' "$3" "$4" >"$scratch/expected_environment"
    expect_same "$1" "$scratch/expected_environment" "$scratch/environment"
}

# list_files DIRECTORY: the files under the directory, one a line, relative
# to it, sorted.
list_files() {
    (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}
