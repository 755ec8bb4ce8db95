#!/usr/bin/env bash
# Runs a command on an X display of its own and stops the display when the
# command ends, on every exit path.
#
#   own_display.sh [--screen WxHxD] COMMAND [ARGS...]
#
# Xvfb picks the display number itself (-displayfd: it takes the first free
# one under its own lock and reports it once it accepts clients), so runs
# started side by side never share a display. The command runs with DISPLAY
# set, in a process group of its own; this script exits with its status.
# A TERM, INT or HUP to this script sends TERM to the command's whole group
# (every program the command started, the application and its peers), waits
# up to 10 s for the group to end, kills what is left, then stops Xvfb. Xvfb
# gets KILL and the command's first process TERM when this script is killed
# outright (their parent-death signals), so no display outlives it. The
# screen defaults to 1280x800x24 ($OWN_DISPLAY_SCREEN or --screen set it).
# Exits 2 when Xvfb is missing or reports no display within 30 s.
set -u
screen=${OWN_DISPLAY_SCREEN:-1280x800x24}
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: own_display.sh [--screen WxHxD] COMMAND [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian's xvfb; scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zm-display-XXXXXX")
xvfb=""
child=""
# Stops the command's group (TERM, then KILL after 10 s), then Xvfb.
stop_all() {
    local i
    if [ -n "$child" ] && kill -0 -- "-$child" 2>/dev/null; then
        kill -TERM -- "-$child" 2>/dev/null
        for ((i = 0; i < 100; i++)); do
            kill -0 -- "-$child" 2>/dev/null || break
            sleep 0.1 # the group's own exit, polled with a 10 s bound
        done
        kill -KILL -- "-$child" 2>/dev/null
    fi
    if [ -n "$xvfb" ]; then
        kill -TERM "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# A parent-death signal where util-linux offers it.
pdeath=()
pdeath_child=()
if setpriv --help 2>/dev/null | grep -q -- --pdeathsig; then
    pdeath=(setpriv --pdeathsig KILL)
    pdeath_child=(setpriv --pdeathsig TERM)
fi

mkfifo "$work/display"
"${pdeath[@]}" Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
number=""
read -r -t 30 number <"$work/display"
if ! [[ $number =~ ^[0-9]+$ ]]; then
    echo "Xvfb reported no display:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
fi
export DISPLAY=:$number
unset XAUTHORITY

# The command in a group of its own (job control on for this one start).
set -m
"${pdeath_child[@]}" "$@" &
child=$!
set +m
status=0
wait "$child" || status=$?
# A TERM to this script interrupts the wait; the trap above then exits.
exit "$status"
