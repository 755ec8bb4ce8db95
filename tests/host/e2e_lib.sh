# The shared part of the xdotool end-to-end scripts, sourced by each of them
# after it set `host` (the program) and `here` (this folder): a private
# profile, the screenshots, clicks, keys, text typed as plain key presses,
# the profile's database read with sqlite3, and the program started with its
# window at 0,0 and 1280 x 800 and stopped by its PID.
#
# A new script needs no display code of its own:
#     here=$(cd "$(dirname "$0")/../host" && pwd)   # this folder
#     E2E_SESSION_BUS=1 . "$here/e2e_lib.sh"        # the bus only if needed
# Sourced without arguments, the lib first reruns the script, with its own
# arguments, on an X display of its own (tests/support/own_display.sh: Xvfb
# -displayfd picks a free number, so scripts run side by side never share
# one; a TERM stops the script's whole process group and then the display),
# inside `dbus-run-session` when `E2E_SESSION_BUS` is set. `E2E_SHOTS` (a
# folder kept after the run) keeps the screenshots when set. Ports come from
# `free_port` and files go under `$profile`, so two copies never collide.
if [ "${E2E_ON_DISPLAY:-}" != 1 ]; then
    E2E_ON_DISPLAY=1 exec "$here/../support/own_display.sh" ${E2E_SESSION_BUS:+dbus-run-session --} bash "$0" "$@"
fi

# OMP_THREAD_LIMIT=1: tesseract's OpenMP threads spin for every core, and a loaded
# machine then takes tens of seconds for one small read.
export LC_ALL=C.UTF-8 OMP_THREAD_LIMIT=1
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export HOME="$profile" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" \
       XDG_RUNTIME_DIR="$profile/run" TMPDIR="$profile/tmp" QT_QPA_PLATFORM=xcb ZM_SETTLED_FILE="$profile/settled"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
shots=${E2E_SHOTS:-$profile/shots}
mkdir -p "$shots"
db="$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite"
pid=""

