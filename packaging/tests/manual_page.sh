#!/bin/sh
# The manual page renders without a single groff warning, and its header
# names the page (its file name in capitals, then its section) and the
# version of zirozev being built.
#
# Usage: manual_page.sh MANUAL_PAGE VERSION

page=$1 version=$2
. "$(dirname "$0")/common.sh"

if ! groff -man -Tutf8 -ww -z "$page" >"$scratch/warnings" 2>&1 || [ -s "$scratch/warnings" ]; then
    fail "groff on $page:"
    cat "$scratch/warnings" >&2
fi
file_name=$(basename "$page")
title=$(printf '%s' "${file_name%.*}" | tr '[:lower:]' '[:upper:]') section=${file_name##*.}
grep -q "^\.TH $title $section .*\"zirozev $version\"" "$page" ||
    fail "$page: the .TH line does not read $title $section ... \"zirozev $version\": $(grep '^\.TH' "$page")"

exit "$status"
