# Sourced by the music benchmarks: a PulseAudio server of their own with a
# null sink named "out", on a private runtime folder, stopped on exit.
pulse_runtime=$(mktemp -d)
chmod 700 "$pulse_runtime"
pulse_pid=""
stop_pulse() {
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null || true
        wait "$pulse_pid" 2>/dev/null || true
    fi
    rm -rf "$pulse_runtime"
}
trap stop_pulse EXIT
XDG_RUNTIME_DIR="$pulse_runtime" HOME="$pulse_runtime" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no -F /dev/null \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_runtime/native" \
    --load="module-null-sink sink_name=out" >"$pulse_runtime/log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$pulse_runtime/native"
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:" >&2; cat "$pulse_runtime/log" >&2; exit 1; }
pactl set-default-sink out
