#!/usr/bin/env bash
# Notes and wishes end to end: starts the desktop host on a private X
# display with a fresh profile, drives it with xdotool as a person would
# (clicks at the positions below, read off this script's own screenshots at
# 1280 x 800, keys and typed text) and reads the profile's database with
# sqlite3 after each step:
#   1. 更多 → 便签与心愿 → 新建便签, "买菜" / "西红柿 鸡蛋", 保存便签;
#   2. the card's trash button, then 回收站 → 恢复 (update_time kept);
#   3. 心愿单 → 新建心愿 "降噪耳机" at 1299.5, 保存心愿, then 实现;
#   4. Ctrl+Q, a second start, the hub again: both rows still listed.
# Screenshots stay in $NOTEBOOK_E2E_SHOTS when it is set.
#   notebook_e2e.sh HOST_BINARY
set -u
host=$1
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8
if [ "${2:-}" != "--on-display" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$host" --on-display
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export HOME="$profile" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" \
       XDG_RUNTIME_DIR="$profile/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
shots=${NOTEBOOK_E2E_SHOTS:-$profile/shots}
mkdir -p "$shots"
db="$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite"

# Positions at 1280 x 800 (the sidebar, the workspace pane, the dialogs).
MORE="69 696"              # sidebar "更多"
NOTES_MODULE="306 628"     # workspace row "便签与心愿"
ADD_BUTTON="1210 27"       # "新建便签" / "新建心愿" in the hub's app bar
TRASH_ENTRY="1113 27"      # "回收站" / "回收站 (N)"
WISHES_TAB="1040 77"       # "心愿单"
NOTE_TITLE="640 190"       # editor dialog: title field
NOTE_BODY="640 300"        # editor dialog: body field
SAVE_BUTTON="640 709"      # editor dialog: "保存便签" / "保存心愿"
CARD_TRASH="1227 193"      # the first note card's trash button
RESTORE="736 200"          # trash dialog: the first card's "恢复"
WISH_CONTENT="640 219"     # wish editor: content field
WISH_AMOUNT="640 327"      # wish editor: amount field
REALIZE="1125 328"         # the first wish card's "实现"
REALIZED_SEGMENT="1064 213" # "已实现"
CARD_SPOT="700 200"        # inside the first card of either tab

fail() { echo "FAIL: $*"; shot failure; cat "$profile/host.log" | tail -40; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }
shot() { import -window root "$shots/$1.png" 2>/dev/null; }
click() { xdotool mousemove $1 $2 click 1; sleep 0.8; }
keys() { xdotool key --clearmodifiers "$@"; sleep 0.6; }
# Text goes in as presses of a fixed keyboard map: every character the map
# lacks is first bound to an empty key of its own (bind_keys.py), so no key
# changes its meaning while the application is still reading the presses.
typed() {
    python3 "$here/bind_keys.py" "$1" || fail "cannot bind the keys for '$1'"
    sleep 1
    local i c names=()
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        case "$c" in
            ' ') names+=(space) ;;
            .) names+=(period) ;;
            [0-9a-zA-Z]) names+=("$c") ;;
            *) names+=("$(printf 'U%04X' "'$c")") ;;
        esac
    done
    xdotool key --delay 120 "${names[@]}"
    sleep 0.4
}
sql() { sqlite3 -readonly "$db" "$1" 2>/dev/null; }
# Waits up to 20 s until `sql "$1"` prints `$2`.
expect_sql() {
    local i
    for i in $(seq 1 100); do
        [ "$(sql "$1")" = "$2" ] && return 0
        sleep 0.2
    done
    fail "$1 gave '$(sql "$1")', expected '$2'"
}
# The colour of one pixel of a screenshot, as "r,g,b".
pixel() { convert "$shots/$1.png" -crop "1x1+$2+$3" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }

start_host() {
    "$host" >>"$profile/host.log" 2>&1 & pid=$!
    local i win=""
    for i in $(seq 1 120); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.25
    done
    [ -n "$win" ] || fail "no window appeared"
    xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus "$win"
    # The first frame of the home, then the sidebar's "更多".
    for i in $(seq 1 100); do [ -f "$db" ] && break; sleep 0.2; done
    sleep 3
}
open_hub() {
    click $MORE; sleep 1
    click $NOTES_MODULE; sleep 1.5
}
stop_quitting() {
    keys ctrl+q
    local i
    for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
    wait "$pid"
}

start_host
open_hub
shot hub-empty

# 1. A new note.
click $ADD_BUTTON; sleep 1
click $NOTE_TITLE; typed "买菜"
click $NOTE_BODY; typed "西红柿 鸡蛋"
shot note-editor
click $SAVE_BUTTON
expect_sql "SELECT title, content, trash_time FROM note" "买菜|西红柿 鸡蛋|0"
updated=$(sql "SELECT update_time FROM note")
sleep 1
shot notes-listed

# 2. To the trash from the card and back from the trash.
click $CARD_TRASH
expect_sql "SELECT trash_time > 0 FROM note" "1"
sleep 1
shot trash-entry-1
click $TRASH_ENTRY; sleep 1.5
shot trash
click $RESTORE
expect_sql "SELECT trash_time, update_time FROM note" "0|$updated"
keys Escape; sleep 1

# 3. A wish, realized.
click $WISHES_TAB; sleep 1
click $ADD_BUTTON; sleep 1.5
click $WISH_CONTENT; typed "降噪耳机"
click $WISH_AMOUNT; keys ctrl+a; typed "1299.5"
shot wish-editor
before=$(($(date +%s%3N) - 1))
click $SAVE_BUTTON
expect_sql "SELECT content, value_minor, icon, target_date, is_realized, sort FROM wish" "降噪耳机|129950|star|0|0|0"
sleep 1
click $REALIZE
expect_sql "SELECT is_realized FROM wish" "1"
after=$(($(date +%s%3N) + 1))
realized=$(sql "SELECT realized_date FROM wish")
[ "$realized" -ge "$before" ] && [ "$realized" -le "$after" ] || fail "realized_date $realized not within the run"
sleep 1
shot wishes-realized

# 4. Quit, start again, the hub lists both.
stop_quitting
start_host
open_hub
shot restart-notes
[ "$(pixel restart-notes ${CARD_SPOT/ / })" != "$(pixel hub-empty ${CARD_SPOT/ / })" ] || fail "no note card after the restart"
click $WISHES_TAB; sleep 1
click $REALIZED_SEGMENT; sleep 1
shot restart-wishes
[ "$(pixel restart-wishes 700 280)" != "$(pixel hub-empty 700 280)" ] || fail "no wish card after the restart"
expect_sql "SELECT COUNT(*) FROM note WHERE trash_time = 0" "1"
expect_sql "SELECT COUNT(*) FROM wish" "1"
kill "$pid"; wait "$pid"
echo "notes and wishes: all steps passed"
