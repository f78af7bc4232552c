#!/bin/sh
# Builds the Debian packages from the build with CPack, as `make deb` does,
# and checks them: the program's (qurvo) and the scripted-session driver's
# (qurvo-script), their names and versions, dependencies that
# dpkg-shlibdeps computed from what the programs and libraries link (and
# none on the packages' own private libraries; Qt's test library for the
# driver only), descriptions that name both stores, the files with their
# owners and modes under /usr, and that the programs unpacked from them
# (stripped) still find their libraries: --check, and --script-help through
# the driver, which without qurvo-script is refused naming it.
#
#   DebPackage.sh BUILD_DIR VERSION LIBDIR
. "$(dirname "$0")/common.sh"
build=$1
version=$2
libdir=$3
arch=$(dpkg --print-architecture)

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
fi
deb=$work/package/qurvo_${version}-1_${arch}.deb
script_deb=$work/package/qurvo-script_${version}-1_${arch}.deb
for d in "$deb" "$script_deb"; do
    if [ ! -f "$d" ]; then
        echo "FAIL: no $(basename "$d"); cpack made: $(ls "$work/package")" >&2
        exit 1
    fi
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qurvo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "${version}-1" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libsodium23 \
    libinih1 libpwquality1 cracklib-runtime qt6-qpa-plugins libpq5; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" || fail "Depends lacks $p: $depends"
done
for own in qurvo libruntime libraxo libdolki libqtdisplay; do
    echo "$depends" | grep -q "$own" && fail "Depends names the package's own $own: $depends"
done
echo "$depends" | grep -q libqt6test6 && fail "the program's package depends on Qt Test: $depends"
description=$(field Description)
for store in SQLite PostgreSQL; do
    echo "$description" | grep -q "$store" || fail "the Description does not name $store: $description"
done

# The driver's package: the driver alone, on the program's package of the
# same version and on Qt Test.
sfield() { dpkg-deb -f "$script_deb" "$1"; }
[ "$(sfield Package)" = qurvo-script ] || fail "Package is '$(sfield Package)'"
[ "$(sfield Version)" = "${version}-1" ] || fail "qurvo-script's Version is '$(sfield Version)'"
sdepends=$(sfield Depends)
for p in "qurvo (= ${version}-1)" libqt6test6 libqt6widgets6 libc6; do
    echo "$sdepends" | tr ',' '\n' | grep -qF -- " $p" || echo "$sdepends" | grep -q "^$p" \
        || fail "qurvo-script's Depends lacks $p: $sdepends"
done
for own in libruntime libraxo libdolki libqtdisplay; do
    echo "$sdepends" | grep -q "$own" && fail "qurvo-script's Depends names the private $own: $sdepends"
done
[ -n "$(sfield Description)" ] || fail "qurvo-script has no Description"
dpkg-deb -c "$script_deb" | awk '{ print $1, $2, $6 }' | grep -v '/$' > "$work/script-contents"
[ "$(cat "$work/script-contents")" = "-rwxr-xr-x root/root ./usr/$libdir/qurvo-host-script" ] \
    || fail "qurvo-script holds other than the driver: $(cat "$work/script-contents")"

dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' > "$work/contents"
expect_entry() {
    grep -qxF -- "$1 root/root ./usr/$2" "$work/contents" || fail "the package lacks $1 root/root ./usr/$2"
}
expect_entry -rwxr-xr-x bin/qurvo-host
expect_entry -rwxr-xr-x bin/qurvo-admin
grep -q "qurvo-host-script" "$work/contents" && fail "the program's package holds the scripted-session driver"
for l in $libraries; do
    expect_entry -rw-r--r-- "$libdir/$l"
done
expect_entry -rw-r--r-- share/applications/qurvo-host.desktop
expect_entry -rw-r--r-- share/icons/hicolor/scalable/apps/qurvo-host.svg
expect_entry -rw-r--r-- share/man/man1/qurvo-host.1.gz
expect_entry -rw-r--r-- share/man/man1/qurvo-admin.1.gz
outside=$(awk '{ print $3 }' "$work/contents" | grep -v '^\./usr/' | grep -vx '\./' || true)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

dpkg-deb -x "$deb" "$work/root"
host=$work/root/usr/bin/qurvo-host
readelf -S "$host" | grep -q '\.debug_info' && fail "the packaged program is not stripped"
[ "$(dynamic_tag "$host" RUNPATH)" = "\$ORIGIN/$(realpath -m --relative-to="$work/root/usr/bin" "$work/root/usr/$libdir")" ] \
    || fail "the packaged program's RUNPATH is '$(dynamic_tag "$host" RUNPATH)'"
mkdir -p "$work/home"
status=0
env -u LD_LIBRARY_PATH -u QURVO_TRACE -u QURVO_DB HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_DATA_HOME="$work/home/data" QT_QPA_PLATFORM=offscreen "$host" --check > "$work/out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the packaged qurvo-host --check exited with $status: $(cat "$work/out")"
said=$(env -u LD_LIBRARY_PATH HOME="$work/home" "$host" --version 2>&1) || true
[ "$said" = "qurvo-host $version" ] || fail "the packaged qurvo-host --version says '$said'"
said=$(env -u LD_LIBRARY_PATH HOME="$work/home" "$work/root/usr/bin/qurvo-admin" --version 2>&1) || true
[ "$said" = "qurvo-admin $version" ] || fail "the packaged qurvo-admin --version says '$said'"

# Without the driver's package, a scripted run is refused naming it; with
# it, the program hands the run over.
status=0
env -u LD_LIBRARY_PATH HOME="$work/home" "$host" --script-help > "$work/noscript" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "--script-help without qurvo-script exited with $status: $(cat "$work/noscript")"
grep -q "qurvo-script" "$work/noscript" || fail "--script-help without the driver does not name qurvo-script: $(cat "$work/noscript")"
dpkg-deb -x "$script_deb" "$work/root"
status=0
env -u LD_LIBRARY_PATH HOME="$work/home" QT_QPA_PLATFORM=offscreen "$host" --script-help > "$work/script" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the packaged --script-help exited with $status: $(cat "$work/script")"
grep -q "show-tree" "$work/script" || fail "the packaged --script-help lists no step: $(cat "$work/script")"

finish