fail() {
    echo "FAIL: $*"
    echo "the program's settled report: $(cat "$ZM_SETTLED_FILE" 2>/dev/null)"
    shot failure
    tail -40 "$profile/host.log" 2>/dev/null
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    exit 1
}
shot() { import -window root "$shots/$1.png" 2>/dev/null; }
# The program reports its settled state in $ZM_SETTLED_FILE ("<n> settled" or
# "<n> busy <what is pending>", n moving at every change; an input is a change until its frame
# is drawn). `settle_mark` reads n; `wait_settled N [S]` waits up to S
# seconds (5 when left out) until n has moved past N and the program is
# settled, then returns: a step that leaves work pending on purpose (a file
# dialog waiting for its path, a recording) goes on after the S seconds,
# and a later check reports what did not happen.
settle_mark() { local line; line=$(cat "$ZM_SETTLED_FILE" 2>/dev/null); echo "${line%% *}"; }
wait_settled() {
    local i line
    for ((i = 0; i < ${2:-5} * 20; i++)); do
        line=$(cat "$ZM_SETTLED_FILE" 2>/dev/null)
        [ -n "$line" ] && [ "${line%% *}" != "$1" ] && [ "${line#* }" = settled ] && return 0
        sleep 0.05 # poll step of the bounded wait above
    done
    echo "note: not settled ${2:-5} s after the input at $(caller 1 | cut -d" " -f1,3) ($(cat "$ZM_SETTLED_FILE" 2>/dev/null))" >&2
}
# Waits up to `$1` seconds (5 when left out) until the program reports settled.
settled() { wait_settled "" "${1:-5}"; }
click() { local m; m=$(settle_mark); xdotool mousemove $1 $2 click 1; wait_settled "$m"; }
keys() { local m; m=$(settle_mark); xdotool key --clearmodifiers "$@"; wait_settled "$m"; }
# After a tab switch that slides a swipe view: its list keeps a flick
# velocity for a moment after the pages came to rest (reported settled), and
# a press in that moment only stops the flick; a click into the new page
# waits that moment out first.
after_page_move() {
    sleep 0.6 # the swipe view's leftover flick velocity, which the settled report does not cover
}
# Presses the left button at `$1` `$2`, holds it `$3` seconds and lets go.
long_press() {
    local m; m=$(settle_mark)
    xdotool mousemove $1 $2 mousedown 1
    sleep "$3" # the hold is the gesture itself
    xdotool mouseup 1
    wait_settled "$m"
}
# Text goes in as presses of a fixed keyboard map: every character the map
# lacks is first bound to an empty key of its own (bind_keys.py), so no key
# changes its meaning while the application is still reading the presses.
typed() {
    python3 "$here/bind_keys.py" "$1" || fail "cannot bind the keys for '$1'"
    # The new map reaches the program as a MappingNotify, ahead of any later
    # press: once a Shift press has been read, the new keys mean what they say.
    local m; m=$(settle_mark)
    xdotool key shift
    wait_settled "$m"
    local i c names=()
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        case "$c" in
            ' ') names+=(space) ;;
            .) names+=(period) ;;
            -) names+=(minus) ;;
            /) names+=(slash) ;;
            _) names+=(underscore) ;;
            [0-9a-zA-Z]) names+=("$c") ;;
            *) names+=("$(printf 'U%04X' "'$c")") ;;
        esac
    done
    m=$(settle_mark)
    xdotool key --delay 120 "${names[@]}"
    wait_settled "$m"
}
sql() { sqlite3 -readonly "$db" "$1" 2>/dev/null; }
# Waits up to 20 s until `sql "$1"` prints `$2`.
expect_sql() {
    local i
    for i in $(seq 1 100); do
        [ "$(sql "$1")" = "$2" ] && return 0
        sleep 0.2 # poll step of the bounded wait above
    done
    fail "$1 gave '$(sql "$1")', expected '$2'"
}
# The colour of one pixel of a screenshot, as "r,g,b".
pixel() { convert "$shots/$1.png" -crop "1x1+$2+$3" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }

# Starts the program, places its window and waits for its first frames.
start_host() {
    rm -f "$ZM_SETTLED_FILE"
    "$host" >>"$profile/host.log" 2>&1 & pid=$!
    local i win=""
    for i in $(seq 1 120); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.25 # poll step of the bounded wait above
    done
    [ -n "$win" ] || fail "no window appeared"
    xdotool windowmove "$win" 0 0 windowsize "$win" 1280 800 windowfocus "$win"
    for i in $(seq 1 100); do [ -f "$db" ] && break; sleep 0.2; done # poll step of a bounded wait
    # The first pages load after the window shows: settled once they are drawn.
    wait_settled "" 30
}
# Stops the program by its PID and waits for it to end.
stop_host() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

# The loopback peers' helpers: a free port, whether a port listens, and a
# wait (`$2` tries 0.2 s apart) until the command `$1` succeeds.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listens() { python3 -c "import socket,sys; s=socket.socket(); s.settimeout(1); sys.exit(s.connect_ex(('127.0.0.1', $1)))"; }
wait_for() { local i; for ((i = 0; i < ${2:-100}; i++)); do eval "$1" && return 0; sleep 0.2; done; return 1; } # poll step
# Waits up to `$3` seconds (20 when left out) until `sql "$1"` prints `$2`;
# false otherwise (expect_sql fails the run instead).
wait_sql() { # query, expected, seconds
    local i
    for ((i = 0; i < ${3:-20} * 5; i++)); do [ "$(sql "$1")" = "$2" ] && return 0; sleep 0.2; done # poll step
    return 1
}

