#!/bin/sh
# Installs the build into a temporary DESTDIR and checks the tree a packager
# gets: exactly the program and the administrator's tool, the system's libraries in their private folder,
# the menu entry, icon and manual page (plus data under share/qurvo/), each
# with its mode; RUNPATHs that are relative to the file and name no folder
# of the build; and the installed program's --check, --version and the
# scripted tour (through the driver in the private folder) run from there,
# loading every library from the installed tree, and so does qurvo-admin init.
#
#   InstalledTree.sh BUILD_DIR SOURCE_DIR PREFIX LIBDIR VERSION
. "$(dirname "$0")/common.sh"
build=$1
source=$2
prefix=$3
libdir=$4
version=$5
dest=$work/dest
root=$dest$prefix

if ! DESTDIR=$dest cmake --install "$build" > "$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

# --- the files: these and no others (tests, benchmarks, headers and static
# libraries stay in the build)
{
    echo bin/qurvo-host
    echo bin/qurvo-admin
    for l in $libraries; do echo "$libdir/$l"; done
    echo "$libdir/qurvo-host-script"
    echo share/applications/qurvo-host.desktop
    echo share/icons/hicolor/scalable/apps/qurvo-host.svg
    echo share/man/man1/qurvo-host.1.gz
    echo share/man/man1/qurvo-admin.1.gz
} | sort > "$work/expected"
(cd "$root" && find . ! -type d | sed 's|^\./||' | grep -v '^share/qurvo/' | sort) > "$work/found"
for f in $(comm -23 "$work/expected" "$work/found"); do fail "not installed: $f"; done
for f in $(comm -13 "$work/expected" "$work/found"); do fail "installed but not part of the program: $f"; done
outside=$(cd "$dest" && find . -mindepth 1 ! -type d | grep -v "^\.$prefix/" || true)
[ -z "$outside" ] && [ -d "$root" ] || fail "files outside $prefix: $outside"

# --- modes: the program runs, libraries and data are read
[ -f "$root/bin/qurvo-host" ] && expect_mode "$root/bin/qurvo-host" 755
[ -f "$root/bin/qurvo-admin" ] && expect_mode "$root/bin/qurvo-admin" 755
[ -f "$root/$libdir/qurvo-host-script" ] && expect_mode "$root/$libdir/qurvo-host-script" 755
for l in $libraries; do [ -f "$root/$libdir/$l" ] && expect_mode "$root/$libdir/$l" 644; done
for f in share/applications/qurvo-host.desktop share/icons/hicolor/scalable/apps/qurvo-host.svg \
    share/man/man1/qurvo-host.1.gz share/man/man1/qurvo-admin.1.gz; do
    [ -f "$root/$f" ] && expect_mode "$root/$f" 644
done
if [ -d "$root/share/qurvo" ]; then
    for f in $(find "$root/share/qurvo" -type f); do expect_mode "$f" 644; done
fi
for d in $(find "$dest" -mindepth 1 -type d); do expect_mode "$d" 755; done

# --- RUNPATHs: the program reaches the private folder from its own place,
# each library its siblings beside it; no RPATH, no build or source path
from_bin=$(realpath -m --relative-to="$root/bin" "$root/$libdir")
check_elf() {
    file=$1
    want=$2
    [ -f "$file" ] || return 0
    runpath=$(dynamic_tag "$file" RUNPATH)
    rpath=$(dynamic_tag "$file" RPATH)
    [ "$runpath" = "$want" ] || fail "$file: RUNPATH is '$runpath', not '$want'"
    [ -z "$rpath" ] || fail "$file: has an RPATH '$rpath' (RUNPATH only)"
    if readelf -d "$file" | grep -q -e "$build" -e "$source"; then
        fail "$file: its dynamic section names the build or source folder: $(readelf -d "$file" | grep -e "$build" -e "$source")"
    fi
    # Every library of the system it needs resolves inside the installed tree.
    ldd "$file" > "$work/ldd" 2>&1 || true
    if grep -q "not found" "$work/ldd"; then fail "$file: $(grep 'not found' "$work/ldd")"; fi
    for l in $libraries; do
        at=$(sed -n "s|^[[:space:]]*$l => \([^ ]*\) .*|\1|p" "$work/ldd")
        [ -z "$at" ] || [ "$(realpath -m "$at")" = "$root/$libdir/$l" ] || fail "$file: $l resolves to $at"
    done
}
check_elf "$root/bin/qurvo-host" "\$ORIGIN/$from_bin"
check_elf "$root/bin/qurvo-admin" "\$ORIGIN/$from_bin"
for l in $libraries; do check_elf "$root/$libdir/$l" '$ORIGIN'; done
check_elf "$root/$libdir/qurvo-host-script" '$ORIGIN'

# --- the menu entry names the installed program and icon
desktop=$root/share/applications/qurvo-host.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" > "$work/validate" 2>&1 || fail "desktop entry: $(cat "$work/validate")"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -n "$exec_program" ] && [ -x "$root/bin/$exec_program" ] || fail "desktop entry runs '$exec_program', not in bin/"
    [ -n "$icon" ] && [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] \
        || fail "desktop entry's icon '$icon' is not installed"
fi

# --- the manual page names the installed private folder
man=$root/share/man/man1/qurvo-host.1.gz
if [ -f "$man" ]; then
    gzip -t "$man" || fail "$man is not a good gzip file"
    zcat "$man" | grep -q '^\.TH QURVO-HOST 1 ' || fail "$man has no .TH header for qurvo-host(1)"
    zcat "$man" | grep -qF "$prefix/$libdir" || fail "$man does not name the private folder $prefix/$libdir"
