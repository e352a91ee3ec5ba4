#!/bin/sh
# Unpacks the Debian package and uses it from a shell that read no login
# script (a CI step, sh -c): sh finds the launchers on the search path; each
# runs its program as that program runs with VORPEXDIR set to the package's
# directory when the variable is unset or empty, and to its value otherwise,
# with the arguments and the exit status passed through.  man finds every
# manual page from the search path alone.  zirozev itself, run directly,
# still ends without VORPEXDIR.
#
# Usage: plain_shell.sh CPACK BUILD_DIR PACKAGE_PREFIX LAUNCHERS MANUAL_PAGES PROGRAM...
# LAUNCHERS and MANUAL_PAGES are the directories of the programs' launchers
# and manual pages.

cpack=$1 build=$2 package_prefix=$3 launchers=$4 manual_pages=$5
shift 5
. "$(dirname "$0")/common.sh"

build_package "$cpack" "$build"
unpack_package
installation=$root$package_prefix
search_path=$root$launchers:/usr/bin:/bin

# Each launcher names the package's directory; pointed at the unpacked copy
# of that directory, it runs the programs from there.
for program in "$@"; do
    launcher=$root$launchers/$program
    grep -qx "installation='$package_prefix'" "$launcher" ||
        fail "$launcher does not name $package_prefix"
    sed -i "s|^installation='$package_prefix'\$|installation='$installation'|" "$launcher"
done

# A report file whose name holds spaces, given twice, as one argument each time.
spaced_report="$scratch/report of run 1.rod"
cp "$report" "$spaced_report"

# run_bare RESULT OUTPUT COMMAND [VARIABLE=VALUE]...: sh -c runs COMMAND, a
# name looked up on $search_path or a path, in a bare environment with
# LANG=fr_FR.UTF-8 and the variables given, on the spaced report file,
# standard output into OUTPUT; RESULT receives the exit status, standard
# error and, when OUTPUT is a regular file, standard output.
run_bare() {
    result=$1 output=$2 command=$3
    shift 3
    env -i PATH="$search_path" LANG=fr_FR.UTF-8 "$@" \
        sh -c '"$0" "$1" "$1"' "$command" "$spaced_report" >"$output" 2>"$result.err"
    run_status=$?
    {
        echo "status $run_status"
        cat "$result.err"
        if [ -f "$output" ]; then cat "$output"; fi
    } >"$result"
}

# VORPEXDIR unset, empty and naming a directory without catalogues; output
# written, then failing on a full device, where the fatal message is looked
# up in the catalogues.
for program in "$@"; do
    for given in unset empty "$scratch"; do
        case $given in
            unset) assignment='' expected=$installation ;;
            empty) assignment=VORPEXDIR= expected=$installation ;;
            *) assignment=VORPEXDIR=$given expected=$given ;;
        esac
        for output in "$scratch/out" /dev/full; do
            run_bare "$scratch/launched" "$output" "$program" ${assignment:+"$assignment"}
            run_bare "$scratch/direct" "$output" "$installation/bin/$program" VORPEXDIR="$expected"
            expect_same "$program from sh -c, VORPEXDIR $given, output to $output" \
                "$scratch/direct" "$scratch/launched"
        done
    done
done

# zirozev run directly wants VORPEXDIR: unset or empty, it ends with its
# message and status 255.
printf 'status 255\nFatal Error: please setup VORPEXDIR environment variable.\n' >"$scratch/expected"
for assignment in '' VORPEXDIR=; do
    run_bare "$scratch/direct" "$scratch/out" "$installation/bin/zirozev" ${assignment:+"$assignment"}
    expect_same "zirozev run directly, ${assignment:-VORPEXDIR unset}" "$scratch/expected" "$scratch/direct"
done

# man derives the directory of the manual pages from that of the launchers
# on the search path.
for program in "$@"; do
    page=$(env -i PATH="$search_path" man -w "$program" 2>&1)
    expected_page=$root$manual_pages/man1/$program.1.gz
    [ "$page" = "$expected_page" ] || fail "man -w $program: '$page' instead of '$expected_page'"
done

exit "$status"
