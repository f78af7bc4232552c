#!/bin/sh
# Builds the Debian package from the build with CPack, as `make deb` does,
# and checks it: its name and version, dependencies that dpkg-shlibdeps
# computed from what the program and libraries link (and none on the
# package's own private libraries), the files with their owners and modes
# under /usr, and that the program unpacked from it (stripped) still finds
# its libraries and passes --check.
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
if [ ! -f "$deb" ]; then
    echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$work/package")" >&2
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qurvo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "${version}-1" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libsodium23 \
    libinih1 qt6-qpa-plugins libpq5; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" || fail "Depends lacks $p: $depends"
done
for own in qurvo libruntime libraxo libdolki libqtdisplay; do
    echo "$depends" | grep -q "$own" && fail "Depends names the package's own $own: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' > "$work/contents"
expect_entry() {
    grep -qxF -- "$1 root/root ./usr/$2" "$work/contents" || fail "the package lacks $1 root/root ./usr/$2"
}
expect_entry -rwxr-xr-x bin/qurvo-host
expect_entry -rwxr-xr-x bin/qurvo-admin
expect_entry -rwxr-xr-x "$libdir/qurvo-host-script"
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

finish
