#!/bin/sh
# Runs the given screen-test program on a private session bus of its own with
# an unlocked gnome-keyring Secret Service, so that the application's store
# passwords go to a keyring that lives only for this run. The bus has no
# service directories (nothing is started on demand); the keyring daemon
# started here is stopped by its PID. Exits with the program's status.
set -eu
work=$(mktemp -d "${TMPDIR:-/tmp}/zm-screen-keyring-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$work</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
mkdir -p "$work/home"
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
XDG_RUNTIME_DIR="$work/home" \
    dbus-run-session --config-file="$work/bus.conf" -- sh -c '
        set -eu
        printf "%s" zm-keyring-unlock | gnome-keyring-daemon --foreground --unlock --components=secrets \
            >"$HOME/keyring.log" 2>&1 &
        keyring=$!
        i=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
                | grep -q "boolean true"; do
            i=$((i + 1))
            if [ $i -gt 200 ]; then cat "$HOME/keyring.log" >&2; kill "$keyring"; exit 1; fi
            sleep 0.05 # poll step of the bounded wait above
        done
        status=0
        "$@" || status=$?
        kill "$keyring"; wait "$keyring" 2>/dev/null || true
        exit $status' sh "$@"
