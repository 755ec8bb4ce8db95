#!/bin/sh
# Runs the keyring tests of the given test binary twice, each time on a
# private session bus of its own with a temporary HOME: once with
# gnome-keyring's Secret Service unlocked (the password on standard input),
# once with no Secret Service at all. The bus has no service directories, so
# nothing is started on demand; the keyring daemon started here is stopped by
# its PID. Exits non-zero when either run fails.
set -eu
binary=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zm-keyring-XXXXXX")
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

# One run: $1 present|absent, $2 the gtest filter.
run() {
    mkdir -p "$work/home-$1"
    HOME="$work/home-$1" XDG_DATA_HOME="$work/home-$1/.local/share" XDG_CONFIG_HOME="$work/home-$1/.config" \
    XDG_RUNTIME_DIR="$work/home-$1" ZM_SECRET_SERVICE=$1 \
        dbus-run-session --config-file="$work/bus.conf" -- sh -c '
            set -eu
            keyring=
            if [ "$ZM_SECRET_SERVICE" = present ]; then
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
            fi
            status=0
            "$0" --gtest_brief=1 --gtest_filter="$1" || status=$?
            if [ -n "$keyring" ]; then kill "$keyring"; wait "$keyring" 2>/dev/null || true; fi
            exit $status' "$binary" "$2"
}

run present 'KeyringCredentialStoreTest.*'
run absent 'NoSecretServiceTest.*'
