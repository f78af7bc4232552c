#!/bin/sh
# The manual page qurvo-host(1) and `qurvo-host --help` list the same
# options, both ways, and the page names the version `--version` prints; the
# page has the sections a reader looks for and groff finds nothing wrong in
# it.
#
#   ManPageOptions.sh HOST MANPAGE
. "$(dirname "$0")/common.sh"
host=$1
page=$2

# The page's version is the program's.
version=$(env -u QURVO_TRACE HOME="$work" XDG_CONFIG_HOME="$work/config" "$host" --version 2>&1) \
    || fail "qurvo-host --version failed: $version"
page_version=$(sed -n 's/^\.TH QURVO-HOST 1 "[^"]*" "qurvo \([^"]*\)".*/\1/p' "$page")
[ "$version" = "qurvo-host $page_version" ] \
    || fail "the manual page is of version '$page_version', the program says '$version'"

# The option names of one synopsis column: "-u, --user <NAME>" gives -u and --user.
option_names() {
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[ ,]*//' | sort -u
}

# --help: the option lines are indented by two blanks and start with '-';
# the synopsis column ends at the first run of two blanks.
env -u QURVO_TRACE HOME="$work" XDG_CONFIG_HOME="$work/config" "$host" --help > "$work/help" 2>&1 \
    || fail "qurvo-host --help failed: $(cat "$work/help")"
grep -E '^  -' "$work/help" | sed -E 's/^  //; s/  .*$//' | option_names > "$work/from-help"

# The page: the tag line after each .TP of the OPTIONS section.
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" \
    | awk 'previous == ".TP" { print } { previous = $0 }' \
    | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' | option_names > "$work/from-page"

[ "$(wc -l < "$work/from-help")" -ge 10 ] || fail "found only $(wc -l < "$work/from-help") options in --help"
for o in $(comm -23 "$work/from-help" "$work/from-page"); do fail "--help has $o, the manual page does not"; done
for o in $(comm -13 "$work/from-help" "$work/from-page"); do fail "the manual page has $o, --help does not"; done

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "\.SH \"*$section\"*" "$page" || fail "the manual page has no $section section"
done
groff -man -ww -z -K utf8 "$page" > "$work/groff" 2>&1 || fail "groff failed on the manual page"
[ ! -s "$work/groff" ] || fail "groff warns: $(cat "$work/groff")"

finish
