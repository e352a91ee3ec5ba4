#!/bin/sh
# Builds the Debian package from the build tree, checks what it holds and
# declares, unpacks it and runs the unpacked program; the login script that
# it ships gives VORPEXDIR and the search path.
#
# Usage: debian_package.sh CPACK BUILD_DIR VERSION PACKAGE_PREFIX PROFILE_SCRIPT

cpack=$1 build=$2 version=$3 package_prefix=$4 profile_script=$5
. "$(dirname "$0")/common.sh"

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" \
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

# The files of the package, directories left out.
LC_ALL=C sort >"$scratch/expected" <<EOF
.$package_prefix/bin/zirozev
.$package_prefix/lib/locale/vexgen_fr.qm
.$package_prefix/lib/locale/xelpident_fr.qm
.$package_prefix/lib/locale/zirozev_fr.qm
.$package_prefix/share/man/man1/zirozev.1
.$profile_script
EOF
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort >"$scratch/contents"
expect_same "package contents" "$scratch/expected" "$scratch/contents"

# Control fields, and the login script kept as a conffile.
[ "$(dpkg-deb -f "$deb" Package)" = zirozev ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
    *libqt6core6*) ;;
    *) fail "Depends does not name libqt6core6: '$depends'" ;;
esac
[ "$(dpkg-deb -I "$deb" conffiles)" = "$profile_script" ] ||
    fail "conffiles: '$(dpkg-deb -I "$deb" conffiles 2>&1)'"

root="$scratch/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
check_french_banner "$root$package_prefix/bin/zirozev" "$root$package_prefix" fr_FR.UTF-8 UTF-8 "$version"

# Read twice, as nested login shells do: the search path gets the program's
# directory once.
env -i PATH=/usr/bin:/bin sh -c '. "$1"; . "$1"; printf "%s\n%s\n" "$VORPEXDIR" "$PATH"' \
    sh "$root$profile_script" >"$scratch/environment" 2>&1
printf '%s\n%s\n' "$package_prefix" "/usr/bin:/bin:$package_prefix/bin" >"$scratch/expected"
expect_same "environment of a login shell" "$scratch/expected" "$scratch/environment"

exit "$status"
