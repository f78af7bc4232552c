#!/bin/sh
# Installs the Debian packages (the program's, and the scripted-session
# driver's, which the tour needs) on a fresh, minimal Debian 12 and runs the
# installed program there, where nothing a developer installed can hide a
# missing dependency: a chroot made with debootstrap from the machine's own
# package archive, removed again at the end. In it: apt-get install of the
# packages, `qurvo-host --check` from /usr/bin, the scripted tour on Qt's
# offscreen platform, the menu entry, icon and manual page in place, and
# removing the program's package (which takes the driver's with it) leaves
# none of their files. Needs root.
#
#   scripts/deb-fresh-check.sh qurvo_<version>_<arch>.deb qurvo-script_<version>_<arch>.deb
set -eu

[ $# -ge 1 ] || { echo "usage: $0 PACKAGE.deb..." >&2; exit 2; }
for deb in "$@"; do
    [ -f "$deb" ] || { echo "usage: $0 PACKAGE.deb...: no $deb" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "error: debootstrap and chroot need root" >&2; exit 1; }

if ! command -v debootstrap >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
# The archive this machine installs from, as apt is configured.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || { echo "error: no Debian archive found in apt's sources" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/qurvo-fresh.XXXXXX")
chmod 755 "$root" # apt's own user reads its lists there
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

echo "== a minimal Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.log" 2>&1 || { cat "$root.log"; exit 1; }
rm -f "$root.log"
# The same archives, updates included, as this machine.
if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    rm -f "$root/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
fi
mount -t proc proc "$root/proc"
names=""
for deb in "$@"; do
    cp "$deb" "$root/tmp/"
    names="$names ./tmp/$(basename "$deb")"
done

in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 sh -c "$1"; }

echo "== apt-get install$names"
in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y$names > /tmp/install.log 2>&1 \
    || { cat /tmp/install.log; exit 1; }; grep 'newly installed' /tmp/install.log"
echo "== qurvo-host --check"
in_root "cd /tmp && command -v qurvo-host && qurvo-host --check && echo 'check passed'"
echo "== the scripted tour, offscreen"
in_root "cd /tmp && QT_QPA_PLATFORM=offscreen qurvo-host --tour /tmp/tour > /tmp/tour.log 2>&1 \
    || { tail -20 /tmp/tour.log; exit 1; }; tail -n 1 /tmp/tour.log"
echo "== menu entry, icon, manual page"
in_root "ls -l /usr/share/applications/qurvo-host.desktop /usr/share/icons/hicolor/scalable/apps/qurvo-host.svg \
    /usr/share/man/man1/qurvo-host.1.gz"
echo "== apt-get remove qurvo"
in_root "DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq qurvo > /dev/null 2>&1 || exit 1
    for f in /usr/bin/qurvo-host /usr/lib/*/qurvo /usr/share/applications/qurvo-host.desktop \
        /usr/share/icons/hicolor/scalable/apps/qurvo-host.svg /usr/share/man/man1/qurvo-host.1.gz; do
        [ ! -e \"\$f\" ] || { echo \"left behind: \$f\"; exit 1; }
    done
    echo removed"
echo "fresh Debian 12: the package installs, runs and goes again"
