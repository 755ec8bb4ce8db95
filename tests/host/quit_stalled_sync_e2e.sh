#!/usr/bin/env bash
# A quit while the start-up sync hangs: the profile syncs with a WebDAV
# store at every start and exit, and the store is a server on 127.0.0.1 that
# accepts each connection and never answers (a hung NAS, a captive proxy).
# Once the start-up sync has reached the server the program gets SIGTERM
# and must end, with status 0, within the exit's 5 s budget for backup and
# sync work plus a margin for the sanitizer build's teardown on a loaded
# machine (11 s in all; 6.6-8.9 s here; it took 15 s when the exit first
# waited for the start-up sync and only then started its budget).
#   quit_stalled_sync_e2e.sh HOST_BINARY SEED_WEBDAV_PROFILE_BINARY
# Runs on a private session bus with a keyring (run_on_private_keyring.sh),
# where the seeding program stores the store's password.
set -u
host=$1; seed=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/host/e2e_lib.sh
source "$here/e2e_lib.sh"

# The server that never answers: it writes its port, then the number of
# connections it has accepted so far, and holds every connection open.
python3 - "$profile/port" "$profile/connections" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(32)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.replace(sys.argv[1] + ".tmp", sys.argv[1])
held = []
while True:
    connection, _ = server.accept()
    held.append(connection)
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(len(held)))
    os.replace(sys.argv[2] + ".tmp", sys.argv[2])
PY
stall_pid=$!
trap 'kill "$stall_pid" 2>/dev/null; rm -rf "$profile"' EXIT
wait_for '[ -s "$profile/port" ]' 50 || fail "the stalling server did not start"
port=$(cat "$profile/port")

"$seed" "http://127.0.0.1:$port/dav" zorvelmoor-quit user secret --sync-at-start-and-exit \
    >"$profile/seed.log" 2>&1 || { cat "$profile/seed.log"; fail "the profile could not be seeded"; }

"$host" >>"$profile/host.log" 2>&1 & pid=$!
# Up to 60 s for the start (the sanitizer build on a loaded machine) until
# the start-up sync has connected to the server.
wait_for '[ "$(cat "$profile/connections" 2>/dev/null || echo 0)" -ge 1 ]' 300 \
    || fail "the start-up sync never reached the server"
kill -0 "$pid" 2>/dev/null || fail "the program ended before the quit"

started=$(date +%s%N)
kill -TERM "$pid"
# Polled, bounded at 20 s: the check below says whether it was soon enough.
for ((i = 0; i < 200; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1 # polling the process's end: it writes no settled report once it quits
done
took_ms=$(( ($(date +%s%N) - started) / 1000000 ))
if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"; wait "$pid" 2>/dev/null; pid=""
    fail "the program still ran 20 s after SIGTERM"
fi
wait "$pid"; status=$?; pid=""
echo "the program ended ${took_ms} ms after SIGTERM with status $status"
[ "$status" -eq 0 ] || { tail -40 "$profile/host.log"; echo "FAIL: exit status $status"; exit 1; }
[ "$took_ms" -lt 11000 ] || { echo "FAIL: the quit waited ${took_ms} ms for the hung sync"; exit 1; }
echo "PASS"
