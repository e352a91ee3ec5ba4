#!/bin/sh
# Installs the build tree into a scratch prefix and runs the installed
# program from there: the prefix holds exactly the program, its catalogues
# and its manual page, nothing is written outside it, and the catalogues
# serve the French locales in their own codesets.
#
# Usage: installed_catalogues.sh CMAKE BUILD_DIR VERSION

cmake=$1 build=$2 version=$3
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

cat >"$scratch/expected" <<EOF
bin/zirozev
lib/locale/vexgen_fr.qm
lib/locale/xelpident_fr.qm
lib/locale/zirozev_fr.qm
share/man/man1/zirozev.1
EOF
(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed"
expect_same "installed files" "$scratch/expected" "$scratch/installed"
[ -x "$prefix/bin/zirozev" ] || fail "$prefix/bin/zirozev is not executable"

for locale in fr_FR.UTF-8:UTF-8 fr_FR:ISO-8859-1; do
    lang=${locale%%:*} codeset=${locale#*:}
    check_french_banner "$prefix/bin/zirozev" "$prefix" "$lang" "$codeset" "$version"
    check_french_fatal_error "$prefix/bin/zirozev" "$prefix" "$lang" "$codeset"
done

exit "$status"