# tesseract's TSV of shot $1 (chi_sim and English, sparse text), words with
# their boxes in the shot's coordinates; only the box x0 y0 x1 y1 ($2..$5)
# is read when given (a smaller area reads faster).
ocr_tsv() {
    local x0=${2:-0} y0=${3:-0} x1=${4:-} y1=${5:-} crop=()
    if [ -n "$x1" ] && [ "$x1" -lt 9999 ]; then
        crop=(-crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage)
    else
        x0=0 y0=0
    fi
    convert "$shots/$1.png" "${crop[@]}" -resize 200% "$profile/ocr.png"
    OMP_THREAD_LIMIT=1 tesseract "$profile/ocr.png" - -l chi_sim+eng --psm 11 tsv 2>/dev/null |
        awk -F'\t' -v OFS='\t' -v dx="$x0" -v dy="$y0" '
        $7 ~ /^[0-9]+$/ { $7 = int($7 / 2) + dx; $8 = int($8 / 2) + dy; $9 = int($9 / 2); $10 = int($10 / 2) } { print }'
}
# The centre "x y" of the first text of shot $1 holding $2, searched inside
# the box x0 y0 x1 y1 ($3..$6, the whole shot when left out). tesseract
# splits Chinese into short words, so each line's words are joined (spaces
# dropped) and the match's centre is that of the words it spans; with
# FIND_LAST set, the last such text rather than the first; with FIND_START
# set, only a line that starts with it (not a longer title holding it).
find_text() {
    ocr_tsv "$1" "${3:-0}" "${4:-0}" "${5:-9999}" "${6:-9999}" | awk -F'\t' -v lastonly="${FIND_LAST:-}" -v atstart="${FIND_START:-}" -v want="$(printf '%s' "$2" | tr -d ' ')" -v x0="${3:-0}" -v y0="${4:-0}" \
        -v x1="${5:-9999}" -v y1="${6:-9999}" '
        function flush(   text, i, k, from, to, l, r, t, b, x, y) {
            text = ""
            for (i = 1; i <= n; i++) { start[i] = length(text) + 1; text = text word[i] }
            k = index(text, want)
            if (atstart && k != 1) k = 0
            if (k > 0) {
                from = k; to = k + length(want) - 1
                l = 99999; r = 0; t = 99999; b = 0
                for (i = 1; i <= n; i++) {
                    if (start[i] + length(word[i]) - 1 < from || start[i] > to) continue
                    if (wx[i] < l) l = wx[i]; if (wx[i] + ww[i] > r) r = wx[i] + ww[i]
                    if (wy[i] < t) t = wy[i]; if (wy[i] + wh[i] > b) b = wy[i] + wh[i]
                }
                x = int((l + r) / 2); y = int((t + b) / 2)
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
                    hit = x " " y; found = 1
                    if (!lastonly) { print hit; printed = 1; exit }
                }
            }
            n = 0
        }
        $7 !~ /^[0-9]+$/ || $12 == "" { next }
        { line = $3 "." $4 "." $5; if (line != last) { flush(); last = line } }
        { w = $12; gsub(/ /, "", w); n++; word[n] = w; wx[n] = $7; wy[n] = $8; ww[n] = $9; wh[n] = $10 }
        END { if (!printed) flush(); if (found && !printed) print hit }'
}
# find_text over bands 140 px high (100 px apart) of the box `$3`..`$6`:
# tesseract drops small buttons from a large area with a dimmed screen
# around a dialog, and reads them from a band.
find_text_in_bands() {
    local y at
    for ((y = $4; y < $6; y += 100)); do
        at=$(find_text "$1" "$2" "$3" "$y" "$5" $((y + 140 < $6 ? y + 140 : $6)))
        [ -n "$at" ] && { echo "$at"; return 0; }
    done
}
# Whether the text `$6` shows in the `$4` x `$5` area at `$2`,`$3` of shot
# `$1` (spaces ignored; enlarged for tesseract).
# Several pieces joined by "&" must all show (tesseract reads the full-width
# brackets and the middle dot unreliably, so texts are checked piecewise).
seen() {
    convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -resize 200% "$profile/seen.png"
    local text piece rest=$6
    text=$(OMP_THREAD_LIMIT=1 tesseract "$profile/seen.png" - -l chi_sim+eng --psm 6 2>/dev/null | tr -d ' \n')
    while [ -n "$rest" ]; do
        piece=${rest%%&*}
        [ "$piece" = "$rest" ] && rest="" || rest=${rest#*&}
        case "$text" in *"$piece"*) ;; *) return 1 ;; esac
    done
}
# Clicks the word `$2` found in a fresh shot named `$1`; false when absent.
click_text() {
    shot "$1"
    local at
    at=$(find_text "$@")
    [ -n "$at" ] || return 1
    # shellcheck disable=SC2086
    click $at
}
# Waits up to `$3` seconds for the text `$2` in the area `$4`..`$7` of fresh
# shots named `$1`.
wait_seen() {
    local name=$1 want=$2 secs=$3 i
    shift 3
    for ((i = 0; i < secs; i++)); do
        shot "$name"
        seen "$name" "$@" "$want" && return 0
        sleep 1 # poll step of the bounded wait above
    done
    return 1
}
# Waits up to `$3` seconds until the text `$2` no longer shows in the area
# `$4`..`$7` of fresh shots named `$1`.
wait_unseen() {
    local name=$1 want=$2 secs=$3 i
    shift 3
    for ((i = 0; i < secs; i++)); do
        shot "$name"
        seen "$name" "$@" "$want" || return 0
        sleep 1 # poll step of the bounded wait above
    done
    return 1
}

