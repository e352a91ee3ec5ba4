#!/bin/sh
# The manual page renders without a single groff warning, and its header
# names the version being built.
#
# Usage: manual_page.sh MANUAL_PAGE VERSION

page=$1 version=$2
. "$(dirname "$0")/common.sh"

if ! groff -man -Tutf8 -ww -z "$page" >"$scratch/warnings" 2>&1 || [ -s "$scratch/warnings" ]; then
    fail "groff on $page:"
    cat "$scratch/warnings" >&2
fi
grep -q "^\.TH ZIROZEV 1 .*\"zirozev $version\"" "$page" ||
    fail "$page: the .TH line does not name zirozev $version: $(grep '^\.TH' "$page")"

exit "$status"
