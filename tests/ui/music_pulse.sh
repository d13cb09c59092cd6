#!/bin/sh
# Runs a test program as the client of a PulseAudio server of its own: a null
# sink named "out" on a private runtime folder, started here and stopped when
# the test ends, so the test needs no sound card and touches no other server.
#
# Usage: music_pulse.sh TEST_PROGRAM [ARGUMENTS...]
set -eu

runtime=$(mktemp -d)
chmod 700 "$runtime"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT INT TERM

export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime"
unset PULSE_SERVER PULSE_SINK 2>/dev/null || true

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no -F /dev/null \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=out" \
    --load="module-always-sink" \
    >"$runtime/pulseaudio.log" 2>&1 &
server_pid=$!

tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server_pid" 2>/dev/null; then
        echo "music_pulse.sh: PulseAudio did not start:" >&2
        cat "$runtime/pulseaudio.log" >&2
        exit 1
    fi
    sleep 0.1
done
pactl set-default-sink out

"$@"