# Turns the wheel at `$1` `$2`: `$4` clicks of button `$3` (4 up, 5 down).
# A list the wheel flicked coasts on after the program reports settled
# (a flick's motion is not in the report): the wheel then waits until
# the screen is still (wait_still).
wheel() {
    local m; m=$(settle_mark)
    xdotool mousemove $1 $2 click --repeat "$4" --delay 50 "$3"
    wait_settled "$m"
    wait_still
}
# Waits up to 3 s until two grabs of the screen 0.1 s apart are the same.
wait_still() {
    local i a b
    a=$(import -window root rgb:- 2>/dev/null | md5sum)
    for ((i = 0; i < 30; i++)); do
        sleep 0.1 # poll step of the bounded wait above
        b=$(import -window root rgb:- 2>/dev/null | md5sum)
        [ "$a" = "$b" ] && return 0
        a=$b
    done
}

# Starts an unlocked gnome-keyring (its Secret Service only) on the session
# bus and waits up to 10 s until it owns its name; `keyring` is its PID.
start_keyring() {
    printf "%s" e2e-unlock | gnome-keyring-daemon --foreground --unlock --components=secrets >"$profile/keyring.log" 2>&1 &
    keyring=$!
    wait_for "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'" 50 \
        || fail "the keyring did not start: $(cat "$profile/keyring.log")"
}

# Registers the host's desktop entry (the host ships it; a minimal one
# otherwise) as the handler of zorvelmoor:// links in the private data
# home, for xdg-open and gio.
register_link_handler() {
    local desktop="$XDG_DATA_HOME/applications/zorvelmoor.desktop" shipped
    mkdir -p "$XDG_DATA_HOME/applications"
    shipped=$(dirname "$host")/zorvelmoor.desktop
    if [ -f "$shipped" ]; then sed "s|^Exec=[^ ]*|Exec=$host|" "$shipped" >"$desktop"
    else printf '[Desktop Entry]\nType=Application\nName=Brisaleth\nExec=%s %%u\nMimeType=x-scheme-handler/zorvelmoor;\n' \
        "$host" >"$desktop"; fi
    xdg-mime default zorvelmoor.desktop x-scheme-handler/zorvelmoor
}

