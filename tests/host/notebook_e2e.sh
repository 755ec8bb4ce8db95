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
E2E_SHOTS=${NOTEBOOK_E2E_SHOTS:-}
. "$here/e2e_lib.sh"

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

# Waits up to 10 s until fresh shots `$1` differ from shot `$4` at `$2` `$3`
# (a card drawn where the empty hub has none).
drawn_over() {
    local i
    for ((i = 0; i < 20; i++)); do
        shot "$1"
        [ "$(pixel "$1" "$2" "$3")" != "$(pixel "$4" "$2" "$3")" ] && return 0
        sleep 0.5 # poll step of the bounded wait above
    done
    return 1
}
open_hub() {
    click $MORE
    click $NOTES_MODULE
}
stop_quitting() {
    # Not `keys`: a quitting program draws no frame after the keys.
    xdotool key --clearmodifiers ctrl+q
    local i
    for i in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done # poll step
    kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
    wait "$pid"
}

start_host
open_hub
shot hub-empty

# 1. A new note.
click $ADD_BUTTON
click $NOTE_TITLE; typed "买菜"
click $NOTE_BODY; typed "西红柿 鸡蛋"
shot note-editor
click $SAVE_BUTTON
expect_sql "SELECT title, content, trash_time FROM note" "买菜|西红柿 鸡蛋|0"
updated=$(sql "SELECT update_time FROM note")
settled
shot notes-listed

# 2. To the trash from the card and back from the trash.
click $CARD_TRASH
expect_sql "SELECT trash_time > 0 FROM note" "1"
settled
shot trash-entry-1
click $TRASH_ENTRY
shot trash
click $RESTORE
expect_sql "SELECT trash_time, update_time FROM note" "0|$updated"
keys Escape

# 3. A wish, realized.
click $WISHES_TAB
click $ADD_BUTTON
click $WISH_CONTENT; typed "降噪耳机"
click $WISH_AMOUNT; keys ctrl+a; typed "1299.5"
shot wish-editor
before=$(($(date +%s%3N) - 1))
click $SAVE_BUTTON
expect_sql "SELECT content, value_minor, icon, target_date, is_realized, sort FROM wish" "降噪耳机|129950|star|0|0|0"
settled
click $REALIZE
expect_sql "SELECT is_realized FROM wish" "1"
after=$(($(date +%s%3N) + 1))
realized=$(sql "SELECT realized_date FROM wish")
[ "$realized" -ge "$before" ] && [ "$realized" -le "$after" ] || fail "realized_date $realized not within the run"
settled
shot wishes-realized

# 4. Quit, start again, the hub lists both.
stop_quitting
start_host
open_hub
drawn_over restart-notes $CARD_SPOT hub-empty || fail "no note card after the restart"
click $WISHES_TAB
after_page_move
click $REALIZED_SEGMENT
drawn_over restart-wishes 700 280 hub-empty || fail "no wish card after the restart"
expect_sql "SELECT COUNT(*) FROM note WHERE trash_time = 0" "1"
expect_sql "SELECT COUNT(*) FROM wish" "1"
kill "$pid"; wait "$pid"
echo "notes and wishes: all steps passed"
