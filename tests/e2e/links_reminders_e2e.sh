#!/usr/bin/env bash
# Links and reminders end to end (CTest e2e_links_reminders; it waits for a
# real minute): on an X display of its own and a private session bus, with
# dunst as the notification service and a fresh profile whose XDG_DATA_HOME holds the
# host's zorvelmoor.desktop, registered for x-scheme-handler/zorvelmoor.
#   links_reminders_e2e.sh HOST_BINARY
# It books a link into the running application, queues a spoken bill as a
# draft, waits for a daily reminder seeded two minutes ahead, follows its
# notification into the record editor, then starts the application again
# from a link after it quit. Prints one line per check and "N passed, N
# failed" at the end.
set -u
host=$(readlink -f "$1")
here=$(cd "$(dirname "$0")/../host" && pwd)
export TZ=Asia/Shanghai
E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$profile"' EXIT
mkdir -p "$XDG_CONFIG_HOME"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
passed=0
failed=0
check() { if eval "$2"; then echo "ok: $1"; passed=$((passed + 1)); else echo "FAILED: $1"; failed=$((failed + 1)); fi; }

register_link_handler
desktop-file-validate "$XDG_DATA_HOME/applications/zorvelmoor.desktop" >/dev/null 2>&1 \
    || echo "note: desktop-file-validate complains about the desktop entry"

dunst >"$profile/dunst.log" 2>&1 &
dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$profile/notify.log" 2>&1 &
# Starts the program and waits up to 30 s until it settled.
start_app() { rm -f "$ZM_SETTLED_FILE"; "$host" >>"$profile/host.log" 2>&1 & app=$!; settled 30; }

# First start makes the profile; then one daily reminder at the next minute
# that leaves 25 s for the second start, the link and the draft.
start_app
wait_for '[ -f "$db" ] && [ -n "$(sql "SELECT 1 FROM account_book LIMIT 1")" ]' 100
if [ "$(date +%-S)" -lt 35 ]; then ahead='+1 min'; else ahead='+2 min'; fi
at=$(date -d "$ahead" '+%H %M')
hour=${at% *}; minute=${at#* }
kill "$app"; wait "$app" 2>/dev/null
sqlite3 "$db" "INSERT INTO reminder_event (reminder_time, reminder_tip) VALUES ($((10#$hour * 60 + 10#$minute)), NULL)"
start_app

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
wait_for "grep -q '是时候来记账啦！' '$profile/notify.log'" 900
check "one Notify with the reminder's summary" "[ \"\$(grep -c 'string \"是时候来记账啦！\"' '$profile/notify.log')\" = 1 ]"
dunstctl action 0 2>/dev/null
# The editor's title, read from grabs of the screen for up to 20 s (as
# sparse text: the dimmed window behind the dialog hides it from a page read).
editor_shown() {
    local i
    for ((i = 0; i < 10; i++)); do
        settled
        import -window root "$profile/editor.png" 2>/dev/null
        tesseract "$profile/editor.png" - -l chi_sim --psm 11 2>/dev/null | tr -d ' ' | grep -q 记一笔 && return 0
        sleep 1 # poll step of the bounded wait above
    done
    return 1
}
check "the window shows the record editor" editor_shown
[ -n "${E2E_KEEP:-}" ] && cp "$profile/editor.png" "$E2E_KEEP/"

# Quit; a link starts the application and is booked once.
kill "$app"; wait "$app" 2>/dev/null
rm -f "$ZM_SETTLED_FILE"
# xdg-open waits for the program it starts here (no desktop environment).
xdg-open 'zorvelmoor://addbill?money=12&remark=cold' &
check "the cold link booked once" "wait_sql \"SELECT count(*) FROM record WHERE money_minor = 1200 AND remark = 'cold'\" 1 30"
settled 30
check "still once after start-up" "[ \"\$(sql \"SELECT count(*) FROM record WHERE remark = 'cold'\")\" = 1 ]"
cold=$(xdotool search --name Brisaleth getwindowpid 2>/dev/null | head -1)
[ -n "$cold" ] && kill "$cold"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