# The runs of the colour `$4` ("#RRGGBB", as ImageMagick writes it) along
# one line of shot `$1`: `$2` is row or column and `$3` its y or x. Gaps of
# up to 40 pixels (a label's letters) are bridged. Prints "from to" for each
# run of at least 12 pixels, in order: a filled button's extent, whose light
# label tesseract cannot find on the whole shot.
colour_runs() {
    local crop
    if [ "$2" = row ]; then crop="4000x1+0+$3"; else crop="1x4000+$3+0"; fi
    convert "$shots/$1.png" -crop "$crop" +repage txt:- | awk -v c="$4" -v kind="$2" '
        BEGIN { s = -1 }
        NR > 1 && $3 == c {
            split($1, p, /[,:]/); i = kind == "row" ? p[1] : p[2]
            if (s >= 0 && i - e > 41) { if (e - s >= 11) print s, e; s = -1 }
            if (s < 0) s = i
            e = i
        }
        END { if (s >= 0 && e - s >= 11) print s, e }'
}
# The centre "x y" of the filled button (the theme's fill, "#00677D") of
# shot `$1` whose light label holds `$2`, inside the box `$3`..`$6` (the
# whole shot when left out); empty when there is none. Buttons are found by
# their fill along a few columns of the box, each label read negated
# (light_text), which tesseract cannot do on the whole shot.
FILLED_BUTTON_COLOUR="#00677D"
find_filled() {
    local shot=$1 want x0=${3:-0} y0=${4:-0} x1=${5:-1280} y1=${6:-800} k x top bottom left right label
    want=$(printf '%s' "$2" | tr -d ' ')
    for k in 4 2 6 1 7 3 5; do
        x=$((x0 + (x1 - x0) * k / 8))
        while read -r top bottom; do
            [ -n "$top" ] && [ "$top" -ge "$y0" ] && [ "$bottom" -le "$y1" ] && [ $((bottom - top)) -le 80 ] || continue
            read -r left right < <(colour_runs "$shot" row $(((top + bottom) / 2)) "$FILLED_BUTTON_COLOUR" |
                awk -v x="$x" '$1 <= x && $2 >= x')
            [ -n "${left:-}" ] || continue
            # With 4 px of the fill around it (tesseract misreads a label cut tight).
            label=$(light_text "$shot" $((left - 4)) $((top - 4)) $((right - left + 9)) $((bottom - top + 9)))
            case "$label" in *"$want"*) echo "$(((left + right) / 2)) $(((top + bottom) / 2))"; return 0 ;; esac
        done < <(colour_runs "$shot" column "$x" "$FILLED_BUTTON_COLOUR")
    done
}
# The light label on a filled area: the `$4` x `$5` area at `$2`,`$3` of
# shot `$1` in grey, negated and enlarged, read as one line (spaces dropped).
light_text() {
    convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -negate -resize 300% "$profile/light.png"
    OMP_THREAD_LIMIT=1 tesseract "$profile/light.png" - -l chi_sim+eng --psm 7 2>/dev/null | tr -d ' \n'
}
# The tooltip of the icon button at `$2` `$3` in shot `$1` (taken after the
# pointer rested there): the `$4` px wide label centred under the button,
# 44 to 74 px below its centre, read as light_text does.
tip_text() { light_text "$1" $(($2 - $4 / 2)) $(($3 + 44)) "$4" 30; }
# One line of Chinese in the `$4` x `$5` area at `$2`,`$3` of shot `$1`,
# read without the English model (which takes a short word such as 餐饮 for
# Latin letters), spaces dropped: the readings of the area enlarged two and
# three times, joined by "|" (tesseract reads small text right at one scale
# and wrong at the other, by the glyphs' sizes).
zh_line() {
    local scale out=()
    for scale in 200 300; do
        convert "$shots/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -resize "$scale%" "$profile/line.png"
        out+=("$(OMP_THREAD_LIMIT=1 tesseract "$profile/line.png" - -l chi_sim --psm 7 2>/dev/null | tr -d ' \n')")
    done
    local IFS='|'
    echo "${out[*]}"
}
