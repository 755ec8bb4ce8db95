#!/usr/bin/env bash
# Voice bookkeeping end to end on the real desktop host: a private PulseAudio
# whose default source is a pipe, the transcription peer answering "午饭" and
# the digits pocketsphinx hears, and a profile seeded through the services
# (seed_voice_profile: 微信, the rule 午饭 → 餐饮 and 微信, the custom engine
# on the peer with the key "sk-v", the long press on). xdotool holds the left
# button on 记一笔 (found in tesseract's TSV of a screenshot), espeak-ng's
# "three five" goes into the pipe while it is held, then the button is let
# go:
# - automatic confirmation on: one record of 3500, type 0, remark 午饭, 餐饮,
#   微信, under one "voice-a:" command of 56 characters, the notice
#   "语音已入账 ¥35.00" with 撤销; 撤销 deletes it ("voice-undo:" + its id) and
#   reopens the sheet in review, whose 确认入账 books it under "voice-m:";
# - automatic confirmation off: the sheet reviews 35.00 and 确认入账 books it.
# The key never reaches the database file. Every peer is started here and
# stopped by its PID.
#   voice_e2e.sh ZORVELMOOR SEED_VOICE_PROFILE PEERS_DIR
host=$1
seed=$2
peers=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_lib.sh"

work="$profile/voice"
mkdir -p "$work"
peer_pids=()
stop_peers() {
    local p
    for p in "${peer_pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${peer_pids[@]}"; do wait "$p" 2>/dev/null; done
    peer_pids=()
}
trap 'stop_peers; rm -rf "$profile"' EXIT
until_ok() {
    local i
    for i in $(seq 1 "$2"); do eval "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done # poll step
    return 1
}

# tesseract's TSV of shot $1, then of the notice bar at the bottom centre as
# a negative at twice the size (its light text on dark reads only so);
# the coordinates are the shot's.
ocr_tsv() {
    convert "$shots/$1.png" -crop 480x80+400+715 +repage -negate -resize 200% "$work/strip.png"
    tesseract "$shots/$1.png" - -l chi_sim+eng --psm 11 tsv 2>/dev/null
    tesseract "$work/strip.png" - -l chi_sim+eng --psm 6 tsv 2>/dev/null | awk -F'\t' -v OFS='\t' '
        $7 ~ /^[0-9]+$/ { $7 = int($7 / 2) + 400; $8 = int($8 / 2) + 715; $9 = int($9 / 2); $10 = int($10 / 2) } { print }'
}
# The centre "x y" of the first word of shot $1 that holds $2.
find_text() {
    ocr_tsv "$1" | awk -F'\t' -v want="$2" '
        $12 != "" && $7 ~ /^[0-9]+$/ && index($12, want) { printf "%d %d\n", $7 + $9 / 2, $8 + $10 / 2; exit }'
}

espeak-ng -w "$work/voice.wav" "three five" || fail "espeak-ng did not speak"
# 2.5 s of silence after the words (80 KB, more than a pipe holds): when the
# write returns, the words themselves have been read.
sox "$work/voice.wav" -t raw -r 16000 -c 1 -b 16 -e signed-integer "$work/voice.raw" pad 0.3 2.5 \
    || fail "sox did not convert the voice"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -L "module-native-protocol-unix socket=$work/pulse.socket auth-anonymous=1" \
    -L "module-pipe-source file=$work/mic.pipe format=s16le rate=16000 channels=1 source_name=microphone" &
peer_pids+=($!)
export PULSE_SERVER="unix:$work/pulse.socket"
until_ok "pactl info" 100 || fail "PulseAudio did not start"
pactl set-default-source microphone
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$peers/speech_peer.py" "$port" "$work/echo.json" "午饭" >"$work/peer.log" 2>&1 &
peer_pids+=($!)
until_ok "python3 -c 'import socket; socket.create_connection((\"127.0.0.1\", $port))'" 100 \
    || fail "the transcription peer did not start"

