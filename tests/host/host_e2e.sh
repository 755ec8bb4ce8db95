#!/usr/bin/env bash
# The host end to end on a private X display and session bus, with dunst as
# the notification service, a private PulseAudio playing a tone and
# zorvelmoor.desktop registered with xdg-mime in a temporary data home:
# a link opened with xdg-open while the host runs is handed over (the second
# process exits 0) and the host's window takes the focus; under openbox a
# maximised window quit with Ctrl+Q starts maximised over its normal frame;
# then
# host_peer_client (the host's bridges with a scripted application side)
# gets a clicked reminder's route, also after being killed before it
# answered, records a WAV file and writes, lists, reads and deletes a backup.
# Every peer is started here and stopped by its PID.
#   host_e2e.sh HOST_BINARY PEER_CLIENT DESKTOP_FILE
set -u
host=$1; peer=$2; desktop=$3
if [ "${E2E_ON_DISPLAY:-}" != 1 ]; then
    E2E_ON_DISPLAY=1 exec "$(dirname "$0")/../support/own_display.sh" bash "$0" "$@"
fi
export LC_ALL=C.UTF-8
work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
       TMPDIR="$work/tmp" QT_QPA_PLATFORM=xcb ZM_SETTLED_FILE="$work/settled"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" "$XDG_DATA_HOME/applications" && chmod 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    local f
    for f in "$work"/*.log; do echo "--- $f"; tail -20 "$f"; done; [ -n "${ZM_E2E_KEEP:-}" ] && cp "$work"/host.log "$ZM_E2E_KEEP"
    exit 1
}
# Waits up to $2 tenths of a second until the command $1 succeeds.
until_ok() {
    local i
    for i in $(seq 1 "$2"); do eval "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done # poll step
    return 1
}

# The session bus, dunst, the monitor of the notification traffic.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
pids+=("$(echo "$bus" | sed -n 2p)")
dbus-monitor "interface='org.freedesktop.Notifications'" >"$work/monitor.log" 2>&1 & pids+=($!)
dunst >"$work/dunst.log" 2>&1 & pids+=($!)
# Asking the bus, not the service: a call to the service before dunst owns
# its name would start another dunst by activation.
until_ok "dbus-send --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q true" 100 \
    || fail "dunst did not start"

# PulseAudio with a tone as its default source.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -L "module-native-protocol-unix socket=$work/pulse.socket auth-anonymous=1" \
    -L "module-sine-source frequency=440 rate=16000 source_name=microphone" & pids+=($!)
export PULSE_SERVER="unix:$work/pulse.socket"
until_ok "pactl info" 100 || fail "PulseAudio did not start"
pactl set-default-source microphone

# The link handler: the host behind a wrapper that times the process xdg-open
# starts and notes its exit status.
cat >"$work/second.sh" <<EOS
#!/bin/sh
began=\$(date +%s%3N)
"$host" "\$@"
status=\$?
echo "\$(( \$(date +%s%3N) - began )) \$status" >"$work/second.result"
exit \$status
EOS
chmod +x "$work/second.sh"
sed "s|^Exec=zorvelmoor |Exec=$work/second.sh |" "$desktop" >"$XDG_DATA_HOME/applications/zorvelmoor.desktop"
xdg-mime default zorvelmoor.desktop x-scheme-handler/zorvelmoor
[ "$(xdg-mime query default x-scheme-handler/zorvelmoor)" = zorvelmoor.desktop ] || fail "the handler is not registered"

# A running host takes a link handed over by a second start.
"$host" >"$work/host.log" 2>&1 & host_pid=$!; pids+=($host_pid)
until_ok "xdotool search --onlyvisible --pid $host_pid" 600 || fail "no window appeared"
win=$(xdotool search --onlyvisible --pid "$host_pid" | head -1)
until_ok "grep -q ' settled\$' '$ZM_SETTLED_FILE'" 300 || fail "the host did not settle after its start"
xdg-open 'zorvelmoor://stat' >"$work/second.log" 2>&1 || fail "xdg-open ended with status $?"
read -r took status <"$work/second.result" || fail "xdg-open did not start the host"
[ "$status" = 0 ] || fail "the second start ended with status $status"
# Its speed is measured by bench/host_bench.cpp (handOver); here only a hang fails.
[ "$took" -le 10000 ] || fail "the second start took $took ms"
until_ok "[ \"\$(xdotool getwindowfocus)\" = $win ]" 50 || fail "the host's window did not take the focus"
name=$(xdotool getwindowname "$win")
case "$name" in Zorvelmoor*|Brisaleth*) ;; *) fail "the focused window is '$name'" ;; esac
echo "the link was handed over in $took ms to '$name'"
xdotool key --clearmodifiers ctrl+q
until_ok "! kill -0 $host_pid" 300 || fail "Ctrl+Q did not end the host"
wait "$host_pid" || fail "the host ended with status $?"

# Maximised, quit and started again: maximised once more over the same
# normal frame. Xvfb has no window manager of its own, so openbox (the
# window states and the frames it draws) runs for this part alone.
openbox --sm-disable >"$work/openbox.log" 2>&1 & wm_pid=$!; pids+=($wm_pid)
until_ok "wmctrl -m" 100 || fail "openbox did not start"
conf="$XDG_CONFIG_HOME/Zorvelmoor/Zorvelmoor.conf"
# A saved value of the window keeper ("x", "isZoomed", ...).
saved() { sed -n "s/^com.zorvelmoor.brisaleth.windowState.$1=//p" "$conf"; }
frame() { echo "$(saved x) $(saved y) $(saved width) $(saved height)"; }
maximised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ \
    && xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
# The host's main window by its title, once the window manager framed it
# (an id found before may already be gone then).
start_framed() {
    "$host" >>"$work/host.log" 2>&1 & host_pid=$!; pids+=($host_pid)
    local named="xdotool search --onlyvisible --pid $host_pid --name 'Zorvelmoor|Brisaleth'"
    until_ok "$named" 600 || fail "no window appeared under openbox"
    rm -f "$ZM_SETTLED_FILE"
    until_ok "grep -q ' settled\$' '$ZM_SETTLED_FILE'" 300 || fail "the host did not settle after its start"
    win=$(eval "$named" | head -1)
    [ -n "$win" ] && xprop -id "$win" WM_NAME >/dev/null 2>&1 || fail "the host's window went away"
}
quit_host() {
    xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+q
    until_ok "! kill -0 $host_pid" 300 || fail "Ctrl+Q did not end the host"
    wait "$host_pid" || fail "the host ended with status $?"
}
start_framed
xdotool windowsize --sync "$win" 900 640 windowmove --sync "$win" 60 40
sleep 1 # the host learns its new frame from a ConfigureNotify and reports nothing on it
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
until_ok "maximised $win" 50 || fail "openbox did not maximise the window"
sleep 1 # the host learns its new state from a property change and reports nothing on it
quit_host
normal=$(frame)
[ "$(saved isZoomed)" = true ] || fail "the quit saved isZoomed='$(saved isZoomed)'"
set -- $normal
[ "$3" -lt 1280 ] && [ "$4" -lt 800 ] || fail "the saved normal frame is the maximised one: $normal"
start_framed
until_ok "maximised $win" 50 || fail "the second start is not maximised"
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
until_ok "! maximised $win" 50 || fail "openbox did not restore the window"
sleep 1 # the host learns its new state from a property change and reports nothing on it
quit_host
[ "$(saved isZoomed)" = false ] || fail "the restored window saved isZoomed='$(saved isZoomed)'"
[ "$(frame)" = "$normal" ] || fail "the normal frame was '$normal', after the restart '$(frame)'"
echo "maximised over the normal frame $normal, again after the restart"
kill "$wm_pid"; wait "$wm_pid" 2>/dev/null

# A clicked reminder reaches the application side; killed before it
# answered, the next start is offered the kept route.
"$peer" reminder --no-answer >"$work/peer.log" 2>&1 & peer_pid=$!; pids+=($peer_pid)
until_ok "grep -q synced '$work/peer.log'" 700 || fail "the reminder was not synced"
until_ok "[ \"\$(dunstctl count displayed)\" -ge 1 ]" 150 || fail "dunst shows no notification"
grep -q '是时候来记账啦！' "$work/monitor.log" || fail "the notification's title is not the reminder's"
dunstctl action 0
until_ok "grep -q 'onLaunchRoute /record/new' '$work/peer.log'" 50 || fail "the click's route was not offered"
grep -A2 'member=ActionInvoked' "$work/monitor.log" | grep -q '"default"' || fail "dunst sent no ActionInvoked \"default\""
kill "$peer_pid"; wait "$peer_pid" 2>/dev/null
"$peer" resume >"$work/resume.log" 2>&1 & resume_pid=$!; pids+=($resume_pid)
until_ok "grep -q 'onLaunchRoute /record/new' '$work/resume.log'" 50 || fail "the kept route was not offered again"
kill "$resume_pid"; wait "$resume_pid" 2>/dev/null

# A second of the tone, and a backup in a path-mode folder.
"$peer" record "$work/capture.wav" >"$work/record.log" 2>&1 || fail "the recording failed"
format=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnchannels(), w.getsampwidth(), w.getframerate())' "$work/capture.wav")
[ "$format" = "1 2 16000" ] || fail "the recording is '$format'"
mkdir -p "$work/backups"
"$peer" backup "$work/backups" >"$work/backup.log" 2>&1 || fail "the backup steps failed"
echo "host end to end passed"
