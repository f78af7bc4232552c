#!/bin/sh
# Installs the Debian packages that building, testing and running need (and
# clang 14 with its sanitizer and libFuzzer run-times, for make test-asan,
# test-tsan and fuzz, and its clang-format for make format and format-check;
# the PostgreSQL 15 server for the tests, the benchmarks and make run-shared,
# which start private servers of their own; Xvfb with openbox, xdotool and
# xwd for the tests on a real X server), when they
# are missing: through apt-get as root,
# through sudo otherwise; when neither is possible it names the packages and
# stops.
set -eu

PACKAGES="cmake g++ make ninja-build pkg-config
libgtest-dev libgmock-dev libbenchmark-dev
libsqlite3-dev libinih-dev libsodium-dev libpwquality-dev cracklib-runtime libpq-dev postgresql-15
qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n gettext
xvfb xauth x11-utils x11-apps xdotool openbox fonts-dejavu-core
dpkg-dev file desktop-file-utils librsvg2-bin groff-base
clang-14 libclang-rt-14-dev clang-format-14"

missing=""
for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root="sudo"
else
    echo "error: these Debian packages are missing and I cannot install them" >&2
    echo "(not root and no password-less sudo). Please run:" >&2
    echo "    sudo apt-get install$missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# A fresh machine may carry no package lists yet, or stale ones.
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing
