#!/bin/sh
# Installs the build tree into a scratch prefix and runs the installed
# program from there: the prefix holds exactly the programs, their manual
# pages and the catalogues, nothing is written outside it, and the catalogues
# serve the French locales in their own codesets.
#
# Usage: installed_catalogues.sh CMAKE BUILD_DIR VERSION PROGRAM...

cmake=$1 build=$2 version=$3
shift 3
. "$(dirname "$0")/common.sh"

prefix="$scratch/prefix"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    fail "cmake --install failed:"
    cat "$scratch/install.log" >&2
    exit 1
fi

# Every file the installation wrote lies inside the prefix.
sed -n -e 's/^-- Installing: //p' -e 's/^-- Up-to-date: //p' "$scratch/install.log" |
    awk -v prefix="$prefix/" 'index($0, prefix) != 1' >"$scratch/outside"
if [ -s "$scratch/outside" ]; then fail "installed outside the prefix: $(cat "$scratch/outside")"; fi

{
    for program in "$@"; do
        echo "bin/$program"
        echo "share/man/man1/$program.1.gz"
    done
    cat <<EOF
lib/locale/vexgen_fr.qm
lib/locale/xelpident_fr.qm
lib/locale/zirozev_fr.qm
EOF
} | LC_ALL=C sort >"$scratch/expected"
list_files "$prefix" >"$scratch/installed"
expect_same "installed files" "$scratch/expected" "$scratch/installed"
for program in "$@"; do
    [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not executable"
done

for locale in fr_FR.UTF-8:UTF-8 fr_FR:ISO-8859-1; do
    lang=${locale%%:*} codeset=${locale#*:}
    check_french_banner "$prefix/bin/zirozev" "$prefix" "$lang" "$codeset" "$version"
    check_french_fatal_error "$prefix/bin/zirozev" "$prefix" "$lang" "$codeset"
done

exit "$status"
