# Shared by the install and package checks: a temporary folder removed on
# exit, and failures that are counted and named, so that one run shows every
# fault rather than the first.
set -eu

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# Every library of the system, installed in its private folder.
libraries="libruntime.so libqtdisplay.so libraxo.so libdolki.so libqurvo.so
liblonaw.so libgavix.so libnopsy.so libwifta.so libyod.so libkesuf.so libbeni.so libhevut.so"

work=$(mktemp -d "${TMPDIR:-/tmp}/qurvo-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The value of the dynamic tag $2 (RUNPATH, RPATH) of ELF file $1, empty
# when it has none.
dynamic_tag() {
    readelf -d "$1" | sed -n "s/.*($2)[^\[]*\[\(.*\)\]\$/\1/p"
}

# Fails unless file $1 has mode $2 (octal, as stat prints it).
expect_mode() {
    mode=$(stat -c %a "$1")
    [ "$mode" = "$2" ] || fail "$1 has mode $mode, not $2"
}
