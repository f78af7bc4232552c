#!/bin/sh
# Two desks on one shared database: starts a private PostgreSQL 15 server
# (initdb in a temporary folder, listening only on a Unix socket there; as
# root it runs as "nobody"), makes the database "qurvo" on it, owned by the
# role qurvo_propietario, and the desks' role qurvo_puesto, both with
# passwords that libpq reads from a password file of the script's, and
# starts two frames on it, each a desk of its own (its own settings and data
# folder): the first, admin's, with the owner's role, which makes the tables
# and the demo users; the second, consultas', with the desks' role. An answer saved with Alt+F12 in one frame applies to the next
# tree opened in the other. The server is stopped and its folder removed
# when the frames have ended (or the script is interrupted).
#
# With no display the two desks run a scripted session on Qt's offscreen
# platform, the second saving an answer that hides "Expandir Todo" for the
# group CON, and the pictures of both go to out/shared/.
set -eu
build=${1:-build}
host="$(pwd)/$build/bin/qurvo-host"
bin=/usr/lib/postgresql/15/bin
[ -x "$bin/postgres" ] || { echo "PostgreSQL 15 is not installed (Debian: postgresql-15)" >&2; exit 1; }

work=$(mktemp -d /tmp/qurvo-shared-XXXXXX)
as_server=""
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$work"
    as_server="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
stop() {
    $as_server "$bin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

(cd "$work" && $as_server "$bin/initdb" -D "$work/data" -U qurvo -A trust -E UTF8 --locale=C.UTF-8 \
    --no-instructions >"$work/initdb.log" 2>&1) || { cat "$work/initdb.log" >&2; exit 1; }
(cd "$work" && $as_server "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w \
    -o "-k $work -c listen_addresses=''" start >/dev/null) || { cat "$work/server.log" >&2; exit 1; }
# Every role but the superuser gives its password.
printf 'local all qurvo trust\nlocal all all scram-sha-256\n' >"$work/data/pg_hba.conf"
$as_server "$bin/pg_ctl" -D "$work/data" reload >/dev/null
owner_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
desk_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
"$bin/psql" -X -q -h "$work" -U qurvo -d postgres \
    -c "CREATE ROLE qurvo_propietario LOGIN PASSWORD '$owner_password'" \
    -c "CREATE ROLE qurvo_puesto LOGIN PASSWORD '$desk_password'"
"$bin/createdb" -h "$work" -U qurvo --owner qurvo_propietario qurvo
(umask 077 && printf '*:*:qurvo:qurvo_propietario:%s\n*:*:qurvo:qurvo_puesto:%s\n' \
    "$owner_password" "$desk_password" >"$work/pgpass")
export PGPASSFILE="$work/pgpass"
owner_db="host=$work dbname=qurvo user=qurvo_propietario"
desk_db="host=$work dbname=qurvo user=qurvo_puesto"
echo "Private PostgreSQL server in $work; desk 1 uses --db \"$owner_db\", desk 2 --db \"$desk_db\"."

# Each desk has its own settings and data folder, as two machines would,
# and says in its title which desk it is (QURVO_DESK).
# The owner's desk makes the tables and the demo users first (a scripted
# run that only starts and ends) and keeps their passwords.
mkdir -p "$work/desk1/config" "$work/desk1/data" "$work/desk2/config" "$work/desk2/data"
seed() {
    echo quit >"$work/seed.script"
    XDG_CONFIG_HOME="$work/$1/config" XDG_DATA_HOME="$work/$1/data" QT_QPA_PLATFORM=offscreen \
        "$host" --demo --db "$owner_db" --tour "$work/seed" --script "$work/seed.script" >"$work/seed.log" 2>&1 \
        || { cat "$work/seed.log" >&2; exit 1; }
    passwords="$work/$1/data/qurvo/demo-passwords-$(echo "$work" | tr -c 'A-Za-z0-9._\n' '_')-qurvo.txt"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    seed desk1
    echo "The demo users' passwords (kept by the first desk): $passwords"
    QURVO_DESK="Puesto 1" XDG_CONFIG_HOME="$work/desk1/config" XDG_DATA_HOME="$work/desk1/data" "$host" --demo --db "$owner_db" &
    first=$!
    QURVO_DESK="Puesto 2" XDG_CONFIG_HOME="$work/desk2/config" XDG_DATA_HOME="$work/desk2/data" "$host" --demo --db "$desk_db" &
    second=$!
    wait "$first" "$second" || true
    exit 0
fi

out="$(pwd)/out/shared"
rm -rf "$out"
mkdir -p "$out/desk1" "$out/desk2"
seed desk2
echo "No display found: two scripted desks on Qt's offscreen platform; pictures into $out."
saved="$work/saved"
cat >"$work/desk1.script" <<EOF
login consultas
wait tree
snap tree-before
close tree
wait tree-ended
wait file $saved
open-tree
wait tree
snap tree-after
quit
EOF
# Desk 2 saves once desk 1 has drawn its tree as it was.
cat >"$work/desk2.script" <<EOF
wait file $out/desk1/01-tree-before.png
login admin
wait tree
key Alt+F12
wait question
answer yes
wait window Seguridad de la ventana
fill 1 CON
choose ?Button7
fill 2 1
press Guardar
snap saved
close Seguridad de la ventana
quit
EOF
QURVO_DESK="Puesto 1" XDG_CONFIG_HOME="$work/desk1/config" XDG_DATA_HOME="$work/desk1/data" QT_QPA_PLATFORM=offscreen \
    "$host" --demo --db "$desk_db" --tour "$out/desk1" --script "$work/desk1.script" --password-file "$passwords" \
    --trace "$out/desk1/trace.txt" >"$out/desk1/output.txt" 2>&1 &
first=$!
QURVO_DESK="Puesto 2" XDG_CONFIG_HOME="$work/desk2/config" XDG_DATA_HOME="$work/desk2/data" QT_QPA_PLATFORM=offscreen \
    "$host" --demo --db "$owner_db" --tour "$out/desk2" --script "$work/desk2.script" --password-file "$passwords" \
    --trace "$out/desk2/trace.txt" >"$out/desk2/output.txt" 2>&1
touch "$saved"
wait "$first"
echo "Desk 2 (admin) saved the answer \"1\" (hidden) of ?Button7 for the group CON:"
grep -h "LEERSCC.*?Button7.*CON" "$out/desk1/trace.txt" | sed 's/^/  desk 1: /'
ls "$out/desk1" "$out/desk2" | grep png | sed 's/^/  picture: /'