fi

admin_man=$root/share/man/man1/qurvo-admin.1.gz
if [ -f "$admin_man" ]; then
    gzip -t "$admin_man" || fail "$admin_man is not a good gzip file"
    zcat "$admin_man" | grep -q '^\.TH QURVO-ADMIN 1 ' || fail "$admin_man has no .TH header for qurvo-admin(1)"
fi

# --- the installed program runs from there, every library of the system
# loaded from the installed tree (the loader's own account of it)
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
# run_installed NAME ARGS...: the installed qurvo-host in a home of its own,
# offscreen, the loader's account in $work/NAME.ld.*; its exit status in $status.
run_installed() {
    name=$1
    shift
    status=0
    env -u LD_LIBRARY_PATH -u QURVO_TRACE -u QURVO_DB HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LD_DEBUG=files LD_DEBUG_OUTPUT="$work/$name.ld" \
        "$root/bin/qurvo-host" "$@" > "$work/$name.out" 2>&1 || status=$?
}
# expect_loaded_installed NAME LIBRARY...: each was loaded from the private
# folder, and nothing from the build tree.
expect_loaded_installed() {
    name=$1
    shift
    cat "$work/$name".ld.* > "$work/$name.loader"
    for l in "$@"; do
        at=$(sed -n "s|.*calling init: \(.*/$l\)\$|\1|p" "$work/$name.loader" | xargs -r realpath -m | sort -u)
        [ "$at" = "$root/$libdir/$l" ] || fail "$name: $l was loaded from '$at', not from $root/$libdir"
    done
    if grep -q -e "$build/" "$work/$name.loader"; then
        fail "$name: loaded from the build tree: $(grep -e "$build/" "$work/$name.loader" | head -3)"
    fi
}

run_installed check --check --trace "$work/trace.txt"
if [ "$status" -ne 0 ]; then
    fail "installed qurvo-host --check exited with $status: $(cat "$work/check.out")"
else
    [ "$(grep -c '^1 CALL QURVO:INIT ' "$work/trace.txt")" = 1 ] || fail "--check did not call QURVO:INIT once"
    [ "$(grep -c '^1 CALL QURVO:KILL$' "$work/trace.txt")" = 1 ] || fail "--check did not call QURVO:KILL once"
    expect_loaded_installed check $libraries
fi

# --- with no display the installed program says how to run without one, and
# points at nothing of the source tree
status=0
env -u LD_LIBRARY_PATH -u QURVO_TRACE -u QURVO_DB -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    "$root/bin/qurvo-host" > "$work/nodisplay.out" 2>&1 || status=$?
[ "$status" -eq 6 ] || fail "installed qurvo-host with no display exited with $status: $(cat "$work/nodisplay.out")"
grep -q "QT_QPA_PLATFORM=offscreen" "$work/nodisplay.out" \
    || fail "with no display the installed program does not say how to run without one: $(cat "$work/nodisplay.out")"
if grep -q "make run" "$work/nodisplay.out"; then
    fail "with no display the installed program points at the source tree: $(cat "$work/nodisplay.out")"
fi

# --- the installed program says its version
said=$(env -u LD_LIBRARY_PATH HOME="$home" "$root/bin/qurvo-host" --version 2>&1) || true
[ "$said" = "qurvo-host $version" ] || fail "installed qurvo-host --version says '$said', not 'qurvo-host $version'"

# --- the installed administrator's tool makes a database from there, with
# the security module and the data module of the installed tree
status=0
env -u LD_LIBRARY_PATH -u QURVO_TRACE -u QURVO_DB HOME="$home" XDG_DATA_HOME="$home/data" LD_DEBUG=files \
    LD_DEBUG_OUTPUT="$work/admin.ld" "$root/bin/qurvo-admin" --db "$work/admin.db" init \
    > "$work/admin.out" 2> "$work/admin.err" || status=$?
if [ "$status" -ne 0 ]; then
    fail "installed qurvo-admin init exited with $status: $(cat "$work/admin.err")"
else
    [ "$(wc -l < "$work/admin.out")" = 1 ] || fail "installed qurvo-admin init printed: $(cat "$work/admin.out")"
    expect_loaded_installed admin libdolki.so libraxo.so libruntime.so
fi
said=$(env -u LD_LIBRARY_PATH HOME="$home" "$root/bin/qurvo-admin" --version 2>&1) || true
[ "$said" = "qurvo-admin $version" ] || fail "installed qurvo-admin --version says '$said', not 'qurvo-admin $version'"

# --- scripted sessions go to the driver in the private folder, which finds
# the launcher beside itself: the tour runs from the installed tree
status=0
env -u LD_LIBRARY_PATH HOME="$home" "$root/bin/qurvo-host" --script-help > "$work/steps" 2> "$work/err" || status=$?
[ "$status" -eq 0 ] && [ -s "$work/steps" ] \
    || fail "installed qurvo-host --script-help exited with $status: $(cat "$work/err")"
run_installed tour --tour "$work/tour"
if [ "$status" -ne 0 ]; then
    fail "installed qurvo-host --tour exited with $status: $(tail -5 "$work/tour.out")"
else
    ls "$work/tour"/*.png > /dev/null 2>&1 || fail "the installed tour saved no picture"
    grep -q '^1 CALL QURVO:INIT ' "$work/tour/trace.txt" || fail "the installed tour did not start the launcher"
    expect_loaded_installed tour libqurvo.so libruntime.so libqtdisplay.so
fi

finish
