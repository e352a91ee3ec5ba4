#!/bin/sh
# Installs each component on its own into a scratch prefix, once plain and
# once under DESTDIR: nothing is written outside the prefix (below DESTDIR
# when set); the login script names the prefix it was installed to and gives
# VORPEXDIR and the search path only while that directory exists.
#
# Usage: component_install.sh CMAKE BUILD_DIR COMPONENT...

cmake=$1 build=$2
shift 2
. "$(dirname "$0")/common.sh"

# Everything an installation writes should land in $top, below $area.
area="$scratch/area" prefix="$scratch/area/prefix" destdir="$scratch/area/destdir"

# install_component WHAT COMPONENT [DESTDIR]: installs the component into an
# empty area with the prefix $prefix, DESTDIR set when given, and fails
# unless every file written lies under $top.
install_component() {
    rm -rf "$area"
    mkdir "$area"
    top=${3:-}$prefix
    if ! env ${3:+DESTDIR="$3"} "$cmake" --install "$build" --prefix "$prefix" \
            --component "$2" >"$scratch/install.log" 2>&1; then
        fail "$1: cmake --install failed:"
        cat "$scratch/install.log" >&2
        return
    fi
    # The files written, as the installation names them and as found.
    {
        sed -n -e 's/^-- Installing: //p' -e 's/^-- Up-to-date: //p' "$scratch/install.log"
        find "$area" ! -type d
    } | awk -v top="$top/" 'index($0, top) != 1' >"$scratch/outside"
    if [ -s "$scratch/outside" ]; then fail "$1: written outside $top: $(cat "$scratch/outside")"; fi
    [ -n "$(find "$area" ! -type d)" ] || fail "$1: nothing installed"
}

for component in "$@"; do
    install_component "$component, plain" "$component"
    install_component "$component, DESTDIR" "$component" "$destdir"
done

# The login script installed plain (its prefix exists), then once its prefix
# is gone.
install_component "login script" login_environment
login="$scratch/login.sh"
cp "$prefix/etc/profile.d/zirozev.sh" "$login"
expect_environment "login environment, installation present" "$login" \
    "$prefix" "/usr/bin:/bin:$prefix/bin"
rm -rf "$prefix"
expect_environment "login environment, installation removed" "$login" "" /usr/bin:/bin

exit "$status"