# Holds 记一笔, speaks "three five" into the pipe while it is held, lets go.
hold_and_speak() {
    shot before-hold
    local at
    at=$(find_text before-hold "记一笔")
    [ -n "$at" ] || at="104 95"
    # shellcheck disable=SC2086
    xdotool mousemove $at mousedown 1
    sleep 1.5 # the hold is the gesture: the recording starts after the long-press time
    # The recording is the program's pending action: the voice goes in once
    # it runs (a loaded machine starts it late).
    wait_for "grep -q 'action' '$ZM_SETTLED_FILE'" 50 || echo "note: no recording reported 10 s into the hold" >&2
    # The pipe source drops what comes before a recorder listens: the voice
    # goes in once the program's recording stream is there.
    until_ok "pactl list short source-outputs | grep -q ." 100 || echo "note: no recording stream 10 s into the hold" >&2
    shot holding
    cat "$work/voice.raw" >"$work/mic.pipe" || fail "cannot write into the pipe source"
    sleep 0.5 # the recorder reads the pipe in its own time; the release comes after the last samples
    xdotool mouseup 1
}
# Clicks the first word of a fresh screenshot that holds $1, moved by $3 $4
# pixels when given.
click_text() {
    local at i
    for i in 1 2 3 4 5; do
        shot "find-$2"
        at=$(find_text "find-$2" "$1")
        [ -n "$at" ] && break
        sleep 1 # poll step of the bounded wait above
    done
    [ -n "$at" ] || fail "no '$1' on screen"
    set -- $at "${3:-0}" "${4:-0}"
    click $(($1 + $3)) $(($2 + $4))
}
# 确认入账 at the review dialog's corner (1280 x 800): its light text on the
# dark fill reads only from a tight negative crop, which must say so first.
click_confirm() {
    local i
    for i in $(seq 1 10); do
        shot "$1"
        convert "$shots/$1.png" -crop 140x40+785+656 +repage -negate -resize 300% "$work/button.png"
        tesseract "$work/button.png" - -l chi_sim --psm 7 2>/dev/null | grep -q "确认" && { click 836 676; return; }
        sleep 0.5 # poll step of the bounded wait above
    done
    fail "no 确认入账 where the review dialog puts it"
}
sheet_reviews() {
    local i
    for i in $(seq 1 30); do
        shot "$1"
        ocr_tsv "$1" | awk -F'\t' '{ printf "%s", $12 }' | grep -q "$2" && return 0
        sleep 0.5 # poll step of the bounded wait above
    done
    fail "the screen never showed '$2'"
}

record="SELECT money_minor || ',' || type || ',' || remark || ',' || (SELECT name FROM record_category WHERE id = record.record_cat_id) || ',' || (SELECT name FROM asset WHERE id = record.asset_id) FROM record"

# With automatic confirmation.
"$seed" "http://127.0.0.1:$port/v1" on >"$profile/seed.log" 2>&1 || fail "seeding failed: $(cat "$profile/seed.log")"
start_host
hold_and_speak
wait_sql 'SELECT count(*) FROM record' 1 15
expect_sql "$record" "3500,0,午饭,餐饮,微信"
expect_sql "SELECT count(*) FROM zm_write_command WHERE command_id LIKE 'voice-a:%' AND length(command_id) = 56" 1
sheet_reviews booked "语音已入账"
sheet_reviews booked "撤销"
id=$(sql "SELECT record_id FROM record")
[ -n "$id" ] || fail "no record id"
click_text "撤销" undo
expect_sql "SELECT count(*) FROM record" 0
expect_sql "SELECT count(*) FROM zm_write_command WHERE command_id = 'voice-undo:$id'" 1
sheet_reviews reopened "已撤销自动入账"
click_confirm confirm
expect_sql "SELECT count(*) FROM zm_write_command WHERE command_id LIKE 'voice-m:%'" 1
expect_sql "$record" "3500,0,午饭,餐饮,微信"
stop_host
[ "$(grep -c sk-v "$db")" = 0 ] || fail "the key reached the database file"

# Without automatic confirmation: a fresh profile.
rm -rf "$XDG_DATA_HOME/Zorvelmoor"
"$seed" "http://127.0.0.1:$port/v1" off >"$profile/seed.log" 2>&1 || fail "seeding failed: $(cat "$profile/seed.log")"
start_host
hold_and_speak
sheet_reviews review "核对"
sheet_reviews review "35.00"
expect_sql "SELECT count(*) FROM record" 0
click_confirm confirm-off
expect_sql "$record" "3500,0,午饭,餐饮,微信"
expect_sql "SELECT count(*) FROM zm_write_command WHERE command_id LIKE 'voice-m:%'" 1
stop_host
[ "$(grep -c sk-v "$db")" = 0 ] || fail "the key reached the database file"
stop_peers
echo "voice end to end passed"
