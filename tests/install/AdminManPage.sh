#!/bin/sh
# The manual page qurvo-admin(1) and `qurvo-admin --help` list the same: the
# same options, both ways, and the same verbs with the same synopsis, both
# ways; the page names the version `--version` prints, has the sections a
# reader looks for, and groff finds nothing wrong in it.
#
#   AdminManPage.sh ADMIN MANPAGE
. "$(dirname "$0")/common.sh"
admin=$1
page=$2

version=$(env -u QURVO_DB HOME="$work" "$admin" --version 2>&1) || fail "qurvo-admin --version failed: $version"
page_version=$(sed -n 's/^\.TH QURVO-ADMIN 1 "[^"]*" "qurvo \([^"]*\)".*/\1/p' "$page")
[ "$version" = "qurvo-admin $page_version" ] \
    || fail "the manual page is of version '$page_version', the program says '$version'"

env -u QURVO_DB HOME="$work" "$admin" --help > "$work/help" 2>&1 || fail "qurvo-admin --help failed: $(cat "$work/help")"

# The lines of one part of the help: those after its heading, up to the
# next blank line.
help_part() {
    awk -v heading="$1" '$0 == heading { on = 1; next } on && $0 == "" { exit } on { print }' "$work/help"
}
# Option names: "-h, --help" gives -h and --help.
option_names() {
    grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[ ,]*//' | sort -u
}
# The tag line after each .TP of a section of the page, not those of a
# list inside it (.RS ... .RE), without its fonts.
page_tags() {
    sed -n "/^\\.SH \"*$1\"*\$/,/^\\.SH /p" "$page" \
        | awk '/^\.RS/ { depth++ } /^\.RE/ { depth-- } depth == 0 && previous == ".TP" { print } { previous = $0 }' \
        | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g'
}

# Options: the synopsis column of "  -..." lines, up to its first two blanks.
help_part "Opciones:" | grep -E '^  -' | sed -E 's/^  //; s/  .*$//' | option_names > "$work/options-help"
page_tags OPCIONES | option_names > "$work/options-page"
[ "$(wc -l < "$work/options-help")" -ge 4 ] || fail "found only $(wc -l < "$work/options-help") options in --help"
for o in $(comm -23 "$work/options-help" "$work/options-page"); do fail "--help has $o, the manual page does not"; done
for o in $(comm -13 "$work/options-help" "$work/options-page"); do fail "the manual page has $o, --help does not"; done

# Verbs: each "  verb ..." line of the help (its description is indented
# further), and each tag of ÓRDENES, whole.
help_part "Órdenes:" | grep -E '^  [a-z]' | sed 's/^  //' | sort > "$work/verbs-help"
page_tags ÓRDENES | sort > "$work/verbs-page"
[ "$(wc -l < "$work/verbs-help")" -ge 20 ] || fail "found only $(wc -l < "$work/verbs-help") verbs in --help"
comm -23 "$work/verbs-help" "$work/verbs-page" | while IFS= read -r v; do
    echo "FAIL: --help has '$v', the manual page does not" >&2
    echo x >> "$work/verb-failures"
done
comm -13 "$work/verbs-help" "$work/verbs-page" | while IFS= read -r v; do
    echo "FAIL: the manual page has '$v', --help does not" >&2
    echo x >> "$work/verb-failures"
done
[ ! -s "$work/verb-failures" ] || fail "$(wc -l < "$work/verb-failures") verb(s) differ"

for section in NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES ÓRDENES LISTAS "ESTADO DE SALIDA" ENTORNO ARCHIVOS; do
    grep -qx "\.SH \"*$section\"*" "$page" || fail "the manual page has no $section section"
done
groff -man -ww -z -K utf8 "$page" > "$work/groff" 2>&1 || fail "groff failed on the manual page"
[ ! -s "$work/groff" ] || fail "groff warns: $(cat "$work/groff")"

finish
