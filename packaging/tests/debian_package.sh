#!/bin/sh
# Builds the Debian package from the build tree, checks what it holds (the
# programs, their launchers and manual pages, the catalogues, the login
# script, Debian's files) and declares, unpacks it and runs the unpacked
# program; the login script that it ships gives VORPEXDIR and the search path.
#
# Usage: debian_package.sh CPACK BUILD_DIR VERSION PACKAGE_PREFIX PROFILE_SCRIPT
#                          LAUNCHERS MANUAL_PAGES DEBIAN_FILES PROGRAM...
# LAUNCHERS and MANUAL_PAGES are the directories of the programs' launchers
# and manual pages, DEBIAN_FILES that of the package's changelog and copyright.

cpack=$1 build=$2 version=$3 package_prefix=$4 profile_script=$5
launchers=$6 manual_pages=$7 debian_files=$8
shift 8
. "$(dirname "$0")/common.sh"

build_package "$cpack" "$build"

# The files of the package, directories left out.
{
    for program in "$@"; do
        echo "${package_prefix#/}/bin/$program"
        echo "${launchers#/}/$program"
        echo "${manual_pages#/}/man1/$program.1.gz"
    done
    cat <<EOF
${package_prefix#/}/lib/locale/vexgen_fr.qm
${package_prefix#/}/lib/locale/xelpident_fr.qm
${package_prefix#/}/lib/locale/zirozev_fr.qm
${profile_script#/}
usr/share/doc/zirozev/changelog.Debian.gz
usr/share/doc/zirozev/copyright
usr/share/lintian/overrides/zirozev
EOF
} | LC_ALL=C sort >"$scratch/expected"
unpack_package
list_files "$root" >"$scratch/contents"
expect_same "package contents" "$scratch/expected" "$scratch/contents"

# Control fields, the description naming every program, and the login script
# kept as a conffile.
[ "$(dpkg-deb -f "$deb" Package)" = zirozev ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
    *libqt6core6*) ;;
    *) fail "Depends does not name libqt6core6: '$depends'" ;;
esac
description=$(dpkg-deb -f "$deb" Description)
for program in "$@"; do
    printf '%s\n' "$description" | grep -qw -e "$program" ||
        fail "the description does not name $program"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = "$profile_script" ] ||
    fail "conffiles: '$(dpkg-deb -I "$deb" conffiles 2>&1)'"

# The Debian changelog: shipped as written, its latest entry is this version,
# by the package's maintainer.
gzip -dc "$root/usr/share/doc/zirozev/changelog.Debian.gz" >"$scratch/changelog"
expect_same "changelog.Debian.gz" "$debian_files/changelog" "$scratch/changelog"
changelog_version=$(dpkg-parsechangelog -l "$debian_files/changelog" -S Version)
[ "$changelog_version" = "$version-1" ] ||
    fail "the latest changelog entry is $changelog_version, the package $version-1"
changelog_maintainer=$(dpkg-parsechangelog -l "$debian_files/changelog" -S Maintainer)
[ "$changelog_maintainer" = "$(dpkg-deb -f "$deb" Maintainer)" ] ||
    fail "changelog by '$changelog_maintainer', package by '$(dpkg-deb -f "$deb" Maintainer)'"

check_french_banner "$root$package_prefix/bin/zirozev" "$root$package_prefix" fr_FR.UTF-8 UTF-8 "$version"

# The login script names the package's directory; pointed at the unpacked
# copy of that directory, it gives VORPEXDIR and the search path.
grep -qx "    VORPEXDIR='$package_prefix'" "$root$profile_script" ||
    fail "$profile_script does not set VORPEXDIR to $package_prefix"
sed "s|'$package_prefix'|'$root$package_prefix'|" "$root$profile_script" >"$scratch/login.sh"
expect_environment "environment of a login shell" "$scratch/login.sh" \
    "$root$package_prefix" "/usr/bin:/bin:$root$package_prefix/bin"

exit "$status"
