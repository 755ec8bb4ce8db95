#!/usr/bin/env bash
# Links and reminders end to end, outside CTest (it waits for a real
# minute): under xvfb-run and dbus-run-session, with dunst as the
# notification service and a fresh profile whose XDG_DATA_HOME holds the
# host's zorvelmoor.desktop, registered for x-scheme-handler/zorvelmoor.
#   links_reminders_e2e.sh HOST_BINARY
# It books a link into the running application, queues a spoken bill as a
# draft, waits for a daily reminder seeded two minutes ahead, follows its
# notification into the record editor, then starts the application again
# from a link after it quit. Prints one line per check and "N passed, N
# failed" at the end.
set -u
host=$(readlink -f "$1")
if [ "${E2E_LINKS_SESSION:-}" != 1 ]; then
    E2E_LINKS_SESSION=1 exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash "$0" "$@"
fi
export LC_ALL=C.UTF-8 TZ=Asia/Shanghai QT_QPA_PLATFORM=xcb
profile=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$profile"' EXIT
export HOME="$profile" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" XDG_RUNTIME_DIR="$profile/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
db="$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite"
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }
sql() { sqlite3 -readonly "$db" "$1" 2>/dev/null; }
wait_sql() { # query, expected, seconds
    local i
    for ((i = 0; i < ${3:-20} * 5; i++)); do [ "$(sql "$1")" = "$2" ] && return 0; sleep 0.2; done
    return 1
}

# The host's desktop entry (the host ships it; a minimal one otherwise).
desktop="$XDG_DATA_HOME/applications/zorvelmoor.desktop"
shipped=$(dirname "$host")/zorvelmoor.desktop
if [ -f "$shipped" ]; then sed "s|^Exec=[^ ]*|Exec=$host|" "$shipped" >"$desktop"
else printf '[Desktop Entry]\nType=Application\nName=Brisaleth\nExec=%s %%u\nMimeType=x-scheme-handler/zorvelmoor;\n' \
    "$host" >"$desktop"; fi
desktop-file-validate "$desktop" >/dev/null 2>&1 || echo "note: desktop-file-validate complains about $desktop"
xdg-mime default zorvelmoor.desktop x-scheme-handler/zorvelmoor

dunst >"$profile/dunst.log" 2>&1 &
dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$profile/notify.log" 2>&1 &
start_app() { "$host" >>"$profile/host.log" 2>&1 & app=$!; }

# First start makes the profile; then one daily reminder two minutes ahead.
start_app
for ((i = 0; i < 100; i++)); do [ -f "$db" ] && [ -n "$(sql "SELECT 1 FROM account_book LIMIT 1")" ] && break; sleep 0.2; done
at=$(date -d '+2 min' '+%H %M')
hour=${at% *}; minute=${at#* }
kill "$app"; wait "$app" 2>/dev/null
sqlite3 "$db" "INSERT INTO reminder_event (reminder_time, reminder_tip) VALUES ($((10#$hour * 60 + 10#$minute)), NULL)"
start_app
sleep 5

# A link books a bill in the running application.
xdg-open 'zorvelmoor://addbill?money=%C2%A51%2C234.5&remark=%E5%8D%88%E9%A4%90'
check "the link booked one bill" "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 123450 AND type = 0 AND remark = '午餐'\" 1 2"
food=$(sql "SELECT id FROM record_category WHERE name = '餐饮' AND account_book_id = 1 AND parent_cat_id = -1")
rid=$(sql "SELECT record_id FROM record WHERE money_minor = 123450")
check "in 餐饮 of book 1" "[ \"\$(sql \"SELECT record_cat_id || ':' || account_book_id FROM record WHERE record_id = '$rid'\")\" = '$food:1' ]"
journal=$(sql "SELECT command_id FROM zm_write_command WHERE payload_hash = '40cc6d3213052c31bf6195cd6887eb9a6533a4f48020e130360eaf125661577b' AND result_id = '1:$rid'")
check "the link's journal row" "[ -n '$journal' ]"
inner="url-rec:$(printf '%s' "$journal" | sha256sum | cut -c1-64)"
check "the record's own row" "[ \"\$(sql \"SELECT count(*) FROM zm_write_command WHERE command_id = '$inner'\")\" = 1 ]"

# A spoken bill queued as a draft.
gio open 'zorvelmoor://smartbill?mode=draft&text=%E5%8D%88%E9%A5%AD%E8%8A%B1%E4%BA%86%E4%B8%89%E5%8D%81%E4%BA%94%E5%9D%97'
check "one draft" "wait_sql \"SELECT count(*) FROM auto_map WHERE key = 'KEY_DRAFT'\" 1 5"
draft=$(sql "SELECT draft FROM auto_map WHERE key = 'KEY_DRAFT'")
check "the draft's fields" "DRAFT='$draft' python3 -c 'import json,os;d=json.loads(os.environ[\"DRAFT\"]);exit(0 if (d.get(\"moneyMinor\"),d.get(\"bt\"),d.get(\"remark\"),d.get(\"app\"),d.get(\"parseSource\"),d.get(\"sourceCurrency\"))==(\"3500\",0,[\"午饭\"],\"口语识账\",\"nlp\",\"CNY\") else 1)'"
check "no new record" "[ \"\$(sql 'SELECT count(*) FROM record')\" = 1 ]"

# The reminder at its minute; its action opens the record editor.
for ((i = 0; i < 200; i++)); do grep -q '是时候来记账啦！' "$profile/notify.log" && break; sleep 1; done
check "one Notify with the reminder's summary" "[ \"\$(grep -c 'string \"是时候来记账啦！\"' '$profile/notify.log')\" = 1 ]"
dunstctl action 0 2>/dev/null
# The editor's title, read from grabs of the screen for up to 20 s (as
# sparse text: the dimmed window behind the dialog hides it from a page read).
editor_shown() {
    local i
    for ((i = 0; i < 10; i++)); do
        sleep 2
        import -window root "$profile/editor.png" 2>/dev/null
        tesseract "$profile/editor.png" - -l chi_sim --psm 11 2>/dev/null | tr -d ' ' | grep -q 记一笔 && return 0
    done
    return 1
}
check "the window shows the record editor" editor_shown
[ -n "${E2E_KEEP:-}" ] && cp "$profile/editor.png" "$E2E_KEEP/"

# Quit; a link starts the application and is booked once.
kill "$app"; wait "$app" 2>/dev/null
# xdg-open waits for the program it starts here (no desktop environment).
xdg-open 'zorvelmoor://addbill?money=12&remark=cold' &
check "the cold link booked once" "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 1200 AND remark = 'cold'\" 1 30"
sleep 3
check "still once after start-up" "[ \"\$(sql \"SELECT count(*) FROM record WHERE remark = 'cold'\")\" = 1 ]"
cold=$(xdotool search --name Brisaleth getwindowpid 2>/dev/null | head -1)
[ -n "$cold" ] && kill "$cold"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
