#!/usr/bin/env bash
# The speech channel end to end: the application's speech client
# (host_peer_client speech) records through the host's "/speech" side from a
# private PulseAudio whose default source is a pipe; espeak-ng's "three five"
# is written into the pipe while it records. The WAV it gets back must read
# as 16000 Hz, 1 channel, 16-bit (soxi) and hold the spoken digits
# (pocketsphinx_continuous with a digits grammar). Every peer is started
# here and stopped by its PID.
#   speech_e2e.sh PEER_CLIENT
set -u
peer=$1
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
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
       QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    local f
    for f in "$work"/*.log; do echo "--- $f"; tail -20 "$f"; done
    exit 1
}
until_ok() {
    local i
    for i in $(seq 1 "$2"); do eval "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done # poll step
    return 1
}

# The spoken digits as the pipe's raw samples, with a little silence around.
espeak-ng -w "$work/voice.wav" "three five" || fail "espeak-ng did not speak"
sox "$work/voice.wav" -t raw -r 16000 -c 1 -b 16 -e signed-integer "$work/voice.raw" pad 0.3 0.5 \
    || fail "sox did not convert the voice"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse.log" \
    -L "module-native-protocol-unix socket=$work/pulse.socket auth-anonymous=1" \
    -L "module-pipe-source file=$work/mic.pipe format=s16le rate=16000 channels=1 source_name=microphone" & pids+=($!)
export PULSE_SERVER="unix:$work/pulse.socket"
until_ok "pactl info" 100 || fail "PulseAudio did not start"
pactl set-default-source microphone

"$peer" speech "$work/capture.wav" "$work/stop" >"$work/peer.log" 2>&1 & peer_pid=$!; pids+=($peer_pid)
until_ok "grep -q recording '$work/peer.log'" 300 || fail "the recording did not start"
grep -q '^capability supported=true' "$work/peer.log" || fail "the recorder is not supported: $(head -1 "$work/peer.log")"
sleep 0.3 # silence before the voice: the recording's first samples are the pipe's fill
cat "$work/voice.raw" >"$work/mic.pipe" || fail "cannot write into the pipe source"
sleep 0.5 # the recorder reads the pipe in its own time; the stop comes after the last samples
touch "$work/stop"
wait "$peer_pid" || fail "the speech client ended with status $?"
grep -q '^recorded' "$work/peer.log" || fail "no recording came back"

format="$(soxi -r "$work/capture.wav") $(soxi -c "$work/capture.wav") $(soxi -b "$work/capture.wav")"
[ "$format" = "16000 1 16" ] || fail "soxi reads the recording as '$format'"
printf '#JSGF V1.0;\ngrammar digits;\npublic <digits> = ( zero | oh | one | two | three | four | five | six | seven | eight | nine )+ ;\n' \
    >"$work/digits.gram"
model=/usr/share/pocketsphinx/model/en-us
heard=$(pocketsphinx_continuous -infile "$work/capture.wav" -jsgf "$work/digits.gram" -hmm "$model/en-us" \
    -dict "$model/cmudict-en-us.dict" -logfn /dev/null 2>/dev/null | tr -s ' \n' ' ' | sed 's/ *$//')
[ "$heard" = "three five" ] || fail "the recogniser heard '$heard'"
echo "recorded $(soxi -D "$work/capture.wav") s at $format; heard '$heard'"
echo "speech end to end passed"
