#!/bin/sh
# Runs the host's capture tests (SpeechCaptureTest.*) against a private
# PulseAudio whose default source plays a 440 Hz tone (module-sine-source; a
# null sink's monitor fed by paplay delivers in blocks of seconds). The peer
# is started here and stopped by its PID.
# Usage: run_with_pulse.sh TEST_BINARY
set -eu
test_binary=$1
work=$(mktemp -d)
pulse_pid=""
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && wait "$pulse_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir "$work/tmp"
export HOME="$work" XDG_RUNTIME_DIR="$work" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/state" \
       TMPDIR="$work/tmp"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
  -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" \
  -L "module-sine-source frequency=440 rate=16000 source_name=microphone" &
pulse_pid=$!
export PULSE_SERVER="unix:$work/native"
i=0
until pactl info >/dev/null 2>&1; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then echo "the private PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; fi
  sleep 0.1 # poll step of the bounded wait above
done
pactl set-default-source microphone

ZM_PULSE_TONE=1 "$test_binary" --gtest_brief=1 --gtest_filter='SpeechCaptureTest.*'
