#!/bin/sh
# Starts the program. On a desktop it opens at its login window. With no
# display it runs the same program on Qt's offscreen platform through a
# short scripted tour, which saves a picture of every step and prints the
# trace journal.
set -eu
build=${1:-build}
host="$build/bin/qurvo-host"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$host" --demo
fi

out="$(pwd)/out/tour"
rm -rf "$out"
mkdir -p "$out"
echo "No display found: running the scripted tour on Qt's offscreen platform."
QT_QPA_PLATFORM=offscreen "$host" --demo --tour "$out" --db "$out/qurvo.db" --trace "$out/trace.txt"
