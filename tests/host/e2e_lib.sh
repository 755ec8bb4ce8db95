# The shared part of the xdotool end-to-end scripts, sourced by each of them
# after it set `host` (the program) and `here` (this folder): a private
# profile, the screenshots, clicks, keys, text typed as plain key presses,
# the profile's database read with sqlite3, and the program started with its
# window at 0,0 and 1280 x 800 and stopped by its PID.
#
# Sourced without arguments: the script first reruns itself, with its own
# arguments, on a private X display; `E2E_SHOTS` (a folder kept after the
# run) keeps the screenshots when set.
if [ "${E2E_ON_DISPLAY:-}" != 1 ]; then
    E2E_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

export LC_ALL=C.UTF-8
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
export HOME="$profile" XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" \
       XDG_RUNTIME_DIR="$profile/run" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
shots=${E2E_SHOTS:-$profile/shots}
mkdir -p "$shots"
db="$XDG_DATA_HOME/Zorvelmoor/Zorvelmoor/data/zorvelmoor.sqlite"
pid=""

fail() {
    echo "FAIL: $*"
    shot failure
    tail -40 "$profile/host.log" 2>/dev/null
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    exit 1
}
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
            -) names+=(minus) ;;
            /) names+=(slash) ;;
            _) names+=(underscore) ;;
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

# Starts the program, places its window and waits for its first frames.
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
    for i in $(seq 1 100); do [ -f "$db" ] && break; sleep 0.2; done
    sleep 3
}
# Stops the program by its PID and waits for it to end.
stop_host() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
