#!/usr/bin/env bash
# Starts the desktop host on a private X display with a fresh profile,
# closes its window as a window manager would and checks that the program
# ends with status 0 (in the sanitizer build: no leak reports either), and
# that the database file alone, copied without its write-ahead log, holds
# what the program committed (the new ledger's books and categories).
#   clean_exit_test.sh HOST_BINARY CLOSE_WINDOW_BINARY
set -u
host=$1; closer=$2
if [ "${3:-}" != "--on-display" ]; then
    exec "$(dirname "$0")/../support/own_display.sh" bash "$0" "$host" "$closer" --on-display
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export HOME="$profile" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" \
       XDG_RUNTIME_DIR="$profile/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
run_once() {
    "$host" >"$profile/host.log" 2>&1 & local pid=$!
    if ! "$closer" "$pid" 60; then
        echo "no window appeared"; kill "$pid" 2>/dev/null; cat "$profile/host.log"; return 1
    fi
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done # poll step
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not end within 30 s of the close"; kill -9 "$pid"; return 1
    fi
    wait "$pid"; local status=$?
    if [ $status -ne 0 ]; then
        echo "exit status $status"; cat "$profile/host.log"; return 1
    fi
    echo "clean exit"
}
main_file_holds_the_ledger() {
    local file="$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite"
    if [ -s "$file-wal" ]; then
        echo "the write-ahead log still holds $(stat -c %s "$file-wal") bytes after the exit"; return 1
    fi
    local copy="$profile/copy.sqlite"
    cp "$file" "$copy" || return 1
    local books categories
    books=$(sqlite3 -readonly "$copy" "SELECT count(*) FROM account_book") || return 1
    categories=$(sqlite3 -readonly "$copy" "SELECT count(*) FROM record_category") || return 1
    if [ "$books" -lt 1 ] || [ "$categories" -lt 1 ]; then
        echo "the main file alone holds $books books and $categories categories"; return 1
    fi
    echo "the main file holds the ledger"
}
run_once && main_file_holds_the_ledger
