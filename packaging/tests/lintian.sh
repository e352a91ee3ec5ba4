#!/bin/sh
# Builds the Debian package from the build tree and has lintian check it,
# pedantic tags included: any tag that is not overridden fails the test.
# Skipped (status 77) when lintian is not installed.
#
# Usage: lintian.sh CPACK BUILD_DIR

cpack=$1 build=$2
. "$(dirname "$0")/common.sh"

if ! command -v lintian >/dev/null 2>&1; then
    echo "SKIP: lintian is not installed (scripts/setup installs it)"
    exit 77
fi
build_package "$cpack" "$build"
# Lintian warns on standard error when run as root; only the tags matter.
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" \
        >"$scratch/tags" 2>"$scratch/lintian.err"; then
    fail "lintian on $(basename "$deb"):"
    cat "$scratch/tags" "$scratch/lintian.err" >&2
fi
exit "$status"
