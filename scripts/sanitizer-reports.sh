#!/bin/sh
# The reports of a sanitized build's checkers, which its programs write as
# files into BUILD/sanitizer-reports/ (see sanitizers/DefaultOptions.cpp).
#   sanitizer-reports.sh BUILD --clear   empties the folder before a run
#   sanitizer-reports.sh BUILD           prints every report; fails if any
# A build without sanitizers has no such folder and passes.
set -eu
dir="$1/sanitizer-reports"
[ -d "$dir" ] || exit 0

if [ "${2:-}" = "--clear" ]; then
    find "$dir" -mindepth 1 -delete
    exit 0
fi

reports=$(find "$dir" -type f -size +0 | sort)
[ -z "$reports" ] && exit 0

count=$(echo "$reports" | wc -l)
for f in $reports; do
    echo "==== $f"
    cat "$f"
done
echo "error: $count sanitizer report file(s) in $dir" >&2
exit 1
